/*
 * Loads the monitor's libraries, binds their functions by name and keeps them loaded while the
 * holder lives. LoadDecoder loads two of them, because the resource library's folder comes from a
 * decoder function. A failed load keeps the handles already stored, and the destructor frees them.
 * Text depends on the model handle that LoadTexts obtains. The functions handed out by decoder()
 * and port() must not be called once the holder is gone.
 */
#include "sm/monitor_libraries.h"

#include <vector>

namespace ktr::sm {

namespace {

constexpr std::uint32_t kModelKind = 127;
constexpr char16_t kModelName[] = u"ZRT45";

// Binds `name` of `library` into `entry`; false when it is missing.
template <typename Function>
bool Bind(port::LibraryHandle library, const char* name, Function& entry) {
    entry = reinterpret_cast<Function>(port::FindEntryPoint(library, name));
    return entry != nullptr;
}

} // namespace

MonitorLibraries::~MonitorLibraries() {
    // The model handle goes back first, because the function that takes it lives in a library
    // freed below. `resources_` is the same handle as `rs_` and is not freed a second time.
    if (unmapper_ && model_ != 0) unmapper_(kModelKind, model_);
    for (port::LibraryHandle library : {an_, rs_, pc_, di_}) {
        if (library) port::FreeLibrary(library);
    }
}

bool MonitorLibraries::LoadDecoder(std::u16string_view folder, std::u16string_view printer) {
    an_ = port::LoadLibraryFrom(folder, kDecoderLibrary);
    if (!an_) return false;
    std::int32_t (*driverPath)(const char16_t*, char16_t*, std::uint32_t, std::uint32_t*) = nullptr;
    std::int32_t (*checkAccess)() = nullptr;
    if (!Bind(an_, "GetCommandData", decoder_.decode) || !Bind(an_, "GetDriverFilePath", driverPath) ||
        !Bind(an_, "SetWindowHandle", decoder_.tellJobNotice) ||
        !Bind(an_, "SetWindowPoint", decoder_.setWindowPoint) ||
        !Bind(an_, "GetWindowPoint", decoder_.getWindowPoint) || !Bind(an_, "CheckAccess", checkAccess) ||
        !Bind(an_, "SetWakeUpModeRegistratop", decoder_.setChoices) ||
        !Bind(an_, "GetWakeUpModeRegistratop", decoder_.getChoices)) {
        return false;
    }
    // The driver folder: its size first, then the text.
    const std::u16string name(printer);
    std::uint32_t needed = 0;
    if (driverPath(name.c_str(), nullptr, 0, &needed) == 0 || needed < sizeof(char16_t)) return false;
    // The size is in bytes and the buffer in 16-bit units, with one spare for a terminator: 42
    // bytes give 22 units, passed on as 44 bytes.
    std::vector<char16_t> buffer(needed / sizeof(char16_t) + 1, u'\0');
    if (driverPath(name.c_str(), buffer.data(), static_cast<std::uint32_t>(buffer.size() * sizeof(char16_t)),
                   &needed) == 0) {
        return false;
    }
    driverFolder_ = buffer.data();
    rs_ = port::LoadLibraryFrom(driverFolder_, kResourceLibrary);
    resources_ = rs_;
    return rs_ != nullptr;
}

bool MonitorLibraries::LoadPort(std::u16string_view folder) {
    pc_ = port::LoadLibraryFrom(folder, kPortLibraryName);
    if (!pc_) return false;
    return Bind(pc_, "NVQOpenPort", port_.open) && Bind(pc_, "NVQReadPort", port_.read) &&
           Bind(pc_, "NVQResetPort", port_.reset) && Bind(pc_, "NVQClosePort", port_.close);
}

bool MonitorLibraries::LoadTexts(std::u16string_view folder) {
    di_ = port::LoadLibraryFrom(folder, kTextLibrary);
    if (!di_ || !Bind(di_, "DifmMapper", mapper_) || !Bind(di_, "DifmGetRealDataStr", text_) ||
        !Bind(di_, "DifmUnMapper", unmapper_)) {
        return false;
    }
    model_ = mapper_(kModelKind, kModelName);
    return model_ != 0;
}

std::u16string MonitorLibraries::Text(std::uint32_t id) const {
    // `model_` stays 0 unless all three text functions were bound and the mapping worked, so a
    // partly bound library gives empty texts.
    if (!text_ || model_ == 0) return {};
    std::uint32_t bytes = 0;
    if (text_(model_, id, nullptr, &bytes) == 0) return {};
    std::vector<char16_t> buffer(bytes / sizeof(char16_t) + 1, u'\0');
    bytes = static_cast<std::uint32_t>(buffer.size() * sizeof(char16_t));
    if (text_(model_, id, buffer.data(), &bytes) == 0) return {};
    return buffer.data();
}

} // namespace ktr::sm
