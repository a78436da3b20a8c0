/*
 * Runs the two modal dialogs in which a user prints an alignment pattern, reads offsets off the
 * paper, enters them and has them stored. Each dialog is a controller that moves through numbered
 * steps and enables just the controls of the step it is in. Print sends the pattern, fetches the
 * registration record and enters step 2; the ranges of the readings come from that record and from
 * readings entered earlier, so the steps have to run in order. Edit box, up-down and slider show
 * one and the same reading and are kept equal whichever of them changes. Set hands the readings
 * over and returns to step 1, after which the first dialog may lead on to the detail dialog.
 */
#include "ui/utility/alignment_dialogs.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "outside/gs/zrt45gs.h"
#include "platform/dialog_controller.h"
#include "platform/dib_canvas.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "rd/resource_ids.h"
#include "ui/core/administered_printer.h"
#include "ui/core/numeric_edit.h"
#include "ui/core/page_services.h"
#include "ui/core/property_sheet_context.h"
#include "ui/core/screen_dpi.h"
#include "ui/paper/dialog_layout.h"
#include "ui/utility/head_alignment.h"
#include "ui/utility/status_library.h"

namespace ktr {

namespace {

using port::ControlKind;
namespace ad = align_dialog;
namespace dd = detail_dialog;

constexpr std::uint32_t kAskClose = 4014, kAskCloseDetail = 4029;
constexpr std::uint32_t kTitle = 4693, kDetailTitle = 4694, kInstruction = 5081, kDetailInstruction = 5083;
// The class captions: millimetres, then inches.
constexpr std::uint32_t kClassTexts[2][3] = {{4530, 4531, 4532}, {4533, 4534, 4535}};
// Laid out like kClassTexts, so ShowClass can take either table: the first index is the unit, the
// second the caption.
constexpr std::uint32_t kDetailClassTexts[2][3] = {{4554, 4555, 4556}, {4557, 4558, 4559}};
// The captions go from the narrowest media to the widest: classes 6, 5, 4.
// Continuous media are never of class 4, so they hide the third caption.
constexpr std::uint8_t kClassOfCaption[] = {6, 5, 4};
constexpr char16_t kHelpInfo[] = u"::/HUS_HPD_INFO.html", kHelpPage[] = u"::/LI_HEAD_ALIGNMENT.html";
constexpr char16_t kDetailHelpInfo[] = u"::/HUS_HPDD_INFO.html";
constexpr char16_t kDetailHelpPage[] = u"::/LI_HEAD_ALIGNMENT_DETAIL.html";
// The middle of a slider is reading 0, so half a span lies on each side: 64 gives -32 to 32, 16
// gives -8 to 8 and 254 gives -127 to 127.
constexpr std::int32_t kSliderSpan = 64, kDetailSliderSpan = 16, kExtendedSliderSpan = 254;
constexpr std::int32_t kDetailButtonLength = 1269; // dmPaperLength above it offers the detail alignment
constexpr std::int32_t kDetailRequested = 100;     // 5110's end code when 5111 is to follow

// What the readings' edit boxes take: 5110 "-32" (narrow pattern "-8");
// 5111 "-8" (extended range "-127").
constexpr std::int32_t kEditChars = 3, kNarrowEditChars = 2;
constexpr std::int32_t kDetailEditChars = 2, kExtendedDetailEditChars = 4;

std::u16string Number(std::int32_t n) { return FromUtf8(std::to_string(n)); }

// The focus on an edit box, its whole text selected to be typed over.
void FocusWithText(port::Dialog& dialog, port::ControlId edit) {
    dialog.SetFocus(edit);
    // A selection from 0 to -1 covers the whole text, whatever its length.
    dialog.SelectText(edit, 0, -1);
}

// The initial reading: 0 moved into the range.
std::int32_t StartReading(ReadingRange range) { return std::clamp(0, range.low, range.high); }

// The class is the first byte of the stored value. When nothing, or an empty value, is stored, it
// is worked out from the working settings instead.
std::uint8_t StoredClass(PropertySheetContext& ctx) {
    const auto bytes = PrinterSettings(ctx.printer).Bytes(pd::APUI_REGPAPERTYPE);
    return bytes && !bytes->empty() ? (*bytes)[0] : RegistrationPaperClass(ctx.working);
}

// Writes the class as one byte through the printer opened by name for administration; StoredClass
// reads the same value back. Both dialogs call this on opening, before they show the class.
void StoreClass(PropertySheetContext& ctx, std::uint8_t paperClass) {
    const AdministeredPrinter admin(ctx.printerName);
    const std::array<std::uint8_t, 1> bytes{paperClass};
    admin.settings().WriteBinary(pd::APUI_REGPAPERTYPE, bytes);
}

// The class captions: only the applicable one enabled, its picture
// highlighted; continuous media hide the third caption and its picture.
void ShowClass(port::Dialog& dialog, PropertySheetContext& ctx, const port::ControlId (&captions)[3],
               const port::ControlId (&pictures)[3], const std::uint32_t (&texts)[2][3]) {
    const bool inches = ctx.working.inchUnits != 0;
    // Read once, so the three captions are judged by the same class. If it is none of 6, 5 and 4,
    // all three stay disabled.
    const std::uint8_t paperClass = StoredClass(ctx);
    for (std::size_t i = 0; i < 3; ++i) {
        dialog.SetText(captions[i], LoadText(ctx.model, texts[inches ? 1 : 0][i]));
        dialog.Enable(captions[i], paperClass == kClassOfCaption[i]);
        // The picture has no state of its own: redrawing makes DrawClassPicture look the class up
        // again and choose the plain or the highlighted bitmap.
        dialog.Redraw(pictures[i]);
    }
    // Bit 7 of the paper kind marks continuous media; kind 130, which is 0x82, has it set.
    const bool continuous = (ctx.working.currentPaper.paperKind & 0x80) != 0;
    dialog.Show(captions[2], !continuous);
    dialog.Show(pictures[2], !continuous);
}

// Copies the picture pixel by pixel into a bitmap in MakeDib's own format, so the coloured marks
// can be drawn on it whatever colours the loaded picture could hold.
port::Dib Truecolour(const port::Dib& in) {
    port::Dib out = port::MakeDib(in.width, in.height);
    for (std::int32_t y = 0; y < in.height; ++y) {
        for (std::int32_t x = 0; x < in.width; ++x) out.SetPixel(x, y, in.Pixel(x, y));
    }
    return out;
}

// A picture of ZRT45RD centred in the control at the screen's scale, after
// `mark` has drawn on it in the picture's own pixels.
template <typename Mark>
void DrawPicture(port::Canvas& canvas, const PropertySheetContext& ctx, std::uint32_t id, Mark mark) {
    const port::Size size = canvas.Extent();
    // The whole control is painted white first. This covers the border around a smaller picture,
    // and is all that shows when the bitmap cannot be loaded.
    canvas.FillRect({0, 0, size.width, size.height}, {255, 255, 255});
    const auto loaded = port::LoadBitmapResource(ctx.resources, id);
    if (!loaded) return;
    port::Dib picture = Truecolour(*loaded);
    // The marks go onto the copy before it is scaled, so their coordinates hold at every screen
    // resolution.
    port::DibCanvas on(picture);
    mark(on);
    const ScreenDpi dpi = CurrentScreenDpi();
    const std::int32_t w = ScaleToScreen(dpi.x, picture.width), h = ScaleToScreen(dpi.y, picture.height);
    // Centres the scaled picture: 200 pixels in a control 264 wide leave 32 on each side. For a
    // picture larger than the control the offsets turn negative and it is cut equally on both
    // sides.
    const std::int32_t left = (size.width - w) / 2, top = (size.height - h) / 2;
    canvas.StretchBitmap(picture, {left, top, left + w, top + h});
}

// The class picture of caption `i`: highlighted when it is the paper's class.
bool DrawClassPicture(port::ControlId id, port::Canvas& canvas, PropertySheetContext& ctx,
                      const port::ControlId (&pictures)[3]) {
    for (std::uint32_t i = 0; i < 3; ++i) {
        if (pictures[i] != id) continue;
        const bool applicable = StoredClass(ctx) == kClassOfCaption[i];
        // The bitmaps come in pairs, plain then highlighted. Caption 1 uses the base number plus
        // 2, or plus 3 when its class applies. Nothing is marked on them.
        DrawPicture(canvas, ctx, rd::kBitmapPaperClass + 2 * i + (applicable ? 1 : 0), [](port::Canvas&) {});
        return true;
    }
    // Tells the caller that the control is no class picture, so it may be the pattern picture.
    return false;
}

RegistrationRecord StartRecord(PropertySheetContext& ctx) {
    RegistrationRecord record{};
    // A failed read may have left part of the record filled in, so it is cleared again. The dialog
    // then starts from an all-zero record until Print fetches a newer one.
    if (!ReadSettingItem(ctx, gs::kItemRegistration, record.data())) record = {};
    return record;
}

// --- Dialog 5110 ------------------------------------------------------------

constexpr port::ControlId kStep1[] = {1361, ad::kPrint};
// These lists hold the fixed controls that EnterStep enables for a step. Radios, edits and
// up-downs are missing on purpose: they are chosen by the step number in ad::kEntries.
constexpr port::ControlId kStep2[] = {1362, 1360, 1357, 1143, ad::kBack[0], ad::kNext[0]};
constexpr port::ControlId kStep3[] = {1363, 6040, 6036, 1366, ad::kBack[1], ad::kNext[1]};
constexpr port::ControlId kStep4[] = {1364, 1358, 1359, 1365, 1248, 1251, ad::kBack[2], ad::kSet};

// The position of an entry's radio button, in template units; the edit box and the up-down are
// placed relative to it.
struct EntryPlace {
    std::int32_t x, y;
};
// Where each entry sits: two columns, first group left, second right.
constexpr std::int32_t kLeftColumn = 290, kRightColumn = 445;
// Must keep the order of ad::kEntries, since MakeAlignControls uses one index for both. Top 146
// belongs to step 2, 248 to step 3, and 350 and 376 to step 4.
constexpr EntryPlace kEntryPlaces[] = {{kLeftColumn, 146},  {kLeftColumn, 248},  {kLeftColumn, 350},
                                       {kLeftColumn, 376},  {kRightColumn, 146}, {kRightColumn, 248},
                                       {kRightColumn, 350}, {kRightColumn, 376}};
// Also in entry order: the first four are stored in the readings' group a, the last four in group
// b, as Reading splits them.
constexpr const char16_t* kEntryNames[] = {u"A1", u"A2", u"A3", u"A4", u"B1", u"B2", u"B3", u"B4"};

// The class pictures sit where the captions used to start; everything from
// the captions down moves by their height.
constexpr std::int32_t kClassPictureRow = 40, kClassPictureShift = 32;

// Moves the controls from the second on that sit at or below the class
// pictures' row down to make room, and adds the three pictures there.
constexpr void AddClassPictures(port::ControlTemplate* c, std::size_t& n, const port::ControlId (&pictures)[3]) {
    // Skips control 0, the instruction line, which stays above the pictures.
    for (std::size_t i = 1; i < n; ++i) {
        // Captions at 40 move to 72 and the first step's text from 72 to 104, so the distances
        // between them are kept.
        if (c[i].top >= kClassPictureRow) c[i].top += kClassPictureShift;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // Added after the shift, so the pictures themselves stay in the freed row. Their left
        // edges, 10, 160 and 310, are those of the captions below them.
        c[n++] = {pictures[i],
                  ControlKind::Picture,
                  10 + 150 * static_cast<std::int32_t>(i),
                  kClassPictureRow,
                  rd::kPaperClassWidth,
                  rd::kPaperClassHeight,
                  u""};
    }
}

// Builds the template at compile time. The array is exactly full: 28 fixed controls, 8 entries of
// 3, 5 along the bottom and 3 class pictures make 60. Another control needs a larger array, or the
// constant no longer compiles.
constexpr auto MakeAlignControls() {
    std::array<port::ControlTemplate, 60> c{};
    std::size_t n = 0;
    c[n++] = {ad::kInstruction, ControlKind::Text, 10, 10, 580, 30, u""};
    for (std::size_t i = 0; i < 3; ++i) {
        c[n++] = {ad::kClassCaptions[i], ControlKind::Text, 10 + 150 * static_cast<std::int32_t>(i), 40, 140, 28, u""};
    }
    c[n++] = {1361, ControlKind::Text, 290, 72, 200, 16, u"1. Print the pattern."};
    c[n++] = {ad::kPrint, ControlKind::Button, 500, 68, 80, 24, u"Print"};
    c[n++] = {ad::kPicture, ControlKind::Picture, 10, 70, 264, 270, u""};
    c[n++] = {ad::kSlider, ControlKind::TrackBar, 10, 346, 264, 30, u""};
    // Step 2.
    c[n++] = {1362, ControlKind::Text, 290, 104, 280, 16, u"2. The outer boxes"};
    c[n++] = {1360, ControlKind::Text, kLeftColumn, 124, 150, 16, u"Horizontal"};
    c[n++] = {1357, ControlKind::Text, kRightColumn, 124, 140, 16, u"Vertical"};
    c[n++] = {1143, ControlKind::Picture, 570, 104, 20, 20, u""};
    c[n++] = {ad::kBack[0], ControlKind::Button, 430, 174, 70, 24, u"< Back"};
    c[n++] = {ad::kNext[0], ControlKind::Button, 506, 174, 70, 24, u"Next >"};
    // Step 3.
    c[n++] = {1363, ControlKind::Text, 290, 206, 280, 16, u"3. The first column"};
    c[n++] = {6040, ControlKind::Text, kLeftColumn, 226, 150, 16, u"Top row"};
    c[n++] = {6036, ControlKind::Text, kRightColumn, 226, 140, 16, u"Lower rows"};
    c[n++] = {1366, ControlKind::Picture, 570, 206, 20, 20, u""};
    c[n++] = {ad::kBack[1], ControlKind::Button, 430, 276, 70, 24, u"< Back"};
    c[n++] = {ad::kNext[1], ControlKind::Button, 506, 276, 70, 24, u"Next >"};
    // Step 4.
    c[n++] = {1364, ControlKind::Text, 290, 308, 280, 16, u"4. The other columns and rows"};
    c[n++] = {1358, ControlKind::Text, kLeftColumn, 328, 150, 16, u"Columns"};
    c[n++] = {1359, ControlKind::Text, kRightColumn, 328, 140, 16, u"Rows"};
    c[n++] = {1248, ControlKind::Picture, 570, 308, 20, 20, u""};
    c[n++] = {1251, ControlKind::Picture, 570, 330, 20, 20, u""};
    c[n++] = {1365, ControlKind::Text, 290, 404, 200, 16, u"5. Click Set to store them."};
    c[n++] = {ad::kBack[2], ControlKind::Button, 430, 422, 70, 24, u"< Back"};
    c[n++] = {ad::kSet, ControlKind::Button, 506, 422, 70, 24, u"Set"};
    for (std::size_t i = 0; i < std::size(ad::kEntries); ++i) {
        // One index picks the control numbers, the place and the name, so the three tables have to
        // keep the same order and length.
        const auto& e = ad::kEntries[i];
        const auto& at = kEntryPlaces[i];
        c[n++] = {e.radio, ControlKind::Radio, at.x, at.y, 60, 18, kEntryNames[i], i == 0};
        // The edit box starts 64 to the right of the radio and is 44 wide, so the up-down at 108
        // touches it. Both sit 2 higher to line their text up with the radio's.
        c[n++] = {e.edit, ControlKind::Edit, at.x + 64, at.y - 2, 44, 22, u""};
        c[n++] = {e.upDown, ControlKind::UpDown, at.x + 108, at.y - 2, 16, 22, u""};
    }
    c[n++] = {ad::kDetail, ControlKind::Button, 10, 456, 120, 24, u"Detail..."};
    c[n++] = {ad::kDetailCaption, ControlKind::Text, 136, 460, 150, 16, u"Detail alignment"};
    c[n++] = {ad::kHelpInfo, ControlKind::Button, 300, 456, 90, 24, u"Help"};
    c[n++] = {ad::kClose, ControlKind::Button, 500, 456, 80, 24, u"Close"};
    c[n++] = {ad::kHelpPage, ControlKind::Button, 396, 456, 98, 24, u"How to align"};
    // Comes last because it moves the controls already in the array; one added later would keep
    // its unshifted top and overlap.
    AddClassPictures(c.data(), n, ad::kClassPictures);
    return c;
}
constexpr auto kAlignControls = MakeAlignControls();
// The height grows by the same amount as the controls have moved down.
constexpr port::DialogTemplate kAlignTemplate{ad::kTemplate, 600, 490 + kClassPictureShift, kAlignControls.data(),
                                              kAlignControls.size()};
// The placements are derived from the template's own controls, so a position changed there reaches
// the scaled layout as well.
constexpr auto kAlignPlacements = PlacementsOf(kAlignControls);
constexpr DialogLayout kAlignLayout{600, 490 + kClassPictureShift, kAlignPlacements.data(),
                                    RowsInUse(kAlignPlacements)};

// Pairs each control with its help text. The size is counted out: 6 single controls, a radio and
// an edit for each entry, the back and next buttons, and 3 more at the end. An added line has to
// be counted in.
constexpr auto MakeAlignHelp() {
    std::array<ControlText, 6 + 2 * std::size(ad::kEntries) + std::size(ad::kBack) + std::size(ad::kNext) + 3> t{};
    std::size_t n = 0;
    t[n++] = {ad::kPrint, 5485};
    t[n++] = {ad::kSlider, 5486};
    t[n++] = {ad::kPicture, 5486};
    t[n++] = {ad::kSet, 5490};
    t[n++] = {ad::kDetail, 5491};
    t[n++] = {ad::kDetailCaption, 5491};
    for (const auto& e : ad::kEntries) {
        t[n++] = {e.radio, 5487};
        t[n++] = {e.edit, 5487};
    }
    for (auto id : ad::kBack) t[n++] = {id, 5488};
    for (auto id : ad::kNext) t[n++] = {id, 5489};
    t[n++] = {ad::kHelpInfo, 5475};
    t[n++] = {ad::kHelpPage, 5492};
    t[n++] = {ad::kClose, 5480};
    return t;
}
constexpr auto kAlignHelpTexts = MakeAlignHelp();

// The marks of the current entry on the pattern picture, wide then narrow.
struct Mark {
    // The entry is named by its radio button. The rectangles are in the picture's own pixels, one
    // for the wide and one for the narrow pattern.
    port::ControlId entry;
    port::Rect wide, narrow;
};
// Entries 1129 and 1136 are not listed here: they mark edges of the outer boxes, which Mark takes
// from kBoxes.
constexpr Mark kMarks[] = {
    {1130, {32, 16, 65, 124}, {21, 19, 45, 124}},     {1131, {115, 16, 148, 124}, {54, 19, 73, 124}},
    {1133, {198, 16, 231, 124}, {85, 19, 105, 124}},  {1137, {36, 150, 231, 176}, {15, 149, 127, 170}},
    {1138, {36, 186, 231, 212}, {15, 188, 127, 212}}, {1139, {36, 225, 231, 251}, {15, 226, 127, 251}},
};
// The first index is the pattern, wide then narrow; the second is the upper or the lower box.
constexpr port::Rect kBoxes[2][2] = {{{8, 6, 255, 129}, {8, 139, 255, 263}}, {{4, 6, 138, 129}, {4, 139, 138, 263}}};
constexpr port::Colour kMarkPrinted{255, 0, 0}, kMarkBefore{20, 20, 20};

// The first entry of each step that has entries, used to check one radio per step on opening.
constexpr port::ControlId kFirstRadios[] = {1129, 1130, 1131};

// The main alignment in four steps: print, then three steps that each take some of the eight
// readings. printed_ holds from a successful Print until Set succeeds or the user goes back to
// step 1; it decides whether typed text counts and which pattern picture is drawn. current_ is the
// entry being edited and is empty in step 1.
class HeadAlignmentDialog : public port::DialogController {
public:
    explicit HeadAlignmentDialog(PropertySheetContext& ctx) : ctx_(ctx) {}

