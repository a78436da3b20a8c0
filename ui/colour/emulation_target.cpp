/*
 * Lets the user pick three settings from lists and stores the picks in matchingParams of the
 * caller's device mode. Initialise fills each list with the model's names and selects the entry
 * for the stored byte; Command turns list positions back into bytes when OK is clicked. Both walk
 * kLists, where the row number is also the index into matchingParams. The device mode is left
 * alone until OK, so Cancel has nothing to undo.
 */
#include "ui/colour/emulation_target.h"

#include <algorithm>
#include <iterator>

#include "outside/di/zrt45di.h"
#include "ui/colour/colour_lists.h"

namespace ktr {

using namespace emulation_target;

namespace {

using port::ControlKind;

struct ParamList {
    port::ControlId list;
    ColourListFunction names;
    std::span<const std::uint8_t> values;
};

// Row order is part of the data layout: row i is loaded from and saved to matchingParams[i], and
// EnableCurve reads index 2 as the matching. Reordering rows would store values in the wrong
// bytes.
const ParamList kLists[] = {
    {kGamma, DifmGetGammaMcc3Inf, kGammaValues},
    {kCurve, DifmGetCurveMcc3Inf, kCurveValues},
    {kMatching, DifmGetMatchingMcc3Inf, kMatchingValues},
};

// Gives the list position of a stored byte, or -1 when the list does not offer it. In kGammaValues
// {4, 1, 2, 3}, value 4 gives 0 and value 3 gives 3.
std::int32_t IndexOf(std::span<const std::uint8_t> values, std::uint8_t value) {
    const auto it = std::find(values.begin(), values.end(), value);
    return it == values.end() ? -1 : static_cast<std::int32_t>(it - values.begin());
}

class EmulationTarget : public port::DialogController {
public:
    EmulationTarget(DevMode& dm, std::uint64_t model, EndDialog end) : dm_(dm), model_(model), end_(std::move(end)) {}

    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        dialog.SetText(port::kWindow, LoadText(model_, kCaptionText));
        SetControlTexts(dialog, EmulationTargetCaptions());
        AddTooltips(dialog, EmulationTargetHelpTexts());
        for (std::size_t i = 0; i < std::size(kLists); ++i) {
            const auto& l = kLists[i];
            const auto names = ReadColourList(model_, l.names);
            // Adds one item per value, not per name, so that a list position is also an index into
            // the values. A missing name leaves a blank item, and surplus names are dropped.
            for (std::size_t n = 0; n < l.values.size(); ++n) dialog.AddItem(l.list, n < names.size() ? names[n] : u"");
            dialog.SelectItem(l.list, IndexOf(l.values, dm_.colourBlock.matchingParams[i]));
        }
        // Comes after the loop because it reads the selection of the matching list.
        EnableCurve();
    }

    void Command(port::ControlId id, port::Notification what) override {
        if (!dialog_) return;
        // Handled before the filter below, which lets only clicks through.
        if (id == kMatching && what == port::Notification::SelectionChanged) EnableCurve();
        if (what != port::Notification::Clicked) return;
        if (id == kOk) {
            for (std::size_t i = 0; i < std::size(kLists); ++i) {
                const std::int32_t picked = dialog_->SelectedItem(kLists[i].list);
                // Without a valid selection the byte keeps its old value, so a matching of 4,
                // which the list does not offer, survives OK.
                if (picked >= 0 && static_cast<std::size_t>(picked) < kLists[i].values.size()) {
                    dm_.colourBlock.matchingParams[i] = kLists[i].values[static_cast<std::size_t>(picked)];
                }
            }
            // Called after the bytes are stored, so the callback already sees the new settings.
            if (end_) end_(*dialog_, kDialogOk);
        } else if (id == kCancel || id == adjustment::kCloseBox) {
            if (end_) end_(*dialog_, kDialogCancel);
        }
    }

    void ContextHelp(port::ControlId id) override {
        if (dialog_) ShowControlHelp(*dialog_, id, EmulationTargetHelpTexts());
    }
    void ContextMenu(port::ControlId id, port::Point at) override {
        if (dialog_) ShowControlMenu(*dialog_, id, at, EmulationTargetHelpTexts());
    }

private:
    // The curve list follows the matching value: the picked entry's, or,
    // while none of the list's values is picked (the colour modes that set
    // matching 4), the device mode's own.
    void EnableCurve() {
        // Position 2 is matching 0 and disables the curve; positions 0 and 1 enable it. With a
        // stored 4 and nothing picked, the fallback is 4 and the curve stays enabled.
        const std::int32_t picked = dialog_->SelectedItem(kMatching);
        const std::uint8_t matching = picked >= 0 && static_cast<std::size_t>(picked) < std::size(kMatchingValues)
                                          ? kMatchingValues[static_cast<std::size_t>(picked)]
                                          : dm_.colourBlock.matchingParams[2];
        const bool curve = matching != kNoMatching;
        dialog_->Enable(kCurve, curve);
        dialog_->Enable(kCurveLabel, curve);
    }

    // A reference to the caller's device mode, which must outlive this controller because OK
    // writes through it.
    DevMode& dm_;
    std::uint64_t model_;
    EndDialog end_;
    port::Dialog* dialog_ = nullptr;
};

constexpr port::ControlTemplate kControls[] = {
    {kGammaLabel, ControlKind::Text, 12, 14, 130, 14, u"Gamma:"},
    {kGamma, ControlKind::Combo, 146, 10, 180, 120, u""},
    {kCurveLabel, ControlKind::Text, 12, 42, 130, 14, u"Curve:"},
    {kCurve, ControlKind::Combo, 146, 38, 180, 120, u""},
    {kMatchingLabel, ControlKind::Text, 12, 70, 130, 14, u"Matching:"},
    {kMatching, ControlKind::Combo, 146, 66, 180, 120, u""},
    {kOk, ControlKind::Button, 140, 102, 90, 24, u"OK"},
    {kCancel, ControlKind::Button, 236, 102, 90, 24, u"Cancel"},
};

constexpr port::DialogTemplate kTemplateOf{kTemplate, 338, 138, kControls, std::size(kControls)};

constexpr ControlText kCaptions[] = {
    {kGammaLabel, 5193}, {kCurveLabel, 5194}, {kMatchingLabel, 5195}, {kOk, 4592}, {kCancel, 5181},
};

constexpr ControlText kHelpTexts[] = {
    {kGammaLabel, 5196},    {kGamma, 5196},    {kCurveLabel, 5197}, {kCurve, 5197},
    {kMatchingLabel, 5198}, {kMatching, 5198}, {kOk, 5191},         {kCancel, 5192},
};

} // namespace

const port::DialogTemplate& EmulationTargetTemplate() { return kTemplateOf; }
std::span<const ControlText> EmulationTargetCaptions() { return kCaptions; }
std::span<const ControlText> EmulationTargetHelpTexts() { return kHelpTexts; }

std::unique_ptr<port::DialogController> MakeEmulationTarget(DevMode& dm, std::uint64_t model, EndDialog end) {
    return std::make_unique<EmulationTarget>(dm, model, std::move(end));
}

} // namespace ktr
