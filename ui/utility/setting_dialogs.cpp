/*
 * Runs three modal dialogs that change settings held in the printer: the sleep times, the cut
 * positions and the special settings. Their controllers follow one path: Initialise lays out the
 * controls and reads the current values, with fallbacks when the printer gives none; the event
 * methods keep dependent controls in step; OK or Set passes the values to the matching send
 * function. The sleep and cut dialogs close with 1 once sending is done and stay open otherwise,
 * whereas the special settings dialog stays open after Set whatever the outcome. Closing or
 * cancelling gives 2.
 */
#include "ui/utility/setting_dialogs.h"

#include <algorithm>
#include <array>
#include <string>

#include "outside/gs/zrt45gs.h"
#include "platform/dialog_controller.h"
#include "platform/modal_dialog.h"
#include "platform/text.h"
#include "ui/core/numeric_edit.h"
#include "ui/core/page_services.h"
#include "ui/core/printer_settings.h"
#include "ui/core/property_sheet_context.h"
#include "ui/paper/dialog_layout.h"
#include "ui/utility/printer_setting_jobs.h"
#include "ui/utility/status_library.h"

namespace ktr {

namespace {

using port::ControlKind;

std::u16string Number(std::int64_t n) { return FromUtf8(std::to_string(n)); }

// --- Sleep timer -----------------------------------------------------------

namespace sd = sleep_dialog;

// What the check box switches on and off. The box itself is not listed, since it has to stay
// usable to switch the group on again.
constexpr port::ControlId kSecondGroup[] = {1325, 1226, sd::kSecond, sd::kSecondSpin};
// Disabled as a whole when the printer's times cannot be read. The three buttons are not in the
// list, so the dialog can still be closed.
constexpr port::ControlId kSleepControls[] = {
    1120, 1220, 1223, 1325, 1226, 1326, 1327, sd::kFirst, sd::kSecond, sd::kFirstSpin, sd::kSecondSpin, sd::kSecondOn};
constexpr std::uint32_t kSleepTitle = 4705;
constexpr char16_t kSleepHelp[] = u"::/HUS_STD_INFO.html";

// The texts are empty because Initialise fills them from kSleepCaptions; the buttons keep the
// captions given here.
constexpr port::ControlTemplate kSleepTemplateControls[] = {
    {1120, ControlKind::Text, 12, 10, 300, 28, u""},
    {1326, ControlKind::Group, 10, 44, 310, 54, u""},
    {1220, ControlKind::Text, 22, 66, 150, 14, u""},
    {sd::kFirst, ControlKind::Edit, 176, 62, 50, 20, u""},
    {sd::kFirstSpin, ControlKind::UpDown, 226, 62, 16, 20, u""},
    {1223, ControlKind::Text, 250, 66, 60, 14, u""},
    {1327, ControlKind::Group, 10, 104, 310, 74, u""},
    {sd::kSecondOn, ControlKind::CheckBox, 22, 122, 280, 16, u""},
    {1325, ControlKind::Text, 22, 148, 150, 14, u""},
    {sd::kSecond, ControlKind::Edit, 176, 144, 50, 20, u""},
    {sd::kSecondSpin, ControlKind::UpDown, 226, 144, 16, 20, u""},
    {1226, ControlKind::Text, 250, 148, 60, 14, u""},
    {sd::kOk, ControlKind::Button, 60, 190, 80, 24, u"OK"},
    {sd::kCancel, ControlKind::Button, 146, 190, 80, 24, u"Cancel"},
    {sd::kHelp, ControlKind::Button, 232, 190, 80, 24, u"Help"},
};
constexpr port::DialogTemplate kSleepTemplate{sd::kTemplate, 330, 224, kSleepTemplateControls,
                                              std::size(kSleepTemplateControls)};
// Derived from the template, so a moved control is changed in one place. The overall size 330 by
// 224 is written twice, in the template and in the layout, and must agree.
constexpr auto kSleepPlacements = PlacementsOf(kSleepTemplateControls);
constexpr DialogLayout kSleepLayout{330, 224, kSleepPlacements.data(), kSleepPlacements.size()};
constexpr ControlText kSleepCaptions[] = {{1120, 5450}, {1326, 5451},          {1220, 5452}, {1223, 5453},
                                          {1327, 5454}, {sd::kSecondOn, 5455}, {1325, 5456}, {1226, 5453}};
constexpr ControlText kSleepHelpTexts[] = {
    {1220, 5470},        {sd::kFirst, 5470},      {sd::kFirstSpin, 5470}, {sd::kSecondOn, 5471}, {1325, 5472},
    {sd::kSecond, 5472}, {sd::kSecondSpin, 5472}, {sd::kOk, 5473},        {sd::kCancel, 5474},   {sd::kHelp, 5475},
};

// Enough for the highest second time; a maximum of 1000 or more would need a larger limit.
constexpr std::int32_t kSleepEditChars = 3; // "720"

// Both times have an edit and an up-down that must show the same number. Typing updates the
// up-down through Clamp, the arrows update the edit through Spin, and what gets sent is read from
// the edits.
class SleepTimerDialog : public port::DialogController {
public:
    explicit SleepTimerDialog(PropertySheetContext& ctx) : ctx_(ctx) {}

    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        std::int32_t status = 0;
        ApplyDialogLayout(CurrentScreenDpi(), &dialog, &kSleepLayout, &status);
        dialog.SetText(port::kWindow, LoadText(ctx_.model, kSleepTitle));
        SetControlTexts(dialog, kSleepCaptions);
        // The first value is the first time, the second the second time, with 0 meaning switched
        // off. The read gets a bare pointer without a size, so the array must have room for both.
        std::array<std::uint32_t, 2> times{};
        const bool read = ReadSettingItem(ctx_, gs::kItemSleepTimes, times.data());
        // Replaces both values, so nothing a failed read may have left behind is shown.
        if (!read) times = {sleep_timer::kFirstFallback, sleep_timer::kSecondFallback};
        // The ranges are set before Put moves the up-downs, so the starting positions meet the
        // right limits.
        dialog.SetRange(sd::kFirstSpin, sleep_timer::kFirstMin, sleep_timer::kFirstMax);
        dialog.SetRange(sd::kSecondSpin, sleep_timer::kSecondMin, sleep_timer::kSecondMax);
        for (port::ControlId edit : {sd::kFirst, sd::kSecond}) {
            dialog.SetEditFilter(edit, port::EditFilter::Integer);
            dialog.SetTextLimit(edit, kSleepEditChars);
        }
        Put(sd::kFirst, sd::kFirstSpin, static_cast<std::int32_t>(times[0]));
        // A switched-off time of 0 lies below the range, so the edit shows 1 instead. Times of 15
        // and 0 give 15 in the first edit, 1 in the greyed second one and an unchecked box.
        Put(sd::kSecond, sd::kSecondSpin,
            static_cast<std::int32_t>(times[1] == 0 ? sleep_timer::kSecondMin : times[1]));
        dialog.SetChecked(sd::kSecondOn, times[1] != 0);
        EnableSecond(times[1] != 0);
        // Must follow EnableSecond: the fallback of 240 is not 0, so that call has just enabled
        // the second group.
        if (!read) {
            for (port::ControlId id : kSleepControls) dialog.Enable(id, false);
        }
    }