    void Initialise(port::Dialog& dialog) override {
        // Set before anything else, since ResetSlider and EnterStep below work through this
        // pointer.
        dialog_ = &dialog;
        std::int32_t status = 0;
        ApplyDialogLayout(CurrentScreenDpi(), &dialog, &kAlignLayout, &status);
        dialog.SetText(port::kWindow, LoadText(ctx_.model, kTitle));
        dialog.SetText(ad::kInstruction, LoadText(ctx_.model, kInstruction));
        record_ = StartRecord(ctx_);
        narrow_ = NarrowPattern(ctx_.working.currentPaper);
        // Must come before ShowClass, which shows the class it reads back from the store.
        StoreClass(ctx_, RegistrationPaperClass(ctx_.working));
        ShowClass(dialog, ctx_, ad::kClassCaptions, ad::kClassPictures, kClassTexts);
        // The first entry of each step checked, every reading 0.
        for (const auto& e : ad::kEntries) {
            dialog.SetEditFilter(e.edit, port::EditFilter::Integer);
            dialog.SetPosition(e.upDown, 0);
            // If setting the text is reported as an edit, Edited ignores it, because printed_ is
            // still false here.
            dialog.SetText(e.edit, Number(0));
        }
        for (port::ControlId radio : kFirstRadios) dialog.SetChecked(radio, true);
        // The detail alignment is offered only once a Set has succeeded in this dialog.
        dialog.Enable(ad::kDetail, false);
        dialog.Enable(ad::kDetailCaption, false);
        ResetSlider();
        // Comes last, as it disables whatever does not belong to step 1.
        EnterStep(1);
    }

