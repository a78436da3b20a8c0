/*
 * Turns KEY=VALUE words into actions on the headless pages of a printer's document sheet. One
 * table ties each key to a page, a control and a kind, and the kind decides both how a value's
 * form is checked and how the control is worked. Keys must be known and values checked before
 * anything is applied, since applying looks both up again without testing for a miss. Words are
 * applied in order to the same open sheet, so an earlier one can enable the control a later one
 * needs. After the last word the sheet is applied as a whole, and that step can still refuse.
 */
#include "tools/ktr/sheet_settings.h"

#include <algorithm>
#include <cctype>
#include <span>

#include "platform/posix/headless/headless_host.h"
#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "ui/colour/colour_adjustment.h"
#include "ui/colour/colour_page.h"
#include "ui/paper/cut_page.h"
#include "ui/paper/form_page.h"
#include "ui/paper/layout_page.h"
#include "ui/paper/paper_page.h"

namespace ktr::tool {

namespace {

// The kind is read twice: CheckSheetValue uses it to judge the form of a value with no page open,
// and SetOn uses it to work the control. A new kind needs a case in both switches, which otherwise
// end in false without a message.
enum class Kind {
    Check,  // on|off: a check box
    Radio,  // one word of `choices`: the radio button it names
    List,   // an item of a drop-down list, by its text or its number from 1
    Number, // a whole number from `low` to `high`, typed into an edit box
    Text,   // typed into an edit box as it is
    Slider, // a position from `low` to `high` of a trackbar
};

// The word must be in lower case here, because FindChoice lowers only the value the user gave.
struct Choice {
    std::string_view word;
    std::int32_t control; // the radio button; for a list, the item's index
};

// For a Radio setting `control` stays 0 and goes unused, as the button comes from the matching
// choice. `low` and `high` count only for Number and Slider.
struct SheetSetting {
    std::string_view key;
    std::uint32_t page; // the page's template; adjustment::kTemplate for the adjustment dialog
    Kind kind;
    port::ControlId control = 0;
    std::span<const Choice> choices = {};
    std::int32_t low = 0, high = 0;
};

// The indexes are those of the list's items, counted from 0. Without these words "600" would have
// to match an item's whole text or be a position in the list.
constexpr Choice kResolutions[] = {{"600", 0}, {"1200", 1}};
constexpr Choice kTones[] = {
    {"black", colour_page::kToneRadios[0].id}, {"1", colour_page::kToneRadios[1].id},
    {"2", colour_page::kToneRadios[2].id},     {"3", colour_page::kToneRadios[3].id},
    {"4", colour_page::kToneRadios[4].id},     {"5", colour_page::kToneRadios[5].id},
    {"6", colour_page::kToneRadios[6].id},     {"7", colour_page::kToneRadios[7].id},
};
constexpr Choice kHalftoning[] = {{"dither", adjustment::kDither}, {"diffusion", adjustment::kDiffusion}};
constexpr Choice kCutTiming[] = {{"labels", cut::kLabelMode}, {"page", cut::kPageMode}};
constexpr Choice kPageOrder[] = {{"normal", layout_page::kNormalOrder}, {"reverse", layout_page::kReverseOrder}};
constexpr Choice kFormModes[] = {{"print", form_page::kPrintMode}, {"register", form_page::kRegisterMode}};

using adjustment::kHigh;
using adjustment::kLow;
constexpr std::uint32_t kAdjust = adjustment::kTemplate;

// The fields are set by position, so a row with a range but no words passes {} for `choices` to
// reach `low` and `high`. A List row without words, such as gamma, is matched against the items
// the open page holds.
const SheetSetting kSettings[] = {
    {"resolution", colour_page::kTemplate, Kind::List, colour_page::kResolution, kResolutions},
    {"colour-mode", colour_page::kTemplate, Kind::List, colour_page::kMode},
    {"grayscale", colour_page::kTemplate, Kind::Check, colour_page::kMonochrome},
    {"tone", colour_page::kTemplate, Kind::Radio, 0, kTones},
    {"cyan", kAdjust, Kind::Number, adjustment::kRows[0].edit, {}, kLow, kHigh},
    {"magenta", kAdjust, Kind::Number, adjustment::kRows[1].edit, {}, kLow, kHigh},
    {"yellow", kAdjust, Kind::Number, adjustment::kRows[2].edit, {}, kLow, kHigh},
    {"black", kAdjust, Kind::Number, adjustment::kRows[3].edit, {}, kLow, kHigh},
    {"density", kAdjust, Kind::Number, adjustment::kRows[4].edit, {}, kLow, kHigh},
    {"contrast", kAdjust, Kind::Number, adjustment::kRows[5].edit, {}, kLow, kHigh},
    {"gamma", kAdjust, Kind::List, adjustment::kGamma},
    {"sharpness", kAdjust, Kind::List, adjustment::kSharpness},
    {"vivid", kAdjust, Kind::Check, adjustment::kVivid},
    {"halftoning", kAdjust, Kind::Radio, 0, kHalftoning},
    {"cut-before", cut::kTemplate, Kind::Check, cut::kBeforeFirst},
    {"cut-after", cut::kTemplate, Kind::Check, cut::kAfterLast},
    {"cut-during", cut::kTemplate, Kind::Check, cut::kDuring},
    {"cut-timing", cut::kTemplate, Kind::Radio, 0, kCutTiming},
    {"cut-within-page", cut::kTemplate, Kind::Check, cut::kWithinPage},
    {"cut-count", cut::kTemplate, Kind::Number, cut::kCount, {}, cut::kMinCount, cut::kMaxCount},
    {"pages-per-sheet", layout_page::kTemplate, Kind::List, layout_page::kPages},
    {"borders", layout_page::kTemplate, Kind::Check, layout_page::kBorder},
    {"page-order", layout_page::kTemplate, Kind::Radio, 0, kPageOrder},
    {"speed-auto", layout_page::kTemplate, Kind::Check, layout_page::kAutomatic},
    {"speed", layout_page::kTemplate, Kind::Slider, layout_page::kSpeed, {}, 0, layout_page::kLastPosition},
    {"scaling", paper::kTemplate, Kind::Check, paper::kScaling},
    {"scale", paper::kTemplate, Kind::Number, paper::kScale, {}, 1, 999},
    {"stored-form", form_page::kTemplate, Kind::Check, form_page::kFunction},
    {"form-mode", form_page::kTemplate, Kind::Radio, 0, kFormModes},
    {"form-file", form_page::kTemplate, Kind::Text, form_page::kPrintPath},
    {"form-register-file", form_page::kTemplate, Kind::Text, form_page::kRegisterPath},
    {"form-name", form_page::kTemplate, Kind::Text, form_page::kName},
    {"overlay", form_page::kTemplate, Kind::Check, form_page::kOverlay},
    {"form-preview", form_page::kTemplate, Kind::Check, form_page::kPreviewOn},
};

// Keys are compared exactly, case included, whereas values are mostly compared in lower case. The
// pointer leads into the constant table and stays valid for the whole run.
const SheetSetting* Find(std::string_view key) {
    for (const auto& s : kSettings) {
        if (s.key == key) return &s;
    }
    return nullptr;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // std::tolower is defined only for EOF and values an unsigned char can hold, so the cast is
    // needed for bytes above 127 where char is signed. Bytes are lowered one at a time, so in the
    // "C" locale accented letters in UTF-8 stay as they are.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

const Choice* FindChoice(const SheetSetting& s, std::string_view value) {
    for (const auto& c : s.choices) {
        if (c.word == Lower(value)) return &c;
    }
    return nullptr;
}

// Builds the list for a usage message: commas between the words and "or" before the last. The
// choices of `tone` give "black, 1, 2, 3, 4, 5, 6 or 7", and two choices give just "dither or
// diffusion".
std::string Words(const SheetSetting& s) {
    std::string out;
    for (std::size_t i = 0; i < s.choices.size(); ++i) {
        out += (i == 0 ? "" : i + 1 == s.choices.size() ? " or " : ", ") + std::string(s.choices[i].word);
    }
    return out;
}

std::string PageName(std::uint32_t page) {
    switch (page) {
    case colour_page::kTemplate: return "colour page";
    case adjustment::kTemplate: return "colour adjustment dialog";
    case cut::kTemplate: return "cut page";
    case layout_page::kTemplate: return "layout page";
    case paper::kTemplate: return "paper page";
    case form_page::kTemplate: return "stored form page";
    }
    return "page " + std::to_string(page);
}

// Sets one setting on its page or dialog, as a person would.
bool SetOn(headless::HeadlessDialog& d, const SheetSetting& s, std::string_view value, std::vector<std::string>& notes,
           std::string& error) {
    // The value must have passed CheckSheetValue for this key: the cases below take its form for
    // granted, and Radio follows the choice found without a null test.
    const std::string where =
        std::string(s.key) + " cannot be set with these settings (it is unavailable on the " + PageName(s.page) + ")";
    // A control that is greyed or hidden is refused, as a person at the page could not use it
    // either. So tone=3 with grayscale off ends with this message.
    auto usable = [&](port::ControlId id) {
        if (d.IsEnabled(id) && d.IsShown(id)) return true;
        error = where;
        return false;
    };
    switch (s.kind) {
    case Kind::Check: {
        if (!usable(s.control)) return false;
        const bool on = Lower(value) == "on";
        // A click toggles the box, so it is made only when the state differs. The state is read
        // again afterwards because the page may undo or ignore the click, and that counts as a
        // refusal.
        if (d.IsChecked(s.control) != on) d.Click(s.control);
        if (d.IsChecked(s.control) != on) {
            error = std::string(s.key) + " stays " + (on ? "off" : "on") + " on the " + PageName(s.page);
            return false;
        }
        return true;
    }
    case Kind::Radio: {
        const Choice* c = FindChoice(s, value);
        if (!usable(c->control)) return false;
        d.Click(c->control);
        return true;
    }
    case Kind::List: {
        if (!usable(s.control)) return false;
        // A missing state gives an empty list, which makes the range test below refuse the value
        // whatever it was.
        const auto* state = d.State(s.control);
        const std::vector<std::u16string> items = state ? state->items : std::vector<std::u16string>{};
        std::int32_t index = -1;
        // A value is tried as a word of the table, then as an item's text, then as a position from
        // 1. The order matters where an item's text is itself a number: the text wins over the
        // position.
        if (const Choice* c = FindChoice(s, value)) index = c->control;
        for (std::size_t i = 0; index < 0 && i < items.size(); ++i) {
            if (Lower(ToUtf8(items[i])) == Lower(value)) index = static_cast<std::int32_t>(i);
        }
        std::int64_t number = 0;
        if (index < 0 && ParseInteger(value, 1, static_cast<std::int64_t>(items.size()), number)) {
            index = static_cast<std::int32_t>(number - 1);
        }
        // An index taken from the table's words is tested here as well, because the open page may
        // hold fewer items than the table expects. The message numbers the items from 1, the same
        // numbers the user may give, as in "1 'Driver Matching'".
        if (index < 0 || index >= static_cast<std::int32_t>(items.size())) {
            std::string names;
            for (std::size_t i = 0; i < items.size(); ++i) {
                names += (i ? ", " : "") + std::to_string(i + 1) + " '" + ToUtf8(items[i]) + "'";
            }
            error = std::string(s.key) + " is one of " + names;
            return false;
        }
        d.Pick(s.control, index);
        return true;
    }
    case Kind::Slider: {
        if (!usable(s.control)) return false;
        std::int64_t position = 0;
        // The result is not looked at because CheckSheetValue has already parsed the value against
        // the same range.
        ParseInteger(value, s.low, s.high, position);
        const auto* state = d.State(s.control);
        // The trackbar's own upper end can be lower than the table's `high`, depending on the
        // other settings, so the position is tested again against the open page.
        if (state && position > state->high) {
            error = std::string(s.key) + " is at most " + std::to_string(state->high) + " with these settings";
            return false;
        }
        d.ScrollTo(s.control, static_cast<std::int32_t>(position));
        return true;
    }
    case Kind::Number:
    case Kind::Text: {
        if (!usable(s.control)) return false;
        // A number is typed as a person would type it: in decimals, without
        // leading zeros (the field takes only as many characters as its
        // largest value has, and no "0x").
        std::int64_t number = 0;
        // Parsing and printing the number again gives its plain form: "-050" is typed as "-50" and
        // "0x10" as "16". The same string serves below to see whether the page changed the value.
        const std::u16string typed = s.kind == Kind::Number && ParseInteger(value, s.low, s.high, number)
                                         ? FromUtf8(std::to_string(number))
                                         : FromUtf8(value);
        d.Type(s.control, typed);
        // The text is read back only after the field is left, so that a correction the page makes
        // at that moment is seen. A corrected number is reported as a note and still counts as
        // set.
        d.LeaveField(s.control);
        if (s.kind == Kind::Number && d.Text(s.control) != typed) {
            notes.push_back("the " + PageName(s.page) + " made " + std::string(s.key) + " " +
                            ToUtf8(d.Text(s.control)));
        }
        return true;
    }
    }
    return false;
}

} // namespace

bool IsSheetSetting(std::string_view key) { return Find(key) != nullptr; }

// An unknown key returns false with `error` untouched, so the caller asks IsSheetSetting first.
// For a List only an empty value or bad UTF-8 is refused here, as its items are known only once
// the page is open; SetOn refuses one that matches no item.
bool CheckSheetValue(std::string_view key, std::string_view value, std::string& error) {
    const SheetSetting* s = Find(key);
    if (!s) return false;
    switch (s->kind) {
    case Kind::Check:
        if (Lower(value) == "on" || Lower(value) == "off") return true;
        error = std::string(key) + " is on or off";
        return false;
    case Kind::Radio:
        if (FindChoice(*s, value)) return true;
        error = std::string(key) + " is " + Words(*s);
        return false;
    case Kind::Number:
    case Kind::Slider: {
        std::int64_t number = 0;
        if (ParseInteger(value, s->low, s->high, number)) return true;
        error =
            std::string(key) + " must be a number from " + std::to_string(s->low) + " to " + std::to_string(s->high);
        return false;
    }
    case Kind::List:
    case Kind::Text:
        if (!value.empty() && IsValidUtf8(value)) return true;
        error = std::string(key) + " needs a value";
        return false;
    }
    return false;
}

bool ApplySheetSettings(DocumentSheet& sheet, const std::vector<Assignment>& assignments,
                        std::vector<std::string>& notes, std::string& error, std::size_t* refused) {
    // This value stands for the settings as a whole and is the one left in place when the final
    // Apply refuses.
    if (refused) *refused = assignments.size();
    // Each word meets the state the earlier ones left, so order counts: "speed-auto=off speed=3"
    // frees the slider before it is moved.
    for (std::size_t index = 0; index < assignments.size(); ++index) {
        const Assignment& assignment = assignments[index];
        // Named, not bound: a lambda below uses the value, and clang before
        // 16 cannot capture a structured binding.
        const std::string_view key = assignment.first, value = assignment.second;
        // The result is used without a null test, so every key must be one that IsSheetSetting
        // accepts.
        const SheetSetting& s = *Find(key);
        bool ok = false;
        if (s.page == adjustment::kTemplate) {
            // The adjustment dialog opens from the colour page's button;
            // the setting is made in it and OK keeps it.
            headless::HeadlessDialog* colour = sheet.Page(colour_page::kTemplate);
            if (!colour || !colour->IsEnabled(colour_page::kAdjustButton)) {
                error = std::string(key) + " cannot be set with these settings (the colour adjustment is unavailable)";
                return false;
            }
            bool acted = false;
            // clang 14 cannot capture a structured binding (C++20 allows
            // it): the lambda takes a plain reference instead.
            const auto& wanted = value;
            // The driver runs while the click below has the dialog open. It acts once and only on
            // the adjustment dialog, so further calls or other dialogs pass through. Cancel after
            // a failed value closes the dialog without keeping it.
            headless::SetModalDriver([&](headless::HeadlessDialog& d, std::uint32_t templateId) {
                if (acted || templateId != adjustment::kTemplate) return;
                acted = true;
                ok = SetOn(d, s, wanted, notes, error);
                d.Click(ok ? adjustment::kOk : adjustment::kCancel);
            });
            colour->Click(colour_page::kAdjustButton);
            // The driver refers to local variables of this loop pass and must be removed before
            // they go out of scope.
            headless::SetModalDriver(nullptr);
            if (!acted && error.empty()) error = "the colour adjustment dialog did not open";
        } else if (headless::HeadlessDialog* page = sheet.Page(s.page)) {
            ok = SetOn(*page, s, value, notes, error);
        } else {
            error = std::string(key) + " cannot be set: this printer's settings have no " + PageName(s.page);
        }
        // Messages are collected after each word, even a refused one, so that the notes follow the
        // order of the words and still explain a refusal.
        for (auto& m : sheet.TakeMessages()) notes.push_back(std::move(m));
        if (!ok) {
            if (refused) *refused = index;
            return false;
        }
    }
    const bool applied = sheet.Apply();
    // The messages are taken before the result is judged because they have two uses: on a refusal
    // they are joined to the error, otherwise they become notes.
    auto messages = sheet.TakeMessages();
    if (!applied) {
        error = "the page refuses these settings";
        for (const auto& m : messages) error += ": " + m;
        return false;
    }
    for (auto& m : messages) notes.push_back(std::move(m));
    return true;
}

} // namespace ktr::tool