    void Command(port::ControlId id, port::Notification what) override {
        // Edits send several notifications: a change is clamped at once, gaining the focus selects
        // the whole text for overtyping, and losing it tidies the number.
        if (id == sd::kFirst || id == sd::kSecond) {
            if (what == port::Notification::EditChanged) Clamp(id);
            if (what == port::Notification::FocusGained) dialog_->SelectText(id, 0, -1);
            if (what == port::Notification::FocusLost) dialog_->SetText(id, IntegerOnLeave(dialog_->Text(id)));
            return;
        }
        if (what != port::Notification::Clicked) return;
        switch (id) {
        case sd::kSecondOn: EnableSecond(dialog_->IsChecked(sd::kSecondOn)); break;
        case sd::kOk: {
            const auto first = static_cast<std::uint32_t>(ReadInteger(dialog_->Text(sd::kFirst)));
            // An unchecked box sends 0 whatever the greyed edit still holds; with 15, 30 and no
            // check mark, 15 and 0 are sent.
            const auto second = dialog_->IsChecked(sd::kSecondOn)
                                    ? static_cast<std::uint32_t>(ReadInteger(dialog_->Text(sd::kSecond)))
                                    : 0;
            // If the sending was refused or failed, the dialog stays open with the typed values,
            // so the person can try again or cancel.
            if (SendSleepTimer(dialog_, ctx_, first, second) == Outcome::Done) port::EndModalDialog(*dialog_, 1);
            break;
        }
        case sd::kCancel:
        case port::kCommandCancel: port::EndModalDialog(*dialog_, 2); break;
        case sd::kHelp: OpenHelpTopic(dialog_, kSleepHelp); break;
        default: break;
        }
    }