    void ContextHelp(port::ControlId id) override {
        // Help may be asked for before Initialise has supplied the dialog; the request is then
        // dropped.
        if (dialog_) ShowControlHelp(*dialog_, id, kAlignHelpTexts);
    }
    void ContextMenu(port::ControlId id, port::Point at) override {
        if (dialog_) ShowControlMenu(*dialog_, id, at, kAlignHelpTexts);
    }

    void Command(port::ControlId id, port::Notification what) override {
        // Messages from edit boxes are dealt with first and end here, so the click handling below
        // never sees them.
        if (const auto entry = EntryOf(id, &ad::Entry::edit)) {
            if (what == port::Notification::EditChanged) Edited(*entry);
            // While the user types, Edited lets an empty box or a lone minus sign stand. On
            // leaving, the text is put through IntegerOnLeave so that the box shows a number.
            if (what == port::Notification::FocusLost) dialog_->SetText(id, IntegerOnLeave(dialog_->Text(id)));
            return;
        }
        if (what != port::Notification::Clicked) return;
        if (const auto entry = EntryOf(id, &ad::Entry::radio)) {
            MakeCurrent(*entry);
            return;
        }
        for (std::size_t i = 0; i < std::size(ad::kBack); ++i) {
            if (id == ad::kBack[i]) {
                // Going back to step 1 gives up the print: the picture returns to the unprinted
                // pattern, and new readings need a new Print.
                if (i == 0) printed_ = false;
                // Button i belongs to step i + 2 and leads to step i + 1: kBack[2] in step 4 goes
                // to step 3. Entering a step sets its readings to their start values again.
                EnterStep(static_cast<int>(i) + 1);
                // Step 1's first control that takes the focus: the back
                // button that had it is disabled now.
                if (i == 0) dialog_->SetFocus(ad::kPrint);
                return;
            }
        }
        for (std::size_t i = 0; i < std::size(ad::kNext); ++i) {
            // Button i belongs to step i + 2 and leads to i + 3, so kNext[0] in step 2 goes to
            // step 3.
            if (id == ad::kNext[i]) EnterStep(static_cast<int>(i) + 3);
        }
        switch (id) {
        case ad::kPrint: Print(); break;
        case ad::kSet: Set(); break;
        // Only ends this dialog; RunHeadAlignmentDialog recognises the code and opens the detail
        // dialog.
        case ad::kDetail: port::EndModalDialog(*dialog_, kDetailRequested); break;
        case ad::kClose:
        case port::kCommandCancel:
            // Any answer other than No closes the dialog. Cancelling the window takes the same
            // path as the Close button.
            if (ShowDriverMessage(dialog_, kAskClose) != port::kChoseNo) {
                port::EndModalDialog(*dialog_, port::kCommandCancel);
            }
            break;
        case ad::kHelpInfo: OpenHelpTopic(dialog_, kHelpInfo); break;
        case ad::kHelpPage: OpenHelpTopic(dialog_, kHelpPage); break;
        default: break;
        }
    }

