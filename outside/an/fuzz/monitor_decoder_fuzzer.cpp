// The status monitor's decoders on arbitrary bytes: status replies, job
// notices and state codes. Counts stay within the record's arrays and the
// document name stays NUL-ended.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "outside/an/status_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ktr::an::MonitorRecord record{};
    const std::span<const std::uint8_t> bytes(data, size);
    ktr::an::DecodeStatusBytes(bytes, record);
    ktr::an::DecodeJobNotice(bytes, record);
    if (size > 0) ktr::an::DecodeStateCode(data[0], record);
    if (record.errorCount > ktr::an::kMaxErrors) std::abort();
    if (std::memchr(record.document, 0, sizeof record.document) == nullptr) std::abort();
    return 0;
}