    void ContextHelp(port::ControlId id) override {
        if (dialog_) ShowControlHelp(*dialog_, id, kSleepHelpTexts);
    }
    void ContextMenu(port::ControlId id, port::Point at) override {
        if (dialog_) ShowControlMenu(*dialog_, id, at, kSleepHelpTexts);
    }

    void Spin(port::ControlId id, std::int32_t) override {
        // The number is taken from the up-down's position, not from the notification's argument.
        if (id == sd::kFirstSpin) dialog_->SetText(sd::kFirst, Number(dialog_->Position(id)));
        if (id == sd::kSecondSpin) dialog_->SetText(sd::kSecond, Number(dialog_->Position(id)));
    }

private:
    void Put(port::ControlId edit, port::ControlId spin, std::int32_t value) {
        dialog_->SetPosition(spin, value);
        dialog_->SetText(edit, Number(value));
    }

    // A value outside the range moves the up-down to 1 or to its maximum.
    void Clamp(port::ControlId edit) {
        const bool first = edit == sd::kFirst;
        const std::int32_t high = static_cast<std::int32_t>(first ? sleep_timer::kFirstMax : sleep_timer::kSecondMax);
        const std::int32_t value = ReadInteger(dialog_->Text(edit));
        const port::ControlId spin = first ? sd::kFirstSpin : sd::kSecondSpin;
        // In the first edit 0 becomes 1 and 75 becomes 60; in the second 800 becomes 720. A valid
        // 45 stays as typed and just moves the up-down. The replacement is itself in range, so a
        // change notification it causes ends in the other branch.
        if (value <= 0 || value > high) {
            const std::int32_t moved = value <= 0 ? 1 : high;
            dialog_->SetPosition(spin, moved);
            ReplaceTyped(*dialog_, edit, Number(moved));
        } else {
            dialog_->SetPosition(spin, value);
        }
    }

    void EnableSecond(bool on) {
        for (port::ControlId id : kSecondGroup) dialog_->Enable(id, on);
    }