    void Spin(port::ControlId id, std::int32_t) override {
        // The up-down already holds the new position; Put copies it to the reading, the edit box
        // and the slider.
        if (const auto entry = EntryOf(id, &ad::Entry::upDown)) Put(*entry, dialog_->Position(id));
    }

    // Normal range only: the slider drives the current reading.
    void Scroll(port::ControlId id, std::int32_t position) override {
        if (id != ad::kSlider || extended_ || !current_) return;
        // The slider runs against the reading: position 0 is 32, 32 is 0 and 64 is -32. If the
        // entry's range is narrower, Put clamps the value and moves the slider back to it.
        Put(*current_, kSliderSpan / 2 - position);
    }

    void Draw(port::ControlId id, port::Canvas& canvas) override {
        // Class pictures are finished by the helper; of the other controls only the pattern
        // picture is drawn here.
        if (DrawClassPicture(id, canvas, ctx_, ad::kClassPictures) || id != ad::kPicture) return;
        const rd::PatternPictures pictures = narrow_ ? rd::kBitmapAlignmentNarrow : rd::kBitmapAlignmentWide;
        DrawPicture(canvas, ctx_, printed_ ? pictures.after : pictures.before, [&](port::Canvas& on) { Mark(on); });
    }

private:
    // The part of the pattern that belongs to the current entry, while the
    // print button is disabled: red once printed, dark grey before.
    void Mark(port::Canvas& on) {
        // EnterStep enables the print button in step 1 and disables it in the others, so marks
        // appear in steps 2 to 4.
        if (dialog_->IsEnabled(ad::kPrint) || !current_) return;
        const std::size_t kind = narrow_ ? 1 : 0;
        const port::Colour colour = printed_ ? kMarkPrinted : kMarkBefore;
        const port::ControlId entry = ad::kEntries[*current_].radio;
        const port::Pen pen{colour, 1};
        const auto frame = [&](const port::Rect& r) {
            on.Line({r.left, r.top}, {r.right, r.top}, pen);
            on.Line({r.left, r.bottom}, {r.right, r.bottom}, pen);
            on.Line({r.left, r.top}, {r.left, r.bottom}, pen);
            on.Line({r.right, r.top}, {r.right, r.bottom}, pen);
        };
        for (const auto& m : kMarks) {
            if (m.entry == entry) frame(narrow_ ? m.narrow : m.wide);
        }
        // These two entries read the outer boxes: 1129 marks the top and bottom edges of both
        // boxes, 1136 their left and right edges.
        if (entry == 1129 || entry == 1136) {
            for (const auto& b : kBoxes[kind]) {
                if (entry == 1129) {
                    on.Line({b.left, b.top}, {b.right, b.top}, pen);
                    on.Line({b.left, b.bottom}, {b.right, b.bottom}, pen);
                } else {
                    on.Line({b.left, b.top}, {b.left, b.bottom}, pen);
                    on.Line({b.right, b.top}, {b.right, b.bottom}, pen);
                }
            }
        }
    }

    // Finds the entry that owns a control. The member pointer says which of its controls to
    // compare, so one search serves radios, edits and up-downs; no match gives nullopt.
    static std::optional<std::size_t> EntryOf(port::ControlId id, port::ControlId ad::Entry::*member) {
        for (std::size_t i = 0; i < std::size(ad::kEntries); ++i) {
            if (ad::kEntries[i].*member == id) return i;
        }
        return std::nullopt;
    }

    void ResetSlider() {
        const std::int32_t span = extended_ ? kExtendedSliderSpan : kSliderSpan;
        dialog_->SetRange(ad::kSlider, 0, span);
        // The middle stands for reading 0: position 32 of 64, or 127 of 254. The slider stays
        // disabled until a later step is entered.
        dialog_->SetPosition(ad::kSlider, span / 2);
        dialog_->ClearTrackSelection(ad::kSlider);
        dialog_->Enable(ad::kSlider, false);
    }

