/*
 * Turns a device mode into rows of item text number and value text, and presents them in a list
 * view or as plain text. SettingsRows is the single source of the rows: FillSettingsList and
 * BuildSettingsText both call it and pass the view, which changes the wording of some values. A
 * setting that depends on another one that is off keeps its row and shows a not-applicable text,
 * so apart from the optional scaling row the sequence is fixed. The first fill of a list also
 * creates its pictures and columns; later fills rely on them.
 */
#include "ui/paper/settings_list.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "outside/di/zrt45di.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "rd/resource_ids.h"
#include "ui/core/page_services.h"
#include "ui/core/screen_dpi.h"
#include "ui/paper/dialog_layout.h"
#include "ui/paper/print_speed.h"

#ifndef KTR_DRIVER_VERSION
// Fallback for a build that does not define the version; AboutText then shows this word in its
// version line.
#define KTR_DRIVER_VERSION "unknown"
#endif

namespace ktr {

namespace {

constexpr std::uint32_t kTextOn = 4905, kTextOff = 4906;
constexpr std::uint32_t kTextNotApplicableList = 5292, kTextNotApplicableClipboard = 5317;
constexpr std::uint32_t kTextPortrait = 4907, kTextLandscape = 4908;
constexpr std::uint32_t kTextFineQuality = 4946, kTextStandardQuality = 4947;
constexpr std::uint32_t kTextBlackTone = 4921, kTextFirstTone = 4922;
constexpr std::int32_t kToneCount = 7;
constexpr std::uint32_t kTextBalanceList = 5294, kTextBalanceClipboard = 5318;
constexpr std::uint32_t kTextOrderedDither = 4943, kTextErrorDiffusion = 4944;
constexpr std::uint32_t kTextEveryLabels = 4948, kTextPageEnd = 4949;
constexpr std::uint32_t kTextRegister = 4940, kTextPrintWithForm = 4941;
constexpr std::uint32_t kTextPageOrders[] = {4935, 4936, 4939};
constexpr std::uint32_t kTextDriver = 5315, kTextPrinter = 5316, kTextAbout = 4687;
constexpr std::uint32_t kTextModelName = 4710;
constexpr std::int16_t kFineResolution = 1200;
constexpr std::size_t kRuleLength = 80;
// The item column is at least 95 pixels and the value column takes the
// rest less 2; the item column grows to its longest text beside the row
// picture, up to half the list.
constexpr std::int32_t kListItemWidth = 95, kListColumnGap = 2;
constexpr std::int32_t kRowIconSize = 16, kItemPadding = 12; // design pixels
constexpr std::uint32_t kItemHeader = 4993, kValueHeader = 4994;

// Bits of cutFlags, which depend on each other: page mode counts only with kCutDuring set, and
// kCutWithinPage only with page mode, as the cutter rows of SettingsRows read them.
constexpr std::uint32_t kCutBefore = 1u << 0, kCutAfter = 1u << 1, kCutDuring = 1u << 4, kCutPageMode = 1u << 8,
                        kCutWithinPage = 1u << 12;

// Matching tables of the emulation colour modes and their list entries.
constexpr std::int32_t kEmulationMatching = 7;
constexpr std::int32_t kFirstEmulationTable = 1002, kLastEmulationTable = 1005;
constexpr std::int32_t kVividMatching = 6;

// The picture each row shows: an index into the list's pictures
// (rd::kSettingsListIcons), by the row's item text.
struct RowPicture {
    std::uint32_t item;
    std::int32_t picture;
};
constexpr RowPicture kRowPictures[] = {
    {4857, 0},  {4864, 1},  {4858, 2},  {4860, 3},  {4859, 4},  {4861, 5},  {4863, 6},  {4872, 7},  {4892, 8},
    {4919, 9},  {4920, 9},  {4896, 10}, {4893, 11}, {4898, 11}, {4899, 11}, {4894, 11}, {4902, 11}, {4890, 12},
    {4900, 13}, {4865, 14}, {4866, 14}, {4867, 14}, {4868, 14}, {4869, 14}, {4870, 14}, {4871, 14}, {4904, 15},
    {4914, 15}, {4903, 15}, {4915, 15}, {4918, 15}, {4911, 16}, {4912, 17},
};

// A linear search is enough for this short table. Each item SettingsRows produces has an entry, so
// a new row needs one too, or it gets -1 here.
std::int32_t RowPictureOf(std::uint32_t item) {
    for (const auto& r : kRowPictures) {
        if (r.item == item) return r.picture;
    }
    return -1;
}

using NameList = std::int32_t (*)(std::uint64_t, void*);

// Entry `index` of a list of 64-byte names; empty when there is none.
std::u16string NameEntry(std::uint64_t model, NameList list, std::int64_t index) {
    // The list function is called twice: without a buffer it gives the number of names, then it
    // fills a buffer sized for that many names of 32 UTF-16 units, 64 bytes each.
    const std::int32_t count = list(model, nullptr);
    if (index < 0 || count <= 0 || index >= count) return {};
    constexpr std::size_t kChars = 32;
    std::vector<char16_t> names(static_cast<std::size_t>(count) * kChars);
    list(model, names.data());
    const char16_t* entry = names.data() + static_cast<std::size_t>(index) * kChars;
    std::size_t n = 0;
    while (n < kChars && entry[n] != 0) ++n;
    return {entry, n};
}

// Only %d is understood. A %d left over when the values run out is copied as it stands, and
// surplus values are dropped: "%d/%d" with 3 and -2 gives "3/-2", with 3 alone "3/%d".
std::u16string Printf(const std::u16string& format, std::initializer_list<std::int32_t> values) {
    // The format's %d conversions take the values in order.
    std::u16string out;
    auto value = values.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'd' && value != values.end()) {
            out += FromUtf8(std::to_string(*value++));
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// Gives the entry of the colour mode in one of two name lists; `emulation` tells the caller which
// list the index belongs to. Mode 7 with table 1003 gives entry 2 of the emulation list, and an
// ordinary mode that matches no case gives entry 0 of the other.
std::uint32_t ColourModeIndex(const ColourBlock& c, bool& emulation) {
    emulation = c.matchingMode == kEmulationMatching;
    if (emulation) {
        return c.matchingTable >= kFirstEmulationTable && c.matchingTable <= kLastEmulationTable
                   ? static_cast<std::uint32_t>(c.matchingTable - kFirstEmulationTable + 1)
                   : 0;
    }
    // Tested before the mode, so matching switched off wins over the vivid mode; mode 0 with table
    // 1 is shown under the same entry.
    if (c.matchingOff != 0) return 1;
    if (c.matchingMode == kVividMatching) return 2;
    if (c.matchingMode == 0 && c.matchingTable == 1) return 1;
    return 0;
}

} // namespace

std::vector<SettingsRow> SettingsRows(std::uint64_t model, const DevMode& dm, std::span<const MediaRecord> media,
                                      bool scalingAvailable, SettingsView view) {
    const bool list = view == SettingsView::List;
    const auto text = [model](std::uint32_t id) { return LoadText(model, id); };
    const auto onOff = [&](bool on) { return text(on ? kTextOn : kTextOff); };
    const std::u16string notApplicable = text(list ? kTextNotApplicableList : kTextNotApplicableClipboard);
    const ColourBlock& c = dm.colourBlock;
    std::vector<SettingsRow> rows;
    const auto add = [&rows](std::uint32_t item, std::u16string value) { rows.push_back({item, std::move(value)}); };

    add(4857, std::u16string(FieldText(dm.currentPaper.paperName)));
    std::u16string mediaName;
    for (const auto& m : media) {
        // The search runs on after a hit, so the last medium with this number gives the name;
        // without a match the row stays but its value is empty.
        if (m.mediaNumber == dm.mediaNumber) mediaName = FieldText(m.mediaName);
    }
    add(4864, mediaName);
    if (list && scalingAvailable) add(4858, onOff(dm.scalingOn != 0));
    add(4860, FromUtf8(std::to_string(dm.dmCopies)));
    add(4859, text(dm.dmOrientation == 2 ? kTextLandscape : kTextPortrait));
    add(4861, onOff(dm.rotate180 != 0));
    add(4863, onOff((dm.orientationFlags & (kOrientationPortrait | kOrientationLandscape)) != 0));

    bool emulation = false;
    const std::uint32_t mode = ColourModeIndex(c, emulation);
    add(4872, NameEntry(model, emulation ? &DifmGetColorMophingMcc3Inf : &DifmGetColorMophingInf, mode));
    add(4892, text(dm.dmPrintQuality == kFineResolution ? kTextFineQuality : kTextStandardQuality));
    add(4919, onOff(c.monochrome != 0));
    if (c.monochrome != 0) {
        // Tones 1 to 7 map to the texts 4922 to 4928; 0 or a number out of range shows the black
        // text 4921.
        add(4920, text(c.toneSelect >= 1 && c.toneSelect <= kToneCount
                           ? kTextFirstTone + static_cast<std::uint32_t>(c.toneSelect - 1)
                           : kTextBlackTone));
    } else {
        add(4920, notApplicable);
    }
    // One of these settings is enough to make the list show the row as not applicable, whatever
    // the stored bit. The clipboard text shows the stored bit regardless.
    const bool receiptUnavailable = c.vivid == 1 || c.sharpness != 0 || c.monochrome == 1 || c.matchingOff == 1;
    add(4896, list && receiptUnavailable ? notApplicable : onOff((c.substitutionOn & 1) != 0));
    add(4893, Printf(text(list ? kTextBalanceList : kTextBalanceClipboard),
                     {c.cyanBalance, c.magentaBalance, c.yellowBalance, c.blackBalance}));
    add(4890, c.halftoneMethod == 1   ? text(kTextOrderedDither)
              : c.halftoneMethod == 3 ? text(kTextErrorDiffusion)
                                      : std::u16string());
    // gammaSelect counts from 1. Widening before the subtraction turns 0 into -1, which NameEntry
    // answers with an empty text.
    add(4898, NameEntry(model, &DifmGetGammaInf, static_cast<std::int64_t>(c.gammaSelect) - 1));
    add(4899, FromUtf8(std::to_string(c.sharpness)));
    add(4894, FromUtf8(std::to_string(c.density)));
    add(4902, FromUtf8(std::to_string(c.contrast)));
    add(4900, onOff(c.vivid != 0));

    // The later cutter rows hang on the earlier ones. With the cutter on, flags 0x10 show
    // cutInterval in the last row; 0x110 give page end, within-page off and a last row that is not
    // applicable; 0x1110 turn within-page on and show cutValue.
    const bool cutter = dm.cutControl != 0;
    const std::uint32_t flags = dm.cutFlags;
    add(4865, onOff(cutter));
    add(4866, cutter ? onOff((flags & kCutBefore) != 0) : notApplicable);
    add(4867, cutter ? onOff((flags & kCutAfter) != 0) : (list ? notApplicable : std::u16string(u"-")));
    add(4868, cutter ? onOff((flags & kCutDuring) != 0) : notApplicable);
    const bool during = cutter && (flags & kCutDuring) != 0;
    add(4869, during ? text((flags & kCutPageMode) != 0 ? kTextPageEnd : kTextEveryLabels) : notApplicable);
    const bool pageMode = during && (flags & kCutPageMode) != 0;
    add(4870, pageMode ? onOff((flags & kCutWithinPage) != 0) : notApplicable);
    if (during && !pageMode) {
        add(4871, FromUtf8(std::to_string(dm.cutInterval)));
    } else if (pageMode && (flags & kCutWithinPage) != 0) {
        add(4871, FromUtf8(std::to_string(dm.cutValue)));
    } else {
        add(4871, notApplicable);
    }

    const bool form = (dm.formMode & kFormOn) != 0;
    add(4904, onOff(form));
    if (form) {
        add(4914, (dm.formMode & 1) != 0   ? text(kTextRegister)
                  : (dm.formMode & 2) != 0 ? text(kTextPrintWithForm)
                                           : std::u16string());
        add(4903, onOff(dm.formPreview != 0));
        add(4915, (dm.formMode & 2) != 0 ? std::u16string(u"-") : std::u16string(FieldText(dm.formName)));
        add(4918, onOff(dm.formOption != kFormOptionKnockOut));
    } else {
        for (std::uint32_t item : {4914u, 4903u, 4915u, 4918u}) add(item, notApplicable);
    }
    // The size test keeps pageOrder inside the three-entry table; another order, or pagesPerSide
    // other than 1, shows as not applicable.
    if (dm.pagesPerSide == 1 && dm.pageOrder < std::size(kTextPageOrders)) {
        add(4911, text(kTextPageOrders[dm.pageOrder]));
    } else {
        add(4911, notApplicable);
    }
    // The automatic bit wins over a value stored beside it. Otherwise 5 shows as text 4958
    // followed by the unit, and a value without a text leaves the row empty.
    if ((dm.paperOptionA & kSpeedAutomatic) != 0) {
        add(4912, text(kTextSpeedAutomatic));
    } else {
        const auto speed = SpeedText(dm.paperOptionA & kSpeedValueMask);
        add(4912, speed ? text(*speed) + text(kTextSpeedUnit) : std::u16string());
    }
    return rows;
}

void FillSettingsList(port::Dialog& dialog, port::ControlId list, std::uint64_t model, port::LibraryHandle resources,
                      const DevMode& dm, std::span<const MediaRecord> media, bool scalingAvailable, bool firstTime) {
    const auto rows = SettingsRows(model, dm, media, scalingAvailable, SettingsView::List);
    std::vector<std::u16string> items;
    items.reserve(rows.size());
    for (const auto& row : rows) items.push_back(LoadText(model, row.item));
    std::int32_t itemWidth = 0;
    if (firstTime) {
        const ScreenDpi dpi = CurrentScreenDpi();
        const port::Size iconSize{ScaleToScreen(dpi.x, kRowIconSize), ScaleToScreen(dpi.y, kRowIconSize)};
        std::vector<port::IconHandle> icons;
        icons.reserve(std::size(rd::kSettingsListIcons));
        for (std::uint32_t id : rd::kSettingsListIcons)
            icons.push_back(port::LoadIconResource(resources, id, iconSize));
        // The order of rd::kSettingsListIcons must match the indices in kRowPictures. The loaded
        // icons are released right after the list has been given them; null handles are skipped.
        dialog.SetRowImages(list, icons);
        for (port::IconHandle icon : icons) {
            if (icon) port::DestroyIcon(icon);
        }
        const std::int32_t width = dialog.ClientRect(list).width();
        std::int32_t longest = 0;
        for (const auto& item : items) longest = std::max(longest, dialog.TextWidth(list, item));
        const std::int32_t fitted = iconSize.width + longest + ScaleToScreen(dpi.x, kItemPadding);
        // With a list 325 wide, a 16 pixel icon, padding 12 and a longest text of 150, the wanted
        // 178 is cut to half the list, 162, and the value column gets 161. The minimum of 95
        // outranks the half: a list 150 wide still gets 95.
        itemWidth = std::max(kListItemWidth, std::min(fitted, width / 2));
        dialog.SetColumns(list, {{LoadText(model, kItemHeader), itemWidth},
                                 {LoadText(model, kValueHeader), std::max(0, width - itemWidth - kListColumnGap)}});
    }
    dialog.ClearRows(list);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::int32_t row = dialog.AddRow(list, {items[i], rows[i].value});
        dialog.SetRowImage(list, row, RowPictureOf(rows[i].item));
    }
    // The rows may have brought a vertical scroll bar: the value column
    // ends at its edge instead of reaching under it.
    if (firstTime) {
        const std::int32_t width = dialog.ClientRect(list).width();
        dialog.SetColumnWidth(list, 1, std::max(0, width - itemWidth - kListColumnGap));
    }
}

std::u16string AboutText(std::uint64_t model) {
    // The text ends without a line break; BuildSettingsText adds its own.
    return u"Windows 10, Windows 11 (64-bit)\r\n" + LoadText(model, kTextModelName) + u"\r\nVersion " +
           FromUtf8(KTR_DRIVER_VERSION) + u"\r\nCopyright (C) Prismalane Corporation\r\nAll rights reserved.";
}

std::u16string BuildSettingsText(std::uint64_t model, port::PrinterHandle printer, const DevMode& dm,
                                 std::span<const MediaRecord> media) {
    const auto text = [model](std::uint32_t id) { return LoadText(model, id); };
    port::PrinterInfo2 info;
    // A null printer or a failed query does not stop the text: the driver line then holds a blank
    // and the printer line ends after its colon.
    const bool known = printer && port::GetPrinterInfo(printer, info);
    std::u16string out;
    out += text(kTextDriver) + u" : " + (known ? info.driverName : std::u16string(u" ")) + u"\r\n";
    out += text(kTextPrinter) + u" : ";
    if (known && !info.serverName.empty()) out += info.serverName + u"\\";
    out += (known ? info.printerName : std::u16string()) + u"\r\n";
    const std::u16string rule = std::u16string(kRuleLength, u'=') + u"\r\n";
    out += rule;
    for (const auto& row : SettingsRows(model, dm, media, false, SettingsView::Clipboard)) {
        out += text(row.item) + u" : " + row.value + u"\r\n";
    }
    out += rule;
    out += text(kTextAbout) + u" : \r\n" + AboutText(model) + u"\r\n";
    return out;
}

} // namespace ktr