    PropertySheetContext& ctx_;
    port::Dialog* dialog_ = nullptr;
};

// --- Cut position ----------------------------------------------------------

namespace cd = cut_dialog;

constexpr std::uint32_t kCutTitle = 4707;
constexpr std::uint32_t kTextInch = 4832, kTextMillimetre = 4833;
constexpr char16_t kCutHelp[] = u"::/HUS_CPD_INFO.html";
// The two groups are enabled alternately, by one bit the printer reports. Ids such as 1325 also
// occur in the sleep dialog with another meaning, so these lists fit this template alone.
constexpr port::ControlId kStopGroup[] = {cd::kStopSlider, 9012, cd::kStopValue, cd::kStopUnit, 9015, 9016, 1325, 1326};
constexpr port::ControlId kCutGroup[] = {cd::kCutSlider, 9011, cd::kCutValue, cd::kCutUnit, 9013, 9014, 1327, 1328};

constexpr port::ControlTemplate kCutTemplateControls[] = {
    {1325, ControlKind::Group, 10, 10, 360, 86, u""},
    {9012, ControlKind::Text, 22, 28, 200, 14, u""},
    {cd::kStopValue, ControlKind::Text, 230, 28, 60, 14, u""},
    {cd::kStopUnit, ControlKind::Text, 292, 28, 40, 14, u""},
    {cd::kStopSlider, ControlKind::TrackBar, 60, 48, 260, 24, u""},
    {9015, ControlKind::Text, 18, 52, 40, 14, u""},
    {9016, ControlKind::Text, 324, 52, 40, 14, u""},
    {1326, ControlKind::Text, 22, 76, 300, 14, u""},
    {1327, ControlKind::Group, 10, 104, 360, 86, u""},
    {9011, ControlKind::Text, 22, 122, 200, 14, u""},
    {cd::kCutValue, ControlKind::Text, 230, 122, 60, 14, u""},
    {cd::kCutUnit, ControlKind::Text, 292, 122, 40, 14, u""},
    {cd::kCutSlider, ControlKind::TrackBar, 60, 142, 260, 24, u""},
    {9013, ControlKind::Text, 18, 146, 40, 14, u""},
    {9014, ControlKind::Text, 324, 146, 40, 14, u""},
    {1328, ControlKind::Text, 22, 170, 300, 14, u""},
    {cd::kDefault, ControlKind::Button, 10, 200, 80, 24, u"Default"},
    {cd::kSet, ControlKind::Button, 118, 200, 80, 24, u"Set"},
    {cd::kClose, ControlKind::Button, 204, 200, 80, 24, u"Close"},
    {cd::kHelp, ControlKind::Button, 290, 200, 80, 24, u"Help"},
};
constexpr port::DialogTemplate kCutTemplate{cd::kTemplate, 380, 234, kCutTemplateControls,
                                            std::size(kCutTemplateControls)};
constexpr auto kCutPlacements = PlacementsOf(kCutTemplateControls);
constexpr DialogLayout kCutLayout{380, 234, kCutPlacements.data(), kCutPlacements.size()};
// The units, the values and the ends of the scales are missing here because they depend on the
// unit of length and are set in Initialise.
constexpr ControlText kCutCaptions[] = {{1325, 5457}, {9012, 5458}, {1326, 5459},
                                        {1327, 5460}, {9011, 5461}, {1328, 5462}};
constexpr ControlText kCutHelpTexts[] = {
    {cd::kStopSlider, 5476}, {9012, 5476},         {cd::kStopValue, 5476}, {cd::kCutSlider, 5477}, {9011, 5477},
    {cd::kCutValue, 5477},   {cd::kDefault, 5478}, {cd::kSet, 5479},       {cd::kClose, 5480},     {cd::kHelp, 5475},
};

// The slider positions are the values being edited; the numbers beside them are derived by
// ShowValues and are not read back.
class CutPositionDialog : public port::DialogController {
public:
    explicit CutPositionDialog(PropertySheetContext& ctx) : ctx_(ctx) {}

    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        // Read once on opening, so the unit stays the same while the dialog is shown.
        inches_ = ctx_.working.inchUnits != 0;
        std::int32_t status = 0;
        ApplyDialogLayout(CurrentScreenDpi(), &dialog, &kCutLayout, &status);
        dialog.SetText(port::kWindow, LoadText(ctx_.model, kCutTitle));
        SetControlTexts(dialog, kCutCaptions);
        // Bit 0 set enables the cut group, clear the stop group. The starting value 0 stands for
        // clear, so the stop group is the one offered when nothing is read.
        std::uint32_t flags = 0;
        ReadSettingItem(ctx_, gs::kItemCutFlags, &flags);
        const bool cutGroup = (flags & 1) != 0;
        for (port::ControlId id : kStopGroup) dialog.Enable(id, !cutGroup);
        for (port::ControlId id : kCutGroup) dialog.Enable(id, cutGroup);
        const PrinterSettings settings(ctx_.printer);
        StartSlider(cd::kStopSlider, gs::kItemCutStop, settings.Dword(pd::APUI_DWCUTSTOPPOS, cut_position::kDefault));
        StartSlider(cd::kCutSlider, gs::kItemCutPosition, settings.Dword(pd::APUI_DWCUTPOS, cut_position::kDefault));
        // These are the offsets of positions 0 and 40: 5 * 0 - 100 is -100 tenths, or -10.0 mm,
        // and 10 mm is about 0.39 inch. They are fixed texts, so they must be changed together
        // with CutOffset or the slider limits.
        const std::u16string low = inches_ ? u"-0.39" : u"-10.0", high = inches_ ? u"0.39" : u"10.0";
        for (port::ControlId id : {9015u, 9013u}) dialog.SetText(id, low);
        for (port::ControlId id : {9016u, 9014u}) dialog.SetText(id, high);
        const std::u16string unit = LoadText(ctx_.model, inches_ ? kTextInch : kTextMillimetre);
        dialog.SetText(cd::kStopUnit, unit);
        dialog.SetText(cd::kCutUnit, unit);
        // Needs both sliders in place, because it computes the texts from their positions.
        ShowValues();
    }

    // Both values are refreshed whichever slider moved, so the arguments are not needed.
    void Scroll(port::ControlId, std::int32_t) override { ShowValues(); }

