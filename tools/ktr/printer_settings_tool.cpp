/*
 * Prints a printer's own settings as name=value lines, and takes words of the same form to send
 * settings to it. Both commands parse their command line first and then open a UtilitySession,
 * whose context carries the printer into the item reads and the send jobs. Setting gathers what
 * was asked for in a Requested before the session opens, so a bad word ends the command with
 * nothing sent. The jobs then go out one after another and stop at the first that is not done.
 */
#include "tools/ktr/printer_settings_tool.h"

#include <array>
#include <iostream>
#include <optional>
#include <string>

#include "outside/gs/zrt45gs.h"
#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/utility_session.h"
#include "ui/core/property_sheet_context.h"
#include "ui/utility/printer_setting_jobs.h"
#include "ui/utility/status_library.h"

namespace ktr::tool {

namespace {

using setting_jobs::kTearOffOn;

std::string Text(std::u16string_view t) { return ToUtf8(t); }

// The settings named on the command line. An empty optional means the setting was not given and is
// left alone, which differs from one given as off or none; it also lets the parser notice a
// setting given twice.
struct Requested {
    std::optional<std::pair<std::uint32_t, std::uint32_t>> sleep;
    std::optional<std::pair<std::int32_t, std::int32_t>> cut;
    std::optional<SpecialChoice> special;
};

// Splits at the first comma and checks each half against its own range. With `offAllowed`, "5,off"
// gives a = 5 and b = 0. On false, `a` may already have been written, so callers use the pair only
// after true.
bool ParsePair(std::string_view text, std::int64_t low1, std::int64_t high1, std::int64_t low2, std::int64_t high2,
               bool offAllowed, std::int64_t& a, std::int64_t& b) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    if (!ParseInteger(text.substr(0, comma), low1, high1, a)) return false;
    const auto second = text.substr(comma + 1);
    // Zero can stand for off because the second sleep time starts at 1; GetPrinterSettings reads a
    // zero back the same way.
    if (offAllowed && second == "off") {
        b = 0;
        return true;
    }
    return ParseInteger(second, low2, high2, b);
}

// Clears the whole choice first, so an item that is not listed is switched off rather than left as
// it was. An unknown item returns false with the items before it already set in `c`.
bool ParseSpecial(std::string_view text, SpecialChoice& c) {
    c.yobiFuto = c.fanFold = false;
    c.kosure = 0;
    if (text == "none") return true;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto item = text.substr(0, comma);
        // Drops the item just taken: "kosure:2,fan-fold" yields "kosure:2" and leaves "fan-fold".
        // The last item has no comma, which empties `text` and ends the loop.
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        std::int64_t level = 0;
        if (item == "yobi-futo") {
            c.yobiFuto = true;
        } else if (item == "fan-fold") {
            c.fanFold = true;
        } else if (item.starts_with("kosure:") && ParseInteger(item.substr(7), 1, 3, level)) {
            c.kosure = static_cast<std::uint8_t>(level);
        } else {
            return false;
        }
    }
    return true;
}

// Builds the list in the words ParseSpecial takes, so a value shown by `get` can be given to
// `set`. A choice with nothing on becomes "none", not an empty string.
std::string SpecialText(const SpecialChoice& c) {
    std::string text;
    auto add = [&](const std::string& item) { text += (text.empty() ? "" : ",") + item; };
    if (c.yobiFuto) add("yobi-futo");
    if (c.fanFold) add("fan-fold");
    if (c.kosure) add("kosure:" + std::to_string(c.kosure));
    return text.empty() ? "none" : text;
}

} // namespace