    // Switches to step 1, 2, 3 or 4; the number indexes the lists, so no other value may be
    // passed. Everything is disabled first and then the step's own controls are enabled.
    void EnterStep(int step) {
        step_ = step;
        const std::span<const port::ControlId> steps[] = {kStep1, kStep2, kStep3, kStep4};
        for (const auto& list : steps) {
            for (port::ControlId id : list) dialog_->Enable(id, false);
        }
        for (const auto& e : ad::kEntries) {
            for (port::ControlId id : {e.radio, e.edit, e.upDown}) dialog_->Enable(id, false);
        }
        for (port::ControlId id : steps[step - 1]) dialog_->Enable(id, true);
        // Cleared before the loop below, so that its Put calls leave the slider alone and the
        // first entry found becomes the current one.
        current_.reset();
        if (step == 1) {
            ResetSlider();
            // Takes the marks off the picture, and shows the unprinted pattern again after Set or
            // Back.
            dialog_->Redraw(ad::kPicture);
            return;
        }
        for (std::size_t i = 0; i < std::size(ad::kEntries); ++i) {
            const auto& e = ad::kEntries[i];
            if (e.step != step) continue;
            // The range can depend on readings already taken, so earlier steps, and earlier
            // entries of this step, must have their values in place.
            ranges_[i] = ReadingRangeOf(i, record_, readings_, narrow_, extended_);
            dialog_->SetRange(e.upDown, ranges_[i].low, ranges_[i].high);
            // Starts at 0, or at the nearest end when 0 is outside: a range of 3 to 10 starts at
            // 3.
            Put(i, StartReading(ranges_[i]));
            dialog_->Enable(e.radio, true);
            // current_ is still empty for the first entry of the step and set for the later ones,
            // so exactly one radio is checked.
            dialog_->SetChecked(e.radio, !current_);
            if (!current_) current_ = i;
        }
        for (const auto& e : ad::kEntries) dialog_->SetTextLimit(e.edit, narrow_ ? kNarrowEditChars : kEditChars);
        dialog_->Enable(ad::kSlider, true);
        // Relies on each of the steps 2 to 4 having at least one entry.
        MakeCurrent(*current_);
        // The box can take the focus only now that MakeCurrent has enabled it.
        FocusWithText(*dialog_, ad::kEntries[*current_].edit);
    }

    // Only the current entry's edit and up-down can be changed; the other
    // entries of the step keep showing their readings, read-only. The
    // slider marks the current entry's range (it runs the other way).
    void MakeCurrent(std::size_t entry) {
        current_ = entry;
        for (std::size_t i = 0; i < std::size(ad::kEntries); ++i) {
            const auto& e = ad::kEntries[i];
            // Entries of other steps stay disabled, as EnterStep left them.
            if (e.step != step_) continue;
            dialog_->SetChecked(e.radio, i == entry);
            dialog_->Enable(e.edit, true);
            dialog_->SetReadOnly(e.edit, i != entry);
            dialog_->Enable(e.upDown, i == entry);
        }
        const std::int32_t middle = (extended_ ? kExtendedSliderSpan : kSliderSpan) / 2;
        // Since the slider runs the other way, the high end gives the start of the marked stretch.
        // In the normal range, readings from -10 to 20 mark positions 12 to 42.
        dialog_->SetTrackSelection(ad::kSlider, middle - ranges_[entry].high, middle - ranges_[entry].low);
        // In the extended range the slider does not follow the reading, just as Scroll does not
        // drive it then.
        if (!extended_) dialog_->SetPosition(ad::kSlider, kSliderSpan / 2 - Reading(entry));
        dialog_->Redraw(ad::kPicture);
    }

    // Maps the entry index to its place in the two groups: 0 to 3 are a[0] to a[3], and 5, shown
    // as B2, is b[1]. It returns a reference, so callers can also store through it.
    std::int32_t& Reading(std::size_t entry) { return entry < 4 ? readings_.a[entry] : readings_.b[entry - 4]; }

    // A reading put into the entry's range, its up-down, edit and slider.
    void Put(std::size_t entry, std::int32_t value) {
        value = std::clamp(value, ranges_[entry].low, ranges_[entry].high);
        // Stored before the controls are updated. If setting the text then comes back as an edit,
        // Edited finds the same number and has nothing to replace.
        Reading(entry) = value;
        dialog_->SetPosition(ad::kEntries[entry].upDown, value);
        dialog_->SetText(ad::kEntries[entry].edit, Number(value));
        // The slider belongs to the current entry; filling another entry of the step must not move
        // it.
        if (!extended_ && current_ == entry) dialog_->SetPosition(ad::kSlider, kSliderSpan / 2 - value);
    }

    // Takes over what is typed, character by character. Unlike Put it leaves the text alone when
    // it already reads as the accepted number, so the caret is not disturbed while typing.
    void Edited(std::size_t entry) {
        if (!printed_) return;
        const std::u16string text = dialog_->Text(ad::kEntries[entry].edit);
        // Nothing yet, or just the sign: the previous reading is kept until a digit follows.
        if (text.empty() || text == u"-") return;
        const std::int32_t value = std::clamp(ReadInteger(text), ranges_[entry].low, ranges_[entry].high);
        Reading(entry) = value;
        // Replaces the text when it was out of range or not in plain form: in a range of -32 to
        // 32, 99 becomes 32.
        if (Number(value) != text) ReplaceTyped(*dialog_, ad::kEntries[entry].edit, Number(value));
        dialog_->SetPosition(ad::kEntries[entry].upDown, value);
        if (!extended_ && current_ == entry) dialog_->SetPosition(ad::kSlider, kSliderSpan / 2 - value);
    }

    void Print() {
        // If the pattern was not printed, the dialog stays in step 1 with its old record.
        if (PrintAlignmentPattern(dialog_, ctx_) != Outcome::Done) return;
        RegistrationRecord record{};
        // The fresh record is taken only when the analysis reports success. Otherwise the record
        // read on opening goes on serving for the ranges.
        if (AnalyzeRegistration(ctx_, record) > 0) record_ = record;
        // Must be known before ResetSlider and EnterStep, which choose the slider's span and the
        // ranges by it.
        extended_ = ExtendedRange(record_);
        printed_ = true;
        // Readings from an earlier print are dropped first, because step 2 works its ranges out
        // from them.
        readings_ = {};
        ShowClass(*dialog_, ctx_, ad::kClassCaptions, ad::kClassPictures, kClassTexts);
        // EnterStep resets the slider only for step 1, so a span changed by the new record has to
        // be set here.
        ResetSlider();
        EnterStep(2);
    }

    void Set() {
        bool sendFailed = false;
        const Outcome outcome = SetAlignment(dialog_, ctx_, readings_, extended_, &sendFailed);
        if (outcome == Outcome::Done) {
            printed_ = false;
            // Step 1 disables the Set button that was just clicked, so the focus is moved on to
            // Close.
            EnterStep(1);
            dialog_->SetFocus(ad::kClose);
            // Lengths are in tenths of a millimetre: a paper of 126.9 mm is not offered the detail
            // alignment, one of 127.0 mm is.
            const bool detail = ctx_.working.dmPaperLength > kDetailButtonLength;
            dialog_->Enable(ad::kDetail, detail);
            dialog_->Enable(ad::kDetailCaption, detail);
        } else if (sendFailed) {
            // A failed transmission closes the dialog without the usual question. Any other
            // outcome leaves step 4 open with its readings, so Set can be tried again.
            port::EndModalDialog(*dialog_, port::kCommandCancel);
        }
    }

