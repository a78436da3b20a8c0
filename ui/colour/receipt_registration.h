// The receipt-colour registration dialog (8003), opened from the utility
// page: test charts around a document colour printed on the printer, the
// patch that looks right registered as its replacement, and the printer's
// registrations listed, shown, deleted, exported and imported.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/dialog_controller.h"
#include "ui/colour/colour_adjustment.h" // EndDialog
#include "ui/core/page_services.h"

namespace ktr {

struct PropertySheetContext;

namespace registration {
inline constexpr std::uint32_t kTemplate = 8003;
inline constexpr std::uint32_t kCaptionText = 4709;
// Red, green and blue: edit box, up-down control and trackbar.
struct ColourRow {
    port::ControlId edit, updown, trackbar;
};
inline constexpr ColourRow kColourRows[] = {{1257, 1331, 1226}, {1259, 1333, 1229}, {1258, 1334, 1230}};
inline constexpr std::int32_t kColourMax = 255;
inline constexpr std::int32_t kColourChars = 3;
inline constexpr port::ControlId kSwatch = 1299;
inline constexpr port::ControlId kChartSize = 1298;
inline constexpr port::ControlId kPatchCount = 1263;
inline constexpr port::ControlId kStep = 1297;
inline constexpr port::ControlId kPrint = 1293;
inline constexpr port::ControlId kRefinePatch = 1262;
inline constexpr port::ControlId kFineKind = 1303;
inline constexpr port::ControlId kPrintFine = 1292;
inline constexpr port::ControlId kAbandon = 1305;
inline constexpr port::ControlId kRegisterPatch = 1260;
inline constexpr port::ControlId kName = 1261;
inline constexpr port::ControlId kRegister = 1296;
inline constexpr port::ControlId kList = 1295;
inline constexpr port::ControlId kListSwatch = 1300;
inline constexpr port::ControlId kShowSettings = 1306;
inline constexpr port::ControlId kDelete = 1294;
inline constexpr port::ControlId kImport = 1291;
inline constexpr port::ControlId kExport = 1301;
inline constexpr port::ControlId kClose = 1324;
inline constexpr port::ControlId kHelp = 1372;
inline constexpr char16_t kHelpTopic[] = u"::/HUS_RSD_INFO.html";
inline constexpr std::uint16_t kFirstStepText = 5319;
inline constexpr std::uint16_t kFirstFineKindText = 5322;
inline constexpr std::int32_t kDefaultChartSize = 1; // "2": 25 patches
inline constexpr std::int32_t kDefaultStep = 1;      // the second step, 3
inline constexpr std::uint32_t kExportTitleText = 5334;
inline constexpr std::uint32_t kImportTitleText = 5335;
inline constexpr std::uint32_t kTextNoName = 5332;
inline constexpr std::uint32_t kAskDelete = 4028;
inline constexpr std::uint32_t kAskClose = 4026;
inline constexpr std::uint32_t kAskAbandon = 4100;
} // namespace registration

const port::DialogTemplate& ReceiptRegistrationTemplate();

// The dialog on the sheet `ctx` (its printer, model and working device mode).
std::unique_ptr<port::DialogController> MakeReceiptRegistration(PropertySheetContext& ctx, EndDialog end);
// Runs it modally over `owner`.
std::int32_t RunReceiptRegistration(port::Dialog* owner, PropertySheetContext& ctx);

} // namespace ktr