    void ContextHelp(port::ControlId id) override {
        if (dialog_) ShowControlHelp(*dialog_, id, kCutHelpTexts);
    }
    void ContextMenu(port::ControlId id, port::Point at) override {
        if (dialog_) ShowControlMenu(*dialog_, id, at, kCutHelpTexts);
    }

    void Command(port::ControlId id, port::Notification what) override {
        if (what != port::Notification::Clicked) return;
        switch (id) {
        case cd::kDefault:
            // Position 20 is the offset 0. This moves the sliders, including the greyed one, but
            // sends nothing until Set is clicked.
            dialog_->SetPosition(cd::kStopSlider, cut_position::kDefault);
            dialog_->SetPosition(cd::kCutSlider, cut_position::kDefault);
            ShowValues();
            break;
        case cd::kSet:
            // Both positions are sent, also that of the disabled group, which still has the value
            // it was opened with or the default.
            if (SendCutPositions(dialog_, ctx_, dialog_->Position(cd::kStopSlider),
                                 dialog_->Position(cd::kCutSlider)) == Outcome::Done) {
                port::EndModalDialog(*dialog_, 1);
            }
            break;
        case cd::kClose:
        case port::kCommandCancel: port::EndModalDialog(*dialog_, 2); break;
        case cd::kHelp: OpenHelpTopic(dialog_, kCutHelp); break;
        default: break;
        }
    }

private:
    // The printer's position, else the stored one (20 when none is).
    void StartSlider(port::ControlId slider, std::int32_t item, std::uint32_t stored) {
        std::uint32_t position = 0;
        if (!ReadSettingItem(ctx_, item, &position)) position = stored;
        dialog_->SetRange(slider, cut_position::kLowest, cut_position::kHighest);
        // The conversion comes before the clamp: 55 becomes 40, and a value too large for a signed
        // number, such as 0xFFFFFFFF, turns into -1 and becomes 0.
        dialog_->SetPosition(
            slider, std::clamp(static_cast<std::int32_t>(position), cut_position::kLowest, cut_position::kHighest));
    }

    void ShowValues() {
        // Position 19 gives 5 * 19 - 100 = -5 tenths, shown as -0.5 in millimetres; position 21
        // gives 5 tenths, shown as 0.02 in inches.
        dialog_->SetText(cd::kStopValue, OffsetText(CutOffset(dialog_->Position(cd::kStopSlider)), inches_));
        dialog_->SetText(cd::kCutValue, OffsetText(CutOffset(dialog_->Position(cd::kCutSlider)), inches_));
    }

    PropertySheetContext& ctx_;
    port::Dialog* dialog_ = nullptr;
    bool inches_ = false;
};

// --- Special settings --------------------------------------------------------

namespace xd = special_dialog;

constexpr std::uint32_t kSpecialTitle = 4695;
constexpr char16_t kSpecialHelp[] = u"::/HUS_SSD_INFO.html";
// The order carries meaning: the index plus 1 is the stored kosure value, so the first radio
// stands for 1 and the third for 3.
constexpr port::ControlId kLevels[] = {xd::kLevel1, xd::kLevel2, xd::kLevel3};
// Hidden and disabled on opening, yet still filled with the printer's values; Set reads the
// tear-off box back from here.
constexpr port::ControlId kNeverShown[] = {xd::kLowTemp, xd::kBox1279, xd::kMute,
                                           xd::kTearOff, xd::kDensity, xd::kControl1333};
// Capability values (item 24) that offer a setting.
constexpr std::size_t kCapabilityFanFold = 2, kCapabilityYobiFuto = 4, kCapabilityKosure = 7;
// The size of the buffer handed to the read, which is told no length; it is not merely the highest
// index used above plus one.
constexpr std::size_t kCapabilityValues = 9;

