// The libraries the status monitor binds at run time: ZRT45AN (decoding,
// saved choices, the driver folder), ZRT45RS from the driver folder
// (window resources), ZRT45PC (the port) and ZRT45DI (texts). Each is
// freed when the holder goes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/library.h"
#include "sm/monitor_window.h"
#include "sm/status_thread.h"

namespace ktr::sm {

inline constexpr char16_t kDecoderLibrary[] = u"ZRT45AN";
inline constexpr char16_t kResourceLibrary[] = u"ZRT45RS";
inline constexpr char16_t kPortLibraryName[] = u"ZRT45PC";
inline constexpr char16_t kTextLibrary[] = u"ZRT45DI";

class MonitorLibraries {
public:
    MonitorLibraries() = default;
    ~MonitorLibraries();
    MonitorLibraries(const MonitorLibraries&) = delete;
    MonitorLibraries& operator=(const MonitorLibraries&) = delete;

    // ZRT45AN from `folder` with its eight functions; then the printer's
    // driver folder through it, and ZRT45RS from there. False when a
    // library or a function is missing.
    bool LoadDecoder(std::u16string_view folder, std::u16string_view printer);
    // ZRT45PC with its four functions.
    bool LoadPort(std::u16string_view folder);
    // ZRT45DI and the model's handle; texts are empty without it.
    bool LoadTexts(std::u16string_view folder);

    const DecoderLibrary& decoder() const { return decoder_; }
    const PortLibrary& port() const { return port_; }
    const std::u16string& driverFolder() const { return driverFolder_; }
    port::LibraryHandle resources() const { return resources_; }
    // UI text `id` of the model; empty when it cannot be had.
    std::u16string Text(std::uint32_t id) const;

private:
    port::LibraryHandle an_ = nullptr, rs_ = nullptr, pc_ = nullptr, di_ = nullptr;
    port::LibraryHandle resources_ = nullptr;
    DecoderLibrary decoder_;
    PortLibrary port_;
    std::u16string driverFolder_;
    std::uint64_t model_ = 0;
    std::uint64_t (*mapper_)(std::uint32_t, const char16_t*) = nullptr;
    std::int32_t (*text_)(std::uint64_t, std::uint32_t, char16_t*, std::uint32_t*) = nullptr;
    std::int32_t (*unmapper_)(std::uint32_t, std::uint64_t) = nullptr;
};

} // namespace ktr::sm