// Each setting is read and judged by itself, so one the printer does not give does not hide the
// others. `shown` counts those printed with a value and decides the exit code.
int GetPrinterSettings(Arguments args) {
    int code = 0;
    const auto parsed = ParsePrinterCommandLine("printer get", kPrinterGetHelp, args, {}, 1, 1, code);
    if (!parsed) return code;
    UtilitySession session("printer get", false);
    std::string error;
    if (!session.Open(FromUtf8(parsed->positional[0]), error)) return Failure("printer get", error);
    PropertySheetContext& ctx = session.context();
    const bool inches = ctx.working.inchUnits != 0;
    // A printer whose memory holds no value answers with filler bytes of
    // 0xFF: those, and values out of their range, were not sent as
    // settings and are not shown as such.
    int shown = 0;
    std::array<std::uint32_t, 2> times{};
    // Filler fails the upper limit of the first time. The second time has a case of its own for 0,
    // which means off and lies below its range.
    if (ReadSettingItem(ctx, gs::kItemSleepTimes, times.data()) && times[0] >= sleep_timer::kFirstMin &&
        times[0] <= sleep_timer::kFirstMax &&
        (times[1] == 0 || (times[1] >= sleep_timer::kSecondMin && times[1] <= sleep_timer::kSecondMax))) {
        std::cout << "sleep-timer=" << times[0] << "," << (times[1] == 0 ? "off" : std::to_string(times[1])) << "\n";
        ++shown;
    } else {
        std::cout << "sleep-timer=unreadable\n";
    }
    std::uint32_t stop = 0, cut = 0, flags = 0;
    // Widening the unsigned value keeps 0xFFFFFFFF at 4294967295; as a signed 32-bit number it
    // would be -1. It therefore fails the upper limit.
    const auto inRange = [](std::uint32_t v) {
        return static_cast<std::int64_t>(v) >= cut_position::kLowest && v <= cut_position::kHighest;
    };
    // The three items are shown together or not at all. The flags have no range to test, so filler
    // is recognised by the whole word.
    if (ReadSettingItem(ctx, gs::kItemCutStop, &stop) && ReadSettingItem(ctx, gs::kItemCutPosition, &cut) &&
        ReadSettingItem(ctx, gs::kItemCutFlags, &flags) && inRange(stop) && inRange(cut) && flags != 0xFFFFFFFF) {
        // The narrowing to signed is sound because both values have just passed inRange.
        const auto s = static_cast<std::int32_t>(stop), c = static_cast<std::int32_t>(cut);
        std::cout << "cut-position=" << stop << "," << cut << " (offsets " << Text(OffsetText(CutOffset(s), inches))
                  << " and " << Text(OffsetText(CutOffset(c), inches)) << (inches ? " in" : " mm") << "; "
                  << ((flags & 1) ? "cut position" : "cut stop position") << " in use)\n";
        ++shown;
    } else {
        std::cout << "cut-position=unreadable\n";
    }
    std::uint8_t first = 0, second = 0;
    std::uint32_t tearOff = 0;
    // Filler means both bytes are 0xFF. One such byte beside a different one is still decoded.
    if (ReadSettingItem(ctx, gs::kItemSpecial, &first) && ReadSettingItem(ctx, gs::kItemSpecial2, &second) &&
        !(first == 0xFF && second == 0xFF)) {
        std::cout << "special=" << SpecialText(DecodeSpecial(first, second)) << "\n";
        ++shown;
    } else {
        std::cout << "special=unreadable\n";
    }
    if (ReadSettingItem(ctx, gs::kItemTearOff, &tearOff) && tearOff != 0xFFFFFFFF) {
        std::cout << "tear-off=" << (tearOff == kTearOffOn ? "off" : "on") << "\n";
        ++shown;
    }
    if (shown == 0) return Failure("printer get", "nothing could be read from the printer");
    return kExitOk;
}