constexpr port::ControlTemplate kSpecialTemplateControls[] = {
    {xd::kYobiFuto, ControlKind::CheckBox, 16, 14, 300, 16, u"YobiFuto"},
    {xd::kFanFold, ControlKind::CheckBox, 16, 36, 300, 16, u"FanFold"},
    {xd::kKosure, ControlKind::CheckBox, 16, 58, 300, 16, u"kosure"},
    {xd::kLevel1, ControlKind::Radio, 36, 80, 90, 16, u"1", true},
    {xd::kLevel2, ControlKind::Radio, 130, 80, 90, 16, u"2"},
    {xd::kLevel3, ControlKind::Radio, 224, 80, 90, 16, u"3"},
    {xd::kMute, ControlKind::CheckBox, 16, 102, 140, 16, u"Mute", true},
    {xd::kTearOff, ControlKind::CheckBox, 160, 102, 140, 16, u"TearOff"},
    {xd::kLowTemp, ControlKind::CheckBox, 16, 124, 140, 16, u"LowTemp"},
    {xd::kDensity, ControlKind::CheckBox, 160, 124, 140, 16, u"Density"},
    {xd::kBox1279, ControlKind::CheckBox, 16, 146, 140, 16, u""},
    {xd::kControl1333, ControlKind::Text, 160, 146, 140, 16, u""},
    {xd::kSet, ControlKind::Button, 60, 174, 80, 24, u"Set"},
    {xd::kClose, ControlKind::Button, 146, 174, 80, 24, u"Close"},
    {xd::kHelp, ControlKind::Button, 232, 174, 80, 24, u"Help"},
};
constexpr port::DialogTemplate kSpecialTemplate{xd::kTemplate, 330, 208, kSpecialTemplateControls,
                                                std::size(kSpecialTemplateControls)};
constexpr auto kSpecialPlacements = PlacementsOf(kSpecialTemplateControls);
constexpr DialogLayout kSpecialLayout{330, 208, kSpecialPlacements.data(), kSpecialPlacements.size()};
// The radios share the help text of the kosure box. The hidden controls have no entry.
constexpr ControlText kSpecialHelpTexts[] = {
    {xd::kYobiFuto, 5481}, {xd::kFanFold, 5482}, {xd::kKosure, 5483}, {xd::kLevel1, 5483}, {xd::kLevel2, 5483},
    {xd::kLevel3, 5483},   {xd::kSet, 5484},     {xd::kClose, 5480},  {xd::kHelp, 5475},
};

