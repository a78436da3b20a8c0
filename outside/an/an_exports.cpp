// ZRT45AN's entry points over the decoder and the saved choices. Whatever
// the inside throws (memory, a folder the file system refuses) ends as the
// entry point's failure, 0.
#include "outside/an/zrt45an.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "outside/an/status_decoder.h"
#include "platform/export.h"
#include "platform/spooler.h"

namespace {

using namespace ktr::an;

// A null name gives an empty view, since building a view straight from a null pointer is
// undefined.
std::u16string_view NameOf(const char16_t* printer) {
    return printer ? std::u16string_view(printer) : std::u16string_view();
}

} // namespace

std::int32_t GetCommandData(void*, std::int32_t kind, const std::uint8_t* data, std::uint32_t length, void* record) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        // Null data passes only with length 0, which makes an empty span that the chosen decoder
        // then judges for itself.
        if (!record || (!data && length != 0)) return 0;
        auto& r = *static_cast<MonitorRecord*>(record);
        const std::span<const std::uint8_t> bytes(data, length);
        switch (kind) {
        case kKindStatusBytes: return DecodeStatusBytes(bytes, r) ? 1 : 0;
        case kKindJobNotice: return DecodeJobNotice(bytes, r) ? 1 : 0;
        // The length test runs first, so bytes[0] is read only when exactly one byte came in; a
        // longer buffer is refused, not cut.
        case kKindStateCode: return length == 1 && DecodeStateCode(bytes[0], r) ? 1 : 0;
        default: return 0;
        }
    });
}

// Meant for two calls: one with a null buffer for the size, one with a buffer that large. Sizes
// are in bytes with the closing NUL, so a folder of 10 characters needs (10 + 1) * 2 = 22.
std::int32_t GetDriverFilePath(const char16_t* printer, char16_t* buffer, std::uint32_t bytes, std::uint32_t* needed) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!printer || !needed) return 0;
        ktr::port::DriverInfo info;
        {
            // Closed however the look-up ends, a failed allocation too.
            const std::unique_ptr<void, decltype(&ktr::port::ClosePrinter)> handle(
                ktr::port::OpenPrinter(printer, ktr::port::PrinterAccess::Use), &ktr::port::ClosePrinter);
            if (!handle || !ktr::port::GetDriverInfo(handle.get(), info)) return 0;
        }
        *needed = static_cast<std::uint32_t>((info.driverDirectory.size() + 1) * sizeof(char16_t));
        // `needed` is already written here, so a caller whose buffer is too small gets 0 and still
        // learns the size.
        if (!buffer) return 1;
        if (bytes < *needed) return 0;
        std::copy(info.driverDirectory.begin(), info.driverDirectory.end(), buffer);
        buffer[info.driverDirectory.size()] = u'\0';
        return 1;
    });
}

// Keeps nothing of what it is told and reports success for every call.
std::int32_t SetWindowHandle(void*, std::uint32_t, std::uintptr_t, std::intptr_t) { return 1; }

std::int32_t SetWindowPoint(const char16_t* printer, std::int32_t, const void* rect, std::uint32_t bytes) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        // The size must match exactly, so a caller with another layout gets 0 and nothing is
        // saved.
        if (!printer || !rect || bytes != sizeof(WindowPoint)) return 0;
        WindowPoint point{};
        std::memcpy(&point, rect, sizeof point);
        return SaveWindowPoint(NameOf(printer), point) ? 1 : 0;
    });
}

std::int32_t GetWindowPoint(const char16_t* printer, void* rect, std::uint32_t bytes) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!printer || !rect || bytes != sizeof(WindowPoint)) return 0;
        const auto point = LoadWindowPoint(NameOf(printer));
        // With no saved position the caller's rectangle stays untouched.
        if (!point) return 0;
        std::memcpy(rect, &*point, sizeof *point);
        return 1;
    });
}

std::int32_t CheckAccess() { return 1; }

std::int32_t SetWakeUpModeRegistratop(const char16_t* printer, const void* choices) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!printer || !choices) return 0;
        WakeUpChoices c{};
        // No size is passed in, so `choices` must point to a full WakeUpChoices, 8 bytes; the copy
        // asks nothing of its alignment.
        std::memcpy(&c, choices, sizeof c);
        return SaveChoices(NameOf(printer), c) ? 1 : 0;
    });
}

std::int32_t GetWakeUpModeRegistratop(const char16_t* printer, void* choices) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!printer || !choices) return 0;
        const auto c = LoadChoices(NameOf(printer));
        if (!c) return 0;
        // Written only after a successful load; the caller provides room for 8 bytes.
        std::memcpy(choices, &*c, sizeof *c);
        return 1;
    });
}
