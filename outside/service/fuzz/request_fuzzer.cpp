// The service's request parser on arbitrary messages: names it accepts
// end inside their fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "outside/service/service_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ktr::service::Request request;
    std::string error;
    if (!ktr::service::ParseRequest({data, size}, request, error)) return 0;
    if (request.printer && request.printer->size() >= ktr::service::kPrinterBytes) std::abort();
    if (request.caller && request.caller->size() >= ktr::service::kCallerBytes) std::abort();
    return 0;
}