// The jobs are sent as sleep timer, cut positions, then special settings, whatever the order of
// the words. When one fails the later ones are skipped, and those already reported as sent are not
// taken back.
int SetPrinterSettings(Arguments args) {
    int code = 0;
    static constexpr OptionSpec own[] = {{"yes", false}};
    static const auto options = WithPrinterOption(own);
    auto parsed = ParseCommandLine("printer set", kPrinterSetHelp, args, options, 1, 4, code);
    if (!parsed) return code;
    // PRINTER is left out when the first word is already a setting.
    if (!TakePrinter("printer set", *parsed, parsed->positional[0].find('=') != std::string_view::npos, code))
        return code;
    // Counted again because TakePrinter may have supplied the printer's word: four settings
    // without a printer pass the parser's limit of 4 but are one too many here. A printer with no
    // setting is caught here as well.
    if (parsed->positional.size() < 2 || parsed->positional.size() > 4) {
        return UsageError("printer set", parsed->positional.size() < 2 ? "missing argument" : "too many settings");
    }
    Requested wanted;
    for (std::size_t i = 1; i < parsed->positional.size(); ++i) {
        const std::string_view word = parsed->positional[i];
        const auto eq = word.find('=');
        const auto name = word.substr(0, eq);
        const auto value = eq == std::string_view::npos ? std::string_view{} : word.substr(eq + 1);
        std::int64_t a = 0, b = 0;
        // The test for an empty optional makes a repeated setting fall through to the "cannot set"
        // error, as a pair out of range does.
        if (name == "sleep-timer" && !wanted.sleep &&
            ParsePair(value, sleep_timer::kFirstMin, sleep_timer::kFirstMax, sleep_timer::kSecondMin,
                      sleep_timer::kSecondMax, true, a, b)) {
            wanted.sleep = {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)};
        } else if (name == "cut-position" && !wanted.cut &&
                   ParsePair(value, cut_position::kLowest, cut_position::kHighest, cut_position::kLowest,
                             cut_position::kHighest, false, a, b)) {
            wanted.cut = {static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)};
        } else if (name == "special" && !wanted.special) {
            SpecialChoice choice;
            // A bad list is reported here instead of falling through, so that the message can name
            // the accepted items.
            if (!ParseSpecial(value, choice))
                return UsageError(
                    "printer set",
                    "special takes " + std::string(value.empty() ? "a list"
                                                                 : "yobi-futo, fan-fold, kosure:1-3 or none, not '" +
                                                                       std::string(value) + "'"));
            wanted.special = choice;
        } else {
            return UsageError("printer set", "cannot set '" + std::string(word) + "'");
        }
    }
    UtilitySession session("printer set", parsed->Has("yes"));
    std::string error;
    if (!session.Open(FromUtf8(parsed->positional[0]), error)) return Failure("printer set", error);
    PropertySheetContext& ctx = session.context();
    // Prints a line only for a job that is done. Other outcomes just return false, and their
    // message is chosen at the end from the session.
    auto check = [&](Outcome outcome, const char* what) {
        if (outcome == Outcome::Done) {
            std::cout << "sent " << what << "\n";
            return true;
        }
        return false;
    };
    bool ok = true;
    if (ok && wanted.sleep) {
        ok = check(SendSleepTimer(nullptr, ctx, wanted.sleep->first, wanted.sleep->second), "sleep-timer");
    }
    if (ok && wanted.cut) {
        ok = check(SendCutPositions(nullptr, ctx, wanted.cut->first, wanted.cut->second), "cut-position");
    }
    if (ok && wanted.special) {
        // As the dialog: its start reads the printer's bytes, then Set
        // changes the dialog's bits of them.
        const auto start = StartSpecialSettings(nullptr, ctx);
        if (!start || !start->startSent) return Failure("printer set", "the special settings cannot be read");
        // Starts from the choice read from the printer and replaces three fields. The tear-off
        // value goes back as it was read, since this command has no word for it.
        SpecialChoice choice = start->choice;
        choice.yobiFuto = wanted.special->yobiFuto;
        choice.fanFold = wanted.special->fanFold;
        choice.kosure = wanted.special->kosure;
        ok = check(SendSpecialSettings(nullptr, ctx, choice, start->tearOff), "special");
    }
    if (ok) return kExitOk;
    // The hint about --yes is given only when a question was declined and the option was absent;
    // with --yes given it would help nobody.
    return Failure("printer set", session.declined() && !parsed->Has("yes") ? "not sent (give --yes to confirm)"
                                                                            : "the printer did not take the settings");
}

} // namespace ktr::tool