    PropertySheetContext& ctx_;
    port::Dialog* dialog_ = nullptr;
    // The record read on opening, replaced after a print whose analysis succeeded. The ranges are
    // worked out from it.
    RegistrationRecord record_{};
    Readings readings_;
    // Indexed like ad::kEntries. An entry's range is valid once its step has been entered.
    std::array<ReadingRange, 8> ranges_{};
    std::optional<std::size_t> current_;
    int step_ = 1;
    // narrow_ is fixed on opening from the paper; extended_ is decided anew by each print.
    bool narrow_ = false, extended_ = false, printed_ = false;
};

// --- Dialog 5111 ------------------------------------------------------------

constexpr port::ControlId kDetailStep1[] = {6513, dd::kPrint};
constexpr port::ControlId kDetailStep2[] = {6515, 1366, dd::kBack[0], dd::kNext};
constexpr port::ControlId kDetailStep3[] = {6516, 6517, 1248, 1251, dd::kBack[1], dd::kSet};

// Built like the main template and exactly full too: 18 fixed controls, 3 rows of 7, 3 along the
// bottom and 3 class pictures make 45.
constexpr auto MakeDetailControls() {
    std::array<port::ControlTemplate, 45> c{};
    std::size_t n = 0;
    c[n++] = {dd::kInstruction, ControlKind::Text, 10, 10, 580, 30, u""};
    for (std::size_t i = 0; i < 3; ++i) {
        c[n++] = {dd::kClassCaptions[i], ControlKind::Text, 10 + 150 * static_cast<std::int32_t>(i), 40, 140, 28, u""};
    }
    c[n++] = {6513, ControlKind::Text, 290, 72, 200, 16, u"1. Print the pattern."};
    c[n++] = {dd::kPrint, ControlKind::Button, 500, 68, 80, 24, u"Print"};
    c[n++] = {dd::kPicture, ControlKind::Picture, 10, 70, 264, 270, u""};
    c[n++] = {dd::kSlider, ControlKind::TrackBar, 10, 346, 264, 30, u""};
    c[n++] = {6515, ControlKind::Text, 290, 104, 280, 16, u"2. The first row"};
    c[n++] = {1366, ControlKind::Picture, 570, 104, 20, 20, u""};
    c[n++] = {dd::kBack[0], ControlKind::Button, 430, 158, 70, 24, u"< Back"};
    c[n++] = {dd::kNext, ControlKind::Button, 506, 158, 70, 24, u"Next >"};
    c[n++] = {6516, ControlKind::Text, 290, 196, 280, 16, u"3. The second and third rows"};
    c[n++] = {6517, ControlKind::Text, 290, 216, 280, 16, u"4. Click Set to store them."};
    c[n++] = {1248, ControlKind::Picture, 570, 196, 20, 20, u""};
    c[n++] = {1251, ControlKind::Picture, 570, 218, 20, 20, u""};
    c[n++] = {dd::kBack[1], ControlKind::Button, 430, 300, 70, 24, u"< Back"};
    c[n++] = {dd::kSet, ControlKind::Button, 506, 300, 70, 24, u"Set"};
    // Indexed like dd::kRows: row 1 stands in the block of step 2, rows 2 and 3 together in that
    // of step 3.
    constexpr std::int32_t rowTops[] = {128, 240, 268};
    constexpr const char16_t* rowNames[] = {u"Row 1", u"Row 2", u"Row 3"};
    for (std::size_t r = 0; r < std::size(dd::kRows); ++r) {
        const auto& row = dd::kRows[r];
        c[n++] = {row.radio, ControlKind::Radio, 290, rowTops[r], 64, 18, rowNames[r], r == 0};
        for (std::size_t k = 0; k < 3; ++k) {
            // The three readings of a row start at 358, 434 and 510, each an edit box of 50 with
            // its up-down right beside it.
            const std::int32_t x = 358 + 76 * static_cast<std::int32_t>(k);
            c[n++] = {row.edits[k], ControlKind::Edit, x, rowTops[r] - 2, 50, 22, u""};
            c[n++] = {row.upDowns[k], ControlKind::UpDown, x + 50, rowTops[r] - 2, 16, 22, u""};
        }
    }
    c[n++] = {dd::kHelpInfo, ControlKind::Button, 300, 390, 90, 24, u"Help"};
    c[n++] = {dd::kHelpPage, ControlKind::Button, 396, 390, 98, 24, u"How to align"};
    c[n++] = {dd::kClose, ControlKind::Button, 500, 390, 80, 24, u"Close"};
    AddClassPictures(c.data(), n, dd::kClassPictures);
    return c;
}
constexpr auto kDetailControls = MakeDetailControls();
constexpr port::DialogTemplate kDetailTemplate{dd::kTemplate, 600, 424 + kClassPictureShift, kDetailControls.data(),
                                               kDetailControls.size()};

// The detail marks: x 30 to 245, the rows of each reading.
struct DetailMark {
    port::ControlId edit;
    std::int32_t top, bottom;
};
// One band for each of the nine edit boxes. All bands share the same left and right edge, so only
// top and bottom are kept.
constexpr DetailMark kDetailMarks[] = {{6551, 29, 42},   {6556, 43, 56},   {6561, 58, 71},
                                       {6553, 117, 130}, {6558, 131, 144}, {6563, 146, 159},
                                       {6565, 209, 222}, {6567, 223, 236}, {6569, 238, 251}};
constexpr std::int32_t kDetailMarkLeft = 30, kDetailMarkRight = 245;

constexpr auto kDetailPlacements = PlacementsOf(kDetailControls);
constexpr DialogLayout kDetailLayout{600, 424 + kClassPictureShift, kDetailPlacements.data(),
                                     RowsInUse(kDetailPlacements)};

constexpr auto MakeDetailHelp() {
    // Counts a radio and three edits for each row, the back buttons, and seven single controls. A
    // line added below has to be counted in here.
    std::array<ControlText, 4 * std::size(dd::kRows) + std::size(dd::kBack) + 7> t{};
    std::size_t n = 0;
    t[n++] = {dd::kPrint, 5485};
    t[n++] = {dd::kSlider, 5486};
    t[n++] = {dd::kPicture, 5486};
    t[n++] = {dd::kSet, 5490};
    for (const auto& row : dd::kRows) {
        t[n++] = {row.radio, 5487};
        for (auto edit : row.edits) t[n++] = {edit, 5487};
    }
    for (auto id : dd::kBack) t[n++] = {id, 5488};
    t[n++] = {dd::kNext, 5489};
    t[n++] = {dd::kHelpInfo, 5475};
    t[n++] = {dd::kHelpPage, 5492};
    return t;
}
constexpr auto kDetailHelpTexts = MakeDetailHelp();

// The detail alignment in three steps: print, then the first row, then the second and third. Each
// row is read in three places, and what Set hands over is the mean of each row. The current
// reading is therefore a pair, the row in current_ and the place in currentEdit_. printed_ works
// as in HeadAlignmentDialog.
class DetailAlignmentDialog : public port::DialogController {
public:
    explicit DetailAlignmentDialog(PropertySheetContext& ctx) : ctx_(ctx) {}

    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        std::int32_t status = 0;
        ApplyDialogLayout(CurrentScreenDpi(), &dialog, &kDetailLayout, &status);
        dialog.SetText(port::kWindow, LoadText(ctx_.model, kDetailTitle));
        dialog.SetText(dd::kInstruction, LoadText(ctx_.model, kDetailInstruction));
        record_ = StartRecord(ctx_);
        narrow_ = PrintableWidth(ctx_.working.currentPaper) < alignment::kNarrowWidth;
        // Stored before ShowClass reads it back.
        StoreClass(ctx_, RegistrationPaperClass(ctx_.working));
        ShowClass(dialog, ctx_, dd::kClassCaptions, dd::kClassPictures, kDetailClassTexts);
        for (const auto& row : dd::kRows) {
            for (port::ControlId edit : row.edits) dialog.SetEditFilter(edit, port::EditFilter::Integer);
        }
        ResetSlider();
        EnterStep(1);
    }

