// ktr favourites: a printer's favourite settings, listed, saved from its
// default settings, applied to them, renamed and removed, under the rules
// of the favourites manager.
#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"
#include "tools/ktr/print_job.h"
#include "tools/ktr/printer_devmode.h"
#include "tools/ktr/stored_value.h"
#include "tools/ktr/table_text.h"
#include "ui/core/model_handle.h"
#include "ui/core/page_services.h"
#include "ui/paper/favourites.h"
#include "ui/paper/settings_name.h"

namespace ktr::tool {

namespace {

using namespace favourites;

// What every sub-command opens: the printer, the model, the favourites and
// the printer's default settings.
struct Opened {
    std::u16string name;
    // Declared ahead of `edit`, which is built on this printer's handle. Members are destroyed in
    // reverse order, so the edit goes before the handle it works on.
    std::optional<OpenedPrinter> printer;
    // A sub-command that changes the favourites holds them, from the read
    // to the write, as one edit of the printer's data: another process's
    // change made meanwhile waits instead of being overwritten.
    mutable std::optional<PrinterDataUnit> edit;
    // Made together with the struct, before a printer is opened; Open tests it with ok() before
    // the favourites are read.
    ModelHandle model;
    // A working copy. The sub-commands change it in memory, and the printer's data follows only
    // when Store writes the count and the slots back.
    Favourites favourites;
    // The default settings as Open read them. Their entrySetName and entrySetNumber tell which
    // position they came from, so Rename and Remove have to keep both in step with the favourites.
    // Store does not write them; StorePrinterDevMode does.
    DevMode settings{};
};

// Fills `o` step by step and returns at the first failure with a message already given, so `o` is
// complete only on kExitOk. A malformed printer name is a usage error, whereas everything later is
// an ordinary failure. With `edit` set, the edit has to begin before ReadFavourites, or another
// process could change the slots between the read and the write.
int Open(const char* command, const ParsedArguments& parsed, port::PrinterAccess access, Opened& o, bool edit = false) {
    std::string error;
    if (!ParseName(parsed.positional[0], "the printer name", o.name, error)) return UsageError(command, error);
    o.printer.emplace(o.name, access);
    if (!*o.printer) return Failure(command, port::LastError());
    if (edit) {
        o.edit.emplace(o.printer->get(), port::DataUnit::Edit);
        if (!o.edit->began()) return Failure(command, port::LastError());
    }
    if (!o.model.ok()) return Failure(command, "the model's device information cannot be had");
    auto read = ReadFavourites(PrinterSettings(o.printer->get()), error);
    if (!read) return Failure(command, error);
    o.favourites = *read;
    if (!ReadPrinterDevMode(o.printer->get(), o.settings, error)) return Failure(command, error);
    return kExitOk;
}

// Takes the text from the model's own texts, puts `insert` in place of the first "%s" and folds
// the result to one line. Without an insert the "%s" is simply dropped; a text that has none stays
// as it is.
std::string Message(const Opened& o, std::uint32_t id, std::u16string_view insert = {}) {
    std::u16string text = LoadText(o.model.get(), id);
    if (const auto at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, insert);
    return OneLine(text);
}

// Writes the favourites, then ends the edit that Open began. The edit is ended with true only
// after the write succeeded, because && stops at a failed write. Without an edit the write alone
// decides. `edit` is mutable so that it can be ended through the const `o`.
bool Store(const char* command, const Opened& o, int& code) {
    if (WriteFavouritesWithCount(PrinterSettings(o.printer->get()), o.favourites.count, o.favourites.block) &&
        (!o.edit || o.edit->End(true)))
        return true;
    // A failed write and a failed end of the edit give the same message, as in both cases the
    // change cannot be counted on.
    code = Failure(command, Message(o, kMessageStoreFailed));
    return false;
}

// A sub-command that changes the favourites: its command line, then the
// printer opened to administer it. Empty, with `code` set, when either
// stops the command.
std::optional<ParsedArguments> ParseAndOpen(const char* command, std::string_view help, Arguments args,
                                            std::span<const OptionSpec> options, std::size_t positional, Opened& o,
                                            int& code, bool edit = true) {
    // `positional` is both the least and the greatest number of words, and it counts the printer.
    // So positional[0] is the printer for Open, and a sub-command's own words start at
    // positional[1].
    auto parsed = ParsePrinterCommandLine(command, help, args, options, positional, positional, code);
    if (!parsed) return std::nullopt;
    code = Open(command, *parsed, port::PrinterAccess::Administer, o, edit);
    if (code != kExitOk) return std::nullopt;
    return parsed;
}

// A name for a favourite from the command line, under the manager's rules.
std::optional<std::u16string> NewName(const char* command, const Opened& o, std::string_view text, const char* what,
                                      int& code) {
    // Text that ParseName cannot take is a usage error; a name that breaks a rule of the manager
    // is a failure with the manager's own message where it has one.
    std::u16string name;
    std::string error;
    if (!ParseName(text, what, name, error)) {
        code = UsageError(command, error);
        return std::nullopt;
    }
    // Spaces are refused only by the name edit's typing filter; a name given
    // whole may hold them, under every other rule of the manager.
    FavouriteNameProblem problem = CheckFavouriteName(name, o.model.get());
    // Second try for a name refused as Invalid: each character the typing filter refuses becomes
    // '_', one for one, so the length stays the same and the other rules are tested unchanged. "My
    // label" is checked again as "My_label". If the copy is refused too, the fault lies elsewhere
    // and the switch reports that problem.
    if (problem == FavouriteNameProblem::Invalid) {
        std::u16string spaced = name;
        std::replace_if(spaced.begin(), spaced.end(), RefusedInFavouriteName, u'_');
        problem = CheckFavouriteName(spaced, o.model.get());
    }
    switch (problem) {
    // Returns the name as it was given. The copy with underscores served the check alone and is
    // not stored.
    case FavouriteNameProblem::None: return name;
    case FavouriteNameProblem::Empty: code = Failure(command, Message(o, kMessageNoName)); break;
    case FavouriteNameProblem::Reserved: code = Failure(command, Message(o, kMessageReservedName)); break;
    case FavouriteNameProblem::Invalid:
        code = Failure(command, "a favourite's name has at most 16 characters and no tabs");
        break;
    }
    return std::nullopt;
}

// The slot of a favourite named on the command line.
std::optional<std::size_t> Named(const char* command, const Opened& o, std::string_view text, int& code) {
    // Looks the name up in the copy of the favourites that Open read. The result is a slot index
    // counted from 0, not a position: callers add kFixedEntries to get the position that the user
    // sees.
    std::u16string name;
    std::string error;
    if (!ParseName(text, "the favourite's name", name, error)) {
        code = UsageError(command, error);
        return std::nullopt;
    }
    const auto slot = o.favourites.Find(name);
    if (!slot)
        code = Failure(command, "'" + std::string(text) +
                                    "' is not a favourite of the printer (see 'ktr "
                                    "favourites list PRINTER')");
    // Empty when nothing was found; `code` then holds the exit code, which the caller returns as
    // it is.
    return slot;
}

constexpr std::string_view kListHelp =
    "usage: ktr favourites list [PRINTER]\n"
    "\n"
    "Lists the positions of the favourites drop-down: the current settings, the\n"
    "defaults and each stored favourite with its paper and copies; '*' marks\n"
    "the one the printer's settings come from.\n";

int List(Arguments args) {
    const char* command = "favourites list";
    // Builds one table from the two fixed positions and the stored slots. It opens the printer for
    // use only and without an edit, since it writes nothing.
    int code = 0;
    const auto parsed = ParsePrinterCommandLine(command, kListHelp, args, {}, 1, 1, code);
    if (!parsed) return code;
    Opened o;
    if (const int opened = Open(command, *parsed, port::PrinterAccess::Use, o); opened != kExitOk) return opened;
    // Read once for the whole table; it has a say in whether a favourite's paper counts as
    // available.
    const bool smallMargin = SpecialSettingsAllowed(PrinterSettings(o.printer->get()));
    // The printer's settings carry the name of the entry they came from.
    const std::u16string inUse(FieldText(o.settings.entrySetName));
    // The mark goes by name, not by entrySetNumber. Settings whose name matches no row leave the
    // table without a '*'.
    const auto mark = [&](std::u16string_view name) { return name == inUse ? "*" : ""; };
    const std::u16string current = LoadText(o.model.get(), kTextCurrentSettings);
    const std::u16string defaults = LoadText(o.model.get(), kTextDefaultSettings);
    // The first row holds the headings. The rows after it need the same six cells in the same
    // order, so the fixed positions fill the cells they have no value for with empty text.
    std::vector<std::vector<std::string>> rows = {{"", "POSITION", "NAME", "PAPER", "COPIES", "AVAILABLE"}};
    rows.push_back({mark(current), "0", ToUtf8(current), "", "", ""});
    rows.push_back({mark(defaults), "1", ToUtf8(defaults), "", "", ""});
    // The fixed entries take positions 0 and 1, so slot i is shown at i + kFixedEntries. Apply
    // turns a slot into a position with the same sum, which lets a number from this table be given
    // to it.
    for (std::size_t i = 0; i < o.favourites.count; ++i) {
        const FavouriteSlot& slot = o.favourites.block.slots[i];
        // The slot's flag is tested before its paper: a slot not in use says "empty" whatever
        // paper its settings name.
        rows.push_back({mark(o.favourites.Name(i)), std::to_string(i + kFixedEntries), ToUtf8(o.favourites.Name(i)),
                        ToUtf8(FieldText(slot.settings.currentPaper.paperName)), std::to_string(slot.settings.dmCopies),
                        slot.inUse != kInUse                                  ? "empty"
                        : FavouritePaperAvailable(slot.settings, smallMargin) ? "yes"
                                                                              : "no (paper)"});
    }
    PrintTable(rows, std::cout);
    return kExitOk;
}

constexpr std::string_view kSaveHelp =
    "usage: ktr favourites save [PRINTER] NAME [--overwrite]\n"
    "\n"
    "Saves the printer's default settings as a favourite. A name has at most 16\n"
    "characters (quote one with spaces); an existing favourite is replaced only\n"
    "with --overwrite, keeping its place. 'ktr print --favourite NAME' prints\n"
    "one job with a favourite.\n";
// The false says that the option is a bare switch without a value, so Save asks for it with Has.
constexpr OptionSpec kSaveOptions[] = {{"overwrite", false}};

// An existing name and a new one take separate paths: the first replaces the settings in the slot
// found, the second adds a slot. Both work on the copy in `o` and end in Store, so a refusal
// before that leaves the printer's favourites as they were.
int Save(Arguments args) {
    const char* command = "favourites save";
    int code = 0;
    Opened o;
    const auto parsed = ParseAndOpen(command, kSaveHelp, args, kSaveOptions, 2, o, code);
    if (!parsed) return code;
    const auto newName = NewName(command, o, parsed->positional[1], "the favourite's name", code);
    if (!newName) return code;
    const std::u16string& name = *newName;
    if (const auto slot = o.favourites.Find(name)) {
        // Tested before anything is changed. The manager's question about overwriting is shown
        // here as the reason for stopping, and --overwrite is the answer to it.
        if (!parsed->Has("overwrite")) {
            return Failure(command, Message(o, kMessageOverwrite, name) + " (use --overwrite)");
        }
        // Works on the slot that was found, so the favourite keeps its position and the ones
        // around it stay where they are.
        OverwriteFavourite(o.favourites, *slot, o.settings);
        if (!Store(command, o, code)) return code;
        if (!parsed->quiet) std::cout << "replaced favourite '" << ToUtf8(name) << "'\n";
        return kExitOk;
    }
    // The name is known to be new here, so a refusal means that no slot is left.
    if (!AddFavourite(o.favourites, o.settings, name)) return Failure(command, Message(o, kMessageFull));
    if (!Store(command, o, code)) return code;
    if (!parsed->quiet) {
        // The count already includes the new favourite. The first one stored gives 1 + 1 =
        // position 2, right after the fixed positions 0 and 1.
        std::cout << "saved favourite '" << ToUtf8(name) << "' at position " << o.favourites.count + 1 << "\n";
    }
    return kExitOk;
}

constexpr std::string_view kApplyHelp =
    "usage: ktr favourites apply [PRINTER] NAME|POSITION\n"
    "\n"
    "Makes a favourite (or position 0, the current settings, or 1, the defaults)\n"
    "the printer's default settings.\n";

// Turns the word into a position, lets ApplyFavourite change the settings in memory, and stores
// them once the result is known to be good.
int Apply(Arguments args) {
    const char* command = "favourites apply";
    int code = 0;
    Opened o;
    // No edit is begun, because the favourites are only read here. Administer access is still
    // asked for, since the printer's default settings are written.
    const auto parsed = ParseAndOpen(command, kApplyHelp, args, {}, 2, o, code, false);
    if (!parsed) return code;
    std::int64_t position = 0;
    // A number is tried first. "3" means position 3 even if a favourite bears that name, while a
    // number beyond the last slot, kFixedEntries + kSlots - 1, is looked up as a name.
    if (!ParseInteger(parsed->positional[1], 0, kFixedEntries + kSlots - 1, position)) {
        const auto slot = Named(command, o, parsed->positional[1], code);
        if (!slot) return code;
        position = static_cast<std::int64_t>(*slot + kFixedEntries);
    }
    const PrinterSettings settings(o.printer->get());
    // A printer without a paper table is no failure here: ApplyFavourite then gets an empty list.
    const auto papers = settings.PaperTable().value_or(std::vector<PaperRecord>{});
    // Changes o.settings in place. Both refusals below return before StorePrinterDevMode, so a
    // position that is empty or unavailable leaves the printer's defaults alone.
    const ApplyResult result = ApplyFavourite(o.settings, static_cast<std::uint32_t>(position), o.favourites, papers,
                                              SpecialSettingsAllowed(settings), o.model.get(), o.printer->get());
    if (result == ApplyResult::Unavailable) return Failure(command, OneLine(LoadText(o.model.get(), 5313)));
    if (result == ApplyResult::Empty) return Failure(command, "position " + std::to_string(position) + " is empty");
    std::string error;
    if (!StorePrinterDevMode(o.printer->get(), o.settings, error)) return Failure(command, error);
    if (!parsed->quiet) {
        // Names the entry from the settings after the change, so a position given as a number is
        // reported by name.
        std::cout << "applied '" << ToUtf8(FieldText(o.settings.entrySetName)) << "' to the settings of '"
                  << ToUtf8(o.name) << "'\n";
    }
    return kExitOk;
}

constexpr std::string_view kRenameHelp =
    "usage: ktr favourites rename [PRINTER] NAME NEW-NAME\n"
    "\n"
    "Renames a favourite; settings that carry its name follow.\n";

// Works in two writes: the favourites first, then the printer's default settings if they carry the
// old name. When the second write fails, the favourite already has its new name.
int Rename(Arguments args) {
    const char* command = "favourites rename";
    int code = 0;
    Opened o;
    const auto parsed = ParseAndOpen(command, kRenameHelp, args, {}, 3, o, code);
    if (!parsed) return code;
    const auto slot = Named(command, o, parsed->positional[1], code);
    if (!slot) return code;
    const auto newName = NewName(command, o, parsed->positional[2], "the new name", code);
    if (!newName) return code;
    const std::u16string& name = *newName;
    std::string error;
    // Finding the same slot is no clash, so a favourite may be given the name it already has.
    // Another slot with that name stops the command, because the other sub-commands find
    // favourites by name.
    if (const auto other = o.favourites.Find(name); other && *other != *slot) {
        return Failure(command, "a favourite named '" + std::string(parsed->positional[2]) + "' exists already");
    }
    // Copied before the rename overwrites it; the comparison with the settings and the final
    // message both need the old name.
    const std::u16string old = o.favourites.Name(*slot);
    RenameFavourite(o.favourites, *slot, name);
    if (!Store(command, o, code)) return code;
    // The settings are tied to their favourite by name. Left with the old one, they would get no
    // '*' from List, and Remove would no longer see that the favourite is in use.
    if (FieldText(o.settings.entrySetName) == old) {
        SetFieldText(o.settings.entrySetName, name);
        if (!StorePrinterDevMode(o.printer->get(), o.settings, error)) return Failure(command, error);
    }
    if (!parsed->quiet) std::cout << "renamed favourite '" << ToUtf8(old) << "' to '" << ToUtf8(name) << "'\n";
    return kExitOk;
}

constexpr std::string_view kRemoveHelp =
    "usage: ktr favourites remove [PRINTER] NAME\n"
    "\n"
    "Removes a favourite; the ones after it move up. The favourite the printer's\n"
    "settings come from cannot be removed.\n";

// Removing a slot shifts the ones after it, so the number kept in the default settings may need
// correcting as well. That is a second write, made after the favourites are stored.
int Remove(Arguments args) {
    const char* command = "favourites remove";
    int code = 0;
    Opened o;
    const auto parsed = ParseAndOpen(command, kRemoveHelp, args, {}, 2, o, code);
    if (!parsed) return code;
    const auto slot = Named(command, o, parsed->positional[1], code);
    if (!slot) return code;
    // Copied first: after the removal this slot may hold the favourite that followed it.
    const std::u16string name = o.favourites.Name(*slot);
    // In use is decided by name, the same comparison that List makes for its '*'.
    if (FieldText(o.settings.entrySetName) == name) return Failure(command, Message(o, kMessageInUse));
    RemoveFavourite(o.favourites, *slot);
    if (!Store(command, o, code)) return code;
    const std::uint32_t position = static_cast<std::uint32_t>(*slot + kFixedEntries);
    // Settings that came from a later position have to follow it up by one: with position 3
    // removed, 5 becomes 4. Smaller numbers, the fixed 0 and 1 among them, still point to the same
    // entry. The test also keeps the unsigned number from being lowered below 0.
    if (o.settings.entrySetNumber > position) {
        --o.settings.entrySetNumber;
        std::string error;
        if (!StorePrinterDevMode(o.printer->get(), o.settings, error)) return Failure(command, error);
    }
    if (!parsed->quiet) std::cout << "removed favourite '" << ToUtf8(name) << "'\n";
    return kExitOk;
}

constexpr Command kSubcommands[] = {
    {"list", "list the favourites", kListHelp, List},
    {"save", "save the printer's settings as a favourite", kSaveHelp, Save},
    {"apply", "make a favourite the printer's settings", kApplyHelp, Apply},
    {"rename", "rename a favourite", kRenameHelp, Rename},
    {"remove", "remove a favourite", kRemoveHelp, Remove},
};

constexpr std::string_view kFavouritesHelp =
    "usage: ktr favourites list|save|apply|rename|remove [PRINTER] ...\n"
    "\n"
    "A printer's favourite settings, shared by all its users.\n";

} // namespace

// Gives the settings for one job without storing anything: `out` starts as the printer's default
// settings and the wanted favourite is applied to it. `out` may already be filled when a later
// step fails, so it counts only when the result is true. The caller's printer handle is used and
// left open.
bool FavouriteSettings(port::PrinterHandle printer, std::string_view wanted, DevMode& out, std::string& error) {
    const ModelHandle model;
    if (!model.ok()) {
        error = "the model's device information cannot be had";
        return false;
    }
    const PrinterSettings settings(printer);
    const auto read = ReadFavourites(settings, error);
    if (!read) return false;
    if (!ReadPrinterDevMode(printer, out, error)) return false;
    std::u16string name;
    // Comes before the number is tried, so text that cannot be a name is refused even when it was
    // meant as a position.
    if (!ParseName(wanted, "the favourite's name", name, error)) return false;
    std::int64_t position = 0;
    // Same reading as in Apply: a number within range is a position, and other text has to be the
    // name of a favourite.
    if (!ParseInteger(wanted, 0, kFixedEntries + kSlots - 1, position)) {
        const auto slot = read->Find(name);
        if (!slot) {
            error = "'" + std::string(wanted) + "' is not a favourite of the printer (see 'ktr favourites list')";
            return false;
        }
        position = static_cast<std::int64_t>(*slot + kFixedEntries);
    }
    const auto papers = settings.PaperTable().value_or(std::vector<PaperRecord>{});
    switch (ApplyFavourite(out, static_cast<std::uint32_t>(position), *read, papers, SpecialSettingsAllowed(settings),
                           model.get(), printer)) {
    case ApplyResult::Applied: return true;
    case ApplyResult::Unavailable: error = OneLine(LoadText(model.get(), 5313)); return false;
    case ApplyResult::Empty: error = "position " + std::to_string(position) + " is empty"; return false;
    }
    // Each case above returns; this answers for a value outside the three, so that the function
    // always ends with a result.
    return false;
}

// A const at namespace scope is private to its source file unless it is first declared extern;
// this line lets other files refer to the command.
extern const Command kFavouritesCommand;
// RunGroup takes the command and its table as template arguments, which gives each group a plain
// function of its own to put in `run`.
const Command kFavouritesCommand = {"favourites", "list, save, apply, rename and remove favourite settings",
                                    kFavouritesHelp, RunGroup<kFavouritesCommand, kSubcommands>};

} // namespace ktr::tool
