/*
 * Serves the spooler's requests to convert a device mode, to build one and to ask whether one can
 * print. Records are put together in local copies and pass to the caller's buffer whole. For
 * document properties the caller's record is tried first, then the printer's own, then the factory
 * default, and the first usable one is returned. A buffer below the full record size is refused,
 * with the needed size handed back so that the call can be repeated.
 */
#include "ui/core/devmode_conversion.h"

#include <cstring>

#include "platform/error_code.h"
#include "ui/core/caller_devmode.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/devmode_validation.h"

namespace ktr {

namespace {

constexpr std::int32_t kRecordSize = static_cast<std::int32_t>(kDevModeSize);

// Serves both a null output, which is a size query, and a buffer that is too small: either way the
// caller learns the size from `size` and the reason from the last error.
BOOL NeedsFullRecord(std::int32_t* size) {
    *size = kRecordSize;
    port::SetLastErrorCode(port::kErrorInsufficientBuffer);
    return kFalse;
}

// Owns a printer handle for one scope, so each early return closes it. A null name and a refused
// open both leave a null handle, which the users of the class must expect.
class OpenedPrinter {
public:
    OpenedPrinter(const char16_t* name, port::PrinterAccess access)
        : handle_(name ? port::OpenPrinter(name, access) : nullptr) {}
    ~OpenedPrinter() {
        if (handle_) port::ClosePrinter(handle_);
    }
    // A copy would close the same handle a second time.
    OpenedPrinter(const OpenedPrinter&) = delete;
    OpenedPrinter& operator=(const OpenedPrinter&) = delete;
    port::PrinterHandle get() const { return handle_; }

private:
    port::PrinterHandle handle_;
};

// Mode 1: the caller's record becomes the output and the printer's own.
BOOL ConvertIntoPrinter(const char16_t* printerName, const DevMode* in, DevMode* out, std::int32_t* size) {
    const auto input = CallerDevModeBytes(in);
    // Storing the record at the end takes administer access. Without it the handle is null and
    // only the caller's output is converted.
    OpenedPrinter printer(printerName, port::PrinterAccess::Administer);
    port::PrinterInfo2 info;
    if (printer.get() != nullptr && (!port::GetPrinterInfo(printer.get(), info) || info.devMode.empty())) {
        return kFalse;
    }
    // Copied through a local record: input and output may be one buffer.
    DevMode converted = *out;
    // `converted` starts as the old output, so whatever the input does not supply keeps the value
    // it had there.
    CopyDevModeIn(input, converted);
    *out = converted;
    *size = static_cast<std::int32_t>(input.size());
    if (printer.get() == nullptr) return kTrue; // converted, but the printer is not ours to change

    // The caller's record is laid over the printer's own, so parts that a short record does not
    // reach keep the printer's values.
    DevMode stored{};
    CopyDevModeIn(info.devMode, stored);
    CopyDevModeIn(input, stored);
    // A record of another driver would leave the printer without a usable
    // default: it is converted for the caller but not stored.
    if (!IsDriverDevMode(stored)) return kTrue;
    // The output is already written here; a false result means that storing failed, not the
    // conversion.
    return port::SetPrinterDevMode(printer.get(), BytesOf(stored)) ? kTrue : kFalse;
}

} // namespace

BOOL ConvertDevMode(const char16_t* printerName, const DevMode* in, DevMode* out, std::int32_t* size,
                    std::uint32_t mode) {
    if (size == nullptr) {
        port::SetLastErrorCode(port::kErrorInvalidParameter);
        return kFalse;
    }
    if (out == nullptr) return NeedsFullRecord(size);
    switch (mode) {
    case CDM_CONVERT:
        if (in == nullptr) {
            port::SetLastErrorCode(port::kErrorInvalidParameter);
            return kFalse;
        }
        if (*size < kRecordSize) return NeedsFullRecord(size);
        return ConvertIntoPrinter(printerName, in, out, size);
    case CDM_DRIVER_DEFAULT: {
        if (*size < kRecordSize) return NeedsFullRecord(size);
        // With no printer to open, the null handle is passed on and the defaults consult the
        // printer named after the model.
        OpenedPrinter printer(printerName, port::PrinterAccess::Use);
        DevMode dm{};
        if (!BuildDefaultDevMode(printer.get(), dm)) return kFalse;
        *out = dm;
        *size = kRecordSize;
        return kTrue;
    }
    default: return kTrue;
    }
}

std::int32_t DocumentPropertiesWithoutSheets(DOCUMENTPROPERTYHEADER* header) {
    if (header == nullptr) return -1;
    if (header->fMode == 0 || header->pdmOut == nullptr) {
        header->cbOut = kDevModeSize;
        return kRecordSize;
    }
    if ((header->fMode & DM_OUT_BUFFER) == 0 || (header->fMode & kModeNoOutput) != 0) return 1;
    // Only cbOut changes here; the record is written by the memcpy at the end and nowhere else, so
    // -1 leaves the output buffer as it was.
    if (header->cbOut < kDevModeSize) {
        header->cbOut = kDevModeSize;
        return -1;
    }
    const port::PrinterHandle printer = header->hPrinter;
    DevMode work{};
    bool usable = false;
    if (header->pdmIn != nullptr) {
        work = CopyCallerDevMode(header->pdmIn);
        usable = ValidateDevMode(work, printer);
    }
    if (!usable) {
        auto fallback = PrinterDefaultDevMode(printer);
        // The printer's stored record gets the same check and repair as a caller's, since it too
        // may fail on this model.
        if (fallback && ValidateDevMode(*fallback, printer)) {
            work = *fallback;
        } else if (!BuildDefaultDevMode(printer, work)) {
            return -1;
        }
        if (header->pdmIn != nullptr && (header->fMode & DM_IN_BUFFER) != 0) {
            // The caller's orientation survives even when the rest of its
            // record does not.
            const DevMode in = CopyCallerDevMode(header->pdmIn);
            // dmPaperSize comes right after dmOrientation, so a record of this length really holds
            // an orientation and not just a zero from the cleared copy.
            const bool covered = CallerDevModeBytes(header->pdmIn).size() >= offsetof(DevMode, dmPaperSize);
            if (covered && (in.dmFields & DM_ORIENTATION) != 0 && (in.dmOrientation == 1 || in.dmOrientation == 2)) {
                work.dmOrientation = in.dmOrientation;
            }
        }
    }
    std::memcpy(header->pdmOut, &work, sizeof work);
    return 1;
}

BOOL QueryPrint(const DEVQUERYPRINT_INFO* info) {
    if (info == nullptr || info->pDevMode == nullptr) return kFalse;
    // Asked, not told: the job's record stays as it is.
    DevMode dm = CopyCallerDevMode(info->pDevMode);
    // A record that validation can repair counts as printable, even if it could not print exactly
    // as it came.
    return ValidateDevMode(dm, info->hPrinter) ? kTrue : kFalse;
}

} // namespace ktr