    void ContextHelp(port::ControlId id) override {
        if (dialog_) ShowControlHelp(*dialog_, id, kDetailHelpTexts);
    }
    void ContextMenu(port::ControlId id, port::Point at) override {
        if (dialog_) ShowControlMenu(*dialog_, id, at, kDetailHelpTexts);
    }

    void Command(port::ControlId id, port::Notification what) override {
        if (const auto at = EditOf(id)) {
            if (what == port::Notification::EditChanged) Edited(at->first, at->second);
            // The edit boxes also report gaining the focus, since moving between the three boxes
            // of a row changes which reading the slider and the mark belong to.
            if (what == port::Notification::FocusGained) Focused(at->first, at->second);
            if (what == port::Notification::FocusLost) dialog_->SetText(id, IntegerOnLeave(dialog_->Text(id)));
            return;
        }
        if (what != port::Notification::Clicked) return;
        for (std::size_t r = 0; r < std::size(dd::kRows); ++r) {
            if (id == dd::kRows[r].radio) MakeCurrent(r);
        }
        switch (id) {
        case dd::kPrint: Print(); break;
        case dd::kNext: EnterStep(3); break;
        case dd::kSet: Set(); break;
        case dd::kHelpInfo: OpenHelpTopic(dialog_, kDetailHelpInfo); break;
        case dd::kHelpPage: OpenHelpTopic(dialog_, kDetailHelpPage); break;
        case dd::kClose:
            if (ShowDriverMessage(dialog_, kAskCloseDetail) != port::kChoseNo) {
                port::EndModalDialog(*dialog_, port::kCommandCancel);
            }
            break;
        default:
            if (id == dd::kBack[0]) {
                // The print counts as given up, so typed text is ignored until the pattern has
                // been printed again.
                printed_ = false;
                EnterStep(1);
                dialog_->SetFocus(dd::kPrint); // the back button is disabled now
            } else if (id == dd::kBack[1]) {
                EnterStep(2);
            }
            break;
        }
    }

    void Spin(port::ControlId id, std::int32_t) override {
        for (std::size_t r = 0; r < std::size(dd::kRows); ++r) {
            for (std::size_t k = 0; k < 3; ++k) {
                // An up-down belongs to one row and one place; that pair is all Put needs to
                // update the reading.
                if (dd::kRows[r].upDowns[k] == id) Put(r, k, dialog_->Position(id));
            }
        }
    }

    // The slider drives the reading whose edit box has the focus.
    void Scroll(port::ControlId id, std::int32_t position) override {
        if (id != dd::kSlider || extended_ || !current_) return;
        // Position 0 is 8, the middle is 0 and position 16 is -8; Put then limits the value to the
        // row's range.
        Put(*current_, currentEdit_, kDetailSliderSpan / 2 - position);
    }

    void Draw(port::ControlId id, port::Canvas& canvas) override {
        if (DrawClassPicture(id, canvas, ctx_, dd::kClassPictures) || id != dd::kPicture) return;
        const rd::PatternPictures pictures = narrow_ ? rd::kBitmapDetailNarrow : rd::kBitmapDetailWide;
        DrawPicture(canvas, ctx_, printed_ ? pictures.after : pictures.before, [&](port::Canvas& on) {
            // The current reading's row, while the print button is disabled.
            if (dialog_->IsEnabled(dd::kPrint) || !current_) return;
            // The mark is found through the edit box of the current reading, so it moves with the
            // focus as well as with the row.
            const port::ControlId edit = dd::kRows[*current_].edits[currentEdit_];
            const port::Pen pen{printed_ ? kMarkPrinted : kMarkBefore, 1};
            for (const DetailMark& m : kDetailMarks) {
                if (m.edit != edit) continue;
                on.Line({kDetailMarkLeft, m.top}, {kDetailMarkRight, m.top}, pen);
                on.Line({kDetailMarkLeft, m.bottom}, {kDetailMarkRight, m.bottom}, pen);
                on.Line({kDetailMarkLeft, m.top}, {kDetailMarkLeft, m.bottom}, pen);
                on.Line({kDetailMarkRight, m.top}, {kDetailMarkRight, m.bottom}, pen);
            }
        });
    }

private:
    // Gives the row and the place of an edit box, or nullopt for any other control, which Command
    // then treats as a possible click.
    std::optional<std::pair<std::size_t, std::size_t>> EditOf(port::ControlId id) const {
        for (std::size_t r = 0; r < std::size(dd::kRows); ++r) {
            for (std::size_t k = 0; k < 3; ++k) {
                if (dd::kRows[r].edits[k] == id) return std::make_pair(r, k);
            }
        }
        return std::nullopt;
    }

    void ResetSlider() {
        const std::int32_t span = extended_ ? kExtendedSliderSpan : kDetailSliderSpan;
        dialog_->SetRange(dd::kSlider, 0, span);
        // The middle again stands for reading 0: 8 of 16, or 127 of 254.
        dialog_->SetPosition(dd::kSlider, span / 2);
        dialog_->ClearTrackSelection(dd::kSlider);
        dialog_->Enable(dd::kSlider, false);
    }

    // Reduces a row's three readings to one value. The first row's mean also goes into the ranges
    // worked out on entering a step.
    std::int32_t Mean(std::size_t row) const {
        const auto& v = values_[row];
        return MeanOfThree(v[0], v[1], v[2]);
    }

    void EnterStep(int step) {
        step_ = step;
        for (const auto& list :
             {std::span<const port::ControlId>(kDetailStep1), std::span<const port::ControlId>(kDetailStep2),
              std::span<const port::ControlId>(kDetailStep3)}) {
            // The step's own list is recognised by the address of its array, so a single pass both
            // enables it and disables the other two.
            for (port::ControlId id : list) dialog_->Enable(id, list.data() == PartOf(step).data());
        }
        for (const auto& row : dd::kRows) {
            dialog_->Enable(row.radio, row.step == step);
            for (std::size_t k = 0; k < 3; ++k) {
                // All edits are switched off here, whatever their row; MakeCurrent enables those
                // of the step again.
                dialog_->Enable(row.edits[k], false);
                dialog_->Enable(row.upDowns[k], false);
            }
        }
        // Empty while the rows are filled, so that Put does not move the slider before the current
        // row is chosen.
        current_.reset();
        if (step == 1) {
            ResetSlider();
            return;
        }
        for (std::size_t r = 0; r < std::size(dd::kRows); ++r) {
            if (dd::kRows[r].step != step) continue;
            // On entering step 3, Mean(0) is the first row as the user has just read it, which is
            // why that row has a step of its own.
            ranges_[r] = DetailRangeOf(r, record_, Mean(0), narrow_, extended_);
            for (std::size_t k = 0; k < 3; ++k) {
                dialog_->SetRange(dd::kRows[r].upDowns[k], ranges_[r].low, ranges_[r].high);
                Put(r, k, StartReading(ranges_[r]));
            }
            // The first row of the step becomes current: row 1 in step 2, row 2 in step 3.
            if (!current_) current_ = r;
        }
        for (const auto& row : dd::kRows) {
            for (port::ControlId edit : row.edits) {
                dialog_->SetTextLimit(edit, extended_ ? kExtendedDetailEditChars : kDetailEditChars);
            }
        }
        dialog_->Enable(dd::kSlider, true);
        MakeCurrent(*current_);
        // Giving the box the focus also leads to Focused, which puts the slider on that reading.
        FocusWithText(*dialog_, dd::kRows[*current_].edits[0]);
    }

