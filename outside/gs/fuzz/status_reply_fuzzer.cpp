// GetStateBSCC's reply parser on arbitrary replies: every pointer it sets
// must stay inside the record's copy, with the error list ending in "DSC:".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "outside/gs/status_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto record = std::make_unique<ktr::gs::StatusRecord>();
    if (!ktr::gs::ParseStatusReply({data, size}, *record)) return 0;
    const std::uint8_t* begin = record->reply;
    const std::uint8_t* end = record->reply + record->replyLength;
    for (const std::uint8_t* p :
         {record->state, record->summary, record->errors, record->inkSystem, record->result, record->extra}) {
        if (p && (p < begin || p + 4 > end)) std::abort();
    }
    if (!record->errors || !record->inkSystem || std::memcmp(record->inkSystem, "DSC:", 4) != 0) std::abort();
    return 0;
}