// Edits a part of the printer's special settings. The rest is kept in choice_ from opening to Set,
// so that settings without a visible control go back as they were read.
class SpecialSettingsDialog : public port::DialogController {
public:
    explicit SpecialSettingsDialog(PropertySheetContext& ctx) : ctx_(ctx) {}

    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        std::int32_t status = 0;
        ApplyDialogLayout(CurrentScreenDpi(), &dialog, &kSpecialLayout, &status);
        std::array<std::uint32_t, kCapabilityValues> capabilities{};
        // Without capabilities nothing is offered: the zeros disable the three boxes and Set is
        // disabled too. The array is cleared again in case the failed read wrote part of it.
        if (!ReadSettingItem(ctx_, gs::kItemCapabilities, capabilities.data())) {
            capabilities = {};
            dialog.Enable(xd::kSet, false);
        }
        dialog.Enable(xd::kFanFold, capabilities[kCapabilityFanFold] != 0);
        dialog.Enable(xd::kYobiFuto, capabilities[kCapabilityYobiFuto] != 0);
        // Kept as a member because EnableLevels needs it again after later clicks on the box.
        kosureOffered_ = capabilities[kCapabilityKosure] != 0;
        dialog.Enable(xd::kKosure, kosureOffered_);
        for (port::ControlId id : kNeverShown) {
            dialog.Show(id, false);
            dialog.Enable(id, false);
        }
        // When the printer's settings cannot be read, the boxes stay as the
        // template has them.
        const auto start = StartSpecialSettings(dialog_, ctx_);
        if (!start) {
            // The radios still have to match the kosure box as the template left it.
            EnableLevels();
            dialog.SetText(port::kWindow, LoadText(ctx_.model, kSpecialTitle));
            return;
        }
        choice_ = start->choice;
        tearOff_ = start->tearOff;
        dialog.SetChecked(xd::kYobiFuto, choice_.yobiFuto);
        dialog.SetChecked(xd::kFanFold, choice_.fanFold);
        dialog.SetChecked(xd::kMute, choice_.mute);
        dialog.SetChecked(xd::kDensity, choice_.density);
        dialog.SetChecked(xd::kLowTemp, choice_.lowTemp);
        dialog.SetChecked(xd::kBox1279, choice_.box1279);
        dialog.SetChecked(xd::kTearOff, tearOff_);
        dialog.SetChecked(xd::kKosure, choice_.kosure != 0);
        for (std::size_t i = 0; i < std::size(kLevels); ++i) {
            // With kosure 0 the first radio is preselected though greyed, so switching the box on
            // later finds a level chosen. A kosure of 2 checks the second radio.
            dialog.SetChecked(kLevels[i], choice_.kosure == 0 ? i == 0 : choice_.kosure == i + 1);
        }
        // Comes after the boxes are set, since it reads the state of the kosure box.
        EnableLevels();
        dialog.SetText(port::kWindow, LoadText(ctx_.model, kSpecialTitle));
    }

    void ContextHelp(port::ControlId id) override {
        if (dialog_) ShowControlHelp(*dialog_, id, kSpecialHelpTexts);
    }
    void ContextMenu(port::ControlId id, port::Point at) override {
        if (dialog_) ShowControlMenu(*dialog_, id, at, kSpecialHelpTexts);
    }

    void Command(port::ControlId id, port::Notification what) override {
        if (what != port::Notification::Clicked) return;
        switch (id) {
        case xd::kKosure:
            // If no radio is checked when the box is switched on, the first is chosen; otherwise
            // Set would find no level and send kosure 0 despite the check mark.
            if (dialog_->IsChecked(xd::kKosure) &&
                std::none_of(std::begin(kLevels), std::end(kLevels),
                             [&](port::ControlId r) { return dialog_->IsChecked(r); })) {
                dialog_->SetChecked(xd::kLevel1, true);
            }
            EnableLevels();
            break;
        case xd::kSet: {
            SpecialChoice choice = choice_; // the hidden settings as the printer gave them
            choice.yobiFuto = dialog_->IsChecked(xd::kYobiFuto);
            choice.fanFold = dialog_->IsChecked(xd::kFanFold);
            // Starts from off, so an unchecked box sends 0 even though a greyed radio remains
            // checked. With the box on, the second radio gives 2.
            choice.kosure = 0;
            if (dialog_->IsChecked(xd::kKosure)) {
                for (std::size_t i = 0; i < std::size(kLevels); ++i) {
                    if (dialog_->IsChecked(kLevels[i])) choice.kosure = static_cast<std::uint8_t>(i + 1);
                }
            }
            // The outcome is not used: the dialog stays open either way, and further changes can
            // be sent. The tear-off value comes from the hidden box, which the person cannot
            // change.
            SendSpecialSettings(dialog_, ctx_, choice, dialog_->IsChecked(xd::kTearOff));
            break;
        }
        case xd::kClose:
        case port::kCommandCancel: port::EndModalDialog(*dialog_, 2); break;
        case xd::kHelp: OpenHelpTopic(dialog_, kSpecialHelp); break;
        default: break;
        }
    }

private:
    void EnableLevels() {
        // The printer must offer the setting and its box must be checked. A check mark alone is
        // not enough, because the box can be checked and disabled at once.
        const bool on = kosureOffered_ && dialog_->IsChecked(xd::kKosure);
        for (port::ControlId r : kLevels) dialog_->Enable(r, on);
    }

    PropertySheetContext& ctx_;
    port::Dialog* dialog_ = nullptr;
    // Everything is off until the printer's settings have been read, and it stays so when that
    // read fails.
    SpecialChoice choice_;
    bool tearOff_ = true;
    bool kosureOffered_ = false;
};

} // namespace

// The controller lives on this stack frame, which is enough because the modal call returns after
// the dialog has ended. Close and Cancel give 2; Set has no end code of its own.
std::int32_t RunSpecialSettingsDialog(port::Dialog* owner, PropertySheetContext& ctx) {
    SpecialSettingsDialog controller(ctx);
    return port::RunModalDialog(owner, kSpecialTemplate, controller);
}

// Gives 1 when the times were sent and 2 when the person cancelled.
std::int32_t RunSleepTimerDialog(port::Dialog* owner, PropertySheetContext& ctx) {
    SleepTimerDialog controller(ctx);
    return port::RunModalDialog(owner, kSleepTemplate, controller);
}

// Gives 1 when the positions were sent and 2 when the person closed the dialog; moving the sliders
// alone changes nothing in the printer.
std::int32_t RunCutPositionDialog(port::Dialog* owner, PropertySheetContext& ctx) {
    CutPositionDialog controller(ctx);
    return port::RunModalDialog(owner, kCutTemplate, controller);
}

} // namespace ktr