    // Gives the list of fixed controls for a step; any number other than 1 and 2 gets the list of
    // step 3.
    static std::span<const port::ControlId> PartOf(int step) {
        if (step == 1) return kDetailStep1;
        return step == 2 ? std::span<const port::ControlId>(kDetailStep2)
                         : std::span<const port::ControlId>(kDetailStep3);
    }

    void MakeCurrent(std::size_t row) {
        current_ = row;
        // A newly chosen row starts at its first reading.
        currentEdit_ = 0;
        dialog_->Redraw(dd::kPicture);
        for (std::size_t r = 0; r < std::size(dd::kRows); ++r) {
            if (dd::kRows[r].step != step_) continue;
            dialog_->SetChecked(dd::kRows[r].radio, r == row);
            for (std::size_t k = 0; k < 3; ++k) {
                dialog_->Enable(dd::kRows[r].edits[k], true);
                // The step's other row stays visible and readable but cannot be changed until its
                // radio button is clicked.
                dialog_->SetReadOnly(dd::kRows[r].edits[k], r != row);
                dialog_->Enable(dd::kRows[r].upDowns[k], r == row);
            }
        }
        const std::int32_t middle = (extended_ ? kExtendedSliderSpan : kDetailSliderSpan) / 2;
        // Reversed as in the main dialog: readings from -3 to 5 mark positions 3 to 11 of the 16.
        dialog_->SetTrackSelection(dd::kSlider, middle - ranges_[row].high, middle - ranges_[row].low);
    }

    // Sets one reading from code or from the slider or up-down: clamps it to the row's range,
    // stores it, and then brings the controls into line.
    void Put(std::size_t row, std::size_t k, std::int32_t value) {
        value = std::clamp(value, ranges_[row].low, ranges_[row].high);
        values_[row][k] = value;
        dialog_->SetPosition(dd::kRows[row].upDowns[k], value);
        dialog_->SetText(dd::kRows[row].edits[k], Number(value));
        // Only the reading being edited owns the slider; filling the row's other two places leaves
        // it alone.
        if (!extended_ && current_ == row && k == currentEdit_)
            dialog_->SetPosition(dd::kSlider, kDetailSliderSpan / 2 - value);
    }

    // Focusing a reading's edit box (only the current row's can take it)
    // makes that reading current: the mark on the picture and the slider
    // follow.
    void Focused(std::size_t row, std::size_t k) {
        // The focus on a box of any other row changes nothing.
        if (current_ != row) return;
        currentEdit_ = k;
        // A reading of 3 puts the slider at position 5.
        if (!extended_) dialog_->SetPosition(dd::kSlider, kDetailSliderSpan / 2 - values_[row][k]);
        dialog_->Redraw(dd::kPicture);
    }

    void Edited(std::size_t row, std::size_t k) {
        // Before a print there are no valid ranges to hold a typed number to, so it is ignored.
        if (!printed_) return;
        const auto edit = dd::kRows[row].edits[k];
        const std::u16string text = dialog_->Text(edit);
        if (text.empty() || text == u"-") return;
        const std::int32_t value = std::clamp(ReadInteger(text), ranges_[row].low, ranges_[row].high);
        values_[row][k] = value;
        // Rewrites the box only when the accepted number differs from what was typed, so ordinary
        // typing is not interrupted.
        if (Number(value) != text) ReplaceTyped(*dialog_, edit, Number(value));
        dialog_->SetPosition(dd::kRows[row].upDowns[k], value);
        if (!extended_ && current_ == row && currentEdit_ == k) {
            dialog_->SetPosition(dd::kSlider, kDetailSliderSpan / 2 - value);
        }
    }

    void Print() {
        // Prints the detail pattern instead of the default one; if that does not succeed, nothing
        // in the dialog changes.
        if (PrintAlignmentPattern(dialog_, ctx_, alignment::kChannelDetailPattern) != Outcome::Done) return;
        RegistrationRecord record{};
        if (AnalyzeRegistration(ctx_, record) > 0) record_ = record;
        // Taken from the newest record, and before the slider is reset, because the slider's span
        // depends on it.
        extended_ = DetailExtendedRange(record_);
        printed_ = true;
        // Clears the old readings before step 2 asks for the first row's mean.
        values_ = {};
        ShowClass(*dialog_, ctx_, dd::kClassCaptions, dd::kClassPictures, kDetailClassTexts);
        ResetSlider();
        EnterStep(2);
    }

    void Set() {
        bool sendFailed = false;
        // Hands over one mean per row, not the nine readings. On success the dialog returns to
        // step 1, ready for another print.
        if (SetDetailAlignment(dialog_, ctx_, Mean(0), Mean(1), Mean(2), &sendFailed) == Outcome::Done) {
            printed_ = false;
            EnterStep(1);
            dialog_->SetFocus(dd::kClose);
        } else if (sendFailed) {
            // As in the main dialog, a failed transmission ends it without asking, while other
            // outcomes leave the readings open for another Set.
            port::EndModalDialog(*dialog_, port::kCommandCancel);
        }
    }

    PropertySheetContext& ctx_;
    port::Dialog* dialog_ = nullptr;
    RegistrationRecord record_{};
    // The first index is the row, the second the place within it.
    std::array<std::array<std::int32_t, 3>, 3> values_{};
    std::array<ReadingRange, 3> ranges_{};
    std::optional<std::size_t> current_;
    std::size_t currentEdit_ = 0; // of the current row: the reading the picture marks
    int step_ = 1;
    bool narrow_ = false, extended_ = false, printed_ = false;
};

} // namespace

// The controller lives on the stack for the length of the modal run, so the dialog must not
// outlive this call. The result is the dialog's end code.
std::int32_t RunDetailAlignmentDialog(port::Dialog* owner, PropertySheetContext& ctx) {
    DetailAlignmentDialog controller(ctx);
    return port::RunModalDialog(owner, kDetailTemplate, controller);
}

std::int32_t RunHeadAlignmentDialog(port::Dialog* owner, PropertySheetContext& ctx) {
    std::int32_t end = 0;
    {
        // The inner block destroys the first controller before the detail dialog opens. The second
        // one then reads its own record, and nothing but the context is shared between them.
        HeadAlignmentDialog controller(ctx);
        end = port::RunModalDialog(owner, kAlignTemplate, controller);
    }
    // The request code stays inside this function: the caller gets either the first dialog's end
    // code or the detail dialog's.
    return end == kDetailRequested ? RunDetailAlignmentDialog(owner, ctx) : end;
}

} // namespace ktr
