/*
 * Carries out adding, changing and removing user media types from the command line. Command-line
 * values are checked first, so a usage error ends the command before a session is opened. A
 * UtilitySession then stands in for the driver's property sheet and answers the message boxes; the
 * media list is loaded through an administrator's handle, and the store is written only after the
 * question came back as Yes. The session, the optional administrator handle and the list are
 * declared in that order, so the list, whose store works on the handle, is destroyed first.
 */
#include "tools/ktr/user_media_tool.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>

#include "platform/message_box.h"
#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/utility_session.h"
#include "ui/core/administered_printer.h"
#include "ui/core/page_services.h"
#include "ui/core/property_sheet_context.h"
#include "ui/utility/user_media.h"

namespace ktr::tool {

namespace {

using namespace user_media;

// The flag says whether the option takes a value: --kind 257 is read with Value, --yes with Has.
const OptionSpec kEditOptions[] = {{"kind", true}, {"duties", true}, {"yes", false}};
const OptionSpec kRemoveOptions[] = {{"yes", false}};

// The number has to be in kKinds as well as in range: 257 passes, 3 parses but is refused. `kind`
// is written only on success.
bool ParseKind(std::string_view text, std::uint32_t& kind) {
    std::int64_t value = 0;
    if (!ParseInteger(text, 0, 0xFFFF, value)) return false;
    if (std::find(std::begin(kKinds), std::end(kKinds), value) == std::end(kKinds)) return false;
    kind = static_cast<std::uint32_t>(value);
    return true;
}

// Takes exactly kDuties numbers. A comma must follow each of them except the last, so "10,20,30"
// fails at the third number, where the comma is missing too early, and a trailing comma fails at
// the last one.
bool ParseDuties(std::string_view text, InkDuties& duties) {
    for (std::size_t i = 0; i < kDuties; ++i) {
        const auto comma = text.find(',');
        if ((comma == std::string_view::npos) != (i + 1 == kDuties)) return false;
        std::int64_t value = 0;
        if (!ParseInteger(text.substr(0, comma), 0, kDutyMax, value)) return false;
        duties[i] = static_cast<std::uint32_t>(value);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    return true;
}

// The printer's media list, opened for its administrator: the store it is
// written through (on `admin`, which the caller keeps) and the list.
struct MediaList {
    UserMediaStore store;
    std::vector<MediaRecord> media;
};
// Fills `admin` in the caller's scope, because the returned store is built on its settings and
// must not outlive it. When nothing is returned, `code` holds the exit code and the error has been
// reported.
std::optional<MediaList> OpenMediaList(const char* command, std::string_view printer, UtilitySession& session,
                                       std::optional<AdministeredPrinter>& admin, int& code) {
    std::string error;
    if (!session.Open(FromUtf8(printer), error)) {
        code = Failure(command, error);
        return std::nullopt;
    }
    const PropertySheetContext& ctx = session.context();
    admin.emplace(ctx.printerName);
    if (!CanAdministerPrinter(nullptr, ctx.printerName, true) || !*admin) {
        code = Failure(command, "this user may not change the printer");
        return std::nullopt;
    }
    MediaList list{UserMediaStore(admin->settings(), ctx.printer), {}};
    auto media = list.store.Load();
    if (!media) {
        ShowDriverMessage(nullptr, kMessageUnreadable);
        code = Failure(command, "the media list cannot be read");
        return std::nullopt;
    }
    list.media = std::move(*media);
    return list;
}

// The failure when the question was answered No.
int NothingChanged(const char* command, const UtilitySession& session) {
    // The hint is added only when the session itself answered No; a user who typed No at the
    // terminal doesn't get it.
    return Failure(command, "nothing was changed" + std::string(session.declined() ? " (give --yes to confirm)" : ""));
}

// Add (`adding`) or change one user media type.
int Edit(const char* command, std::string_view help, Arguments args, bool adding) {
    int code = 0;
    const auto parsed = ParsePrinterCommandLine(command, help, args, kEditOptions, 2, 2, code);
    if (!parsed) return code;
    std::u16string name;
    std::string error;
    if (!ParseName(parsed->positional[1], "the media name", name, error)) return UsageError(command, error);
    // The size is in UTF-16 units, so a character outside the basic plane counts as two.
    if (name.size() > kNameChars) return UsageError(command, "a media name has at most 31 characters");
    std::optional<std::uint32_t> kind;
    // `kind` stays empty when the option is missing. A change then keeps the stored kind, while an
    // add has nothing to fall back on and is refused.
    if (const auto k = parsed->Value("kind")) {
        std::uint32_t value = 0;
        if (!ParseKind(*k, value)) return UsageError(command, "the kind is one of 1, 257, 2, 258, 261");
        kind = value;
    } else if (adding) {
        return UsageError(command, "give the base kind with --kind");
    }
    std::optional<InkDuties> duties;
    if (const auto d = parsed->Value("duties")) {
        InkDuties value{};
        if (!ParseDuties(*d, value)) return UsageError(command, "--duties takes eight numbers 0 to 100");
        duties = value;
    }
    UtilitySession session(command, parsed->Has("yes"));
    std::optional<AdministeredPrinter> admin;
    const auto opened = OpenMediaList(command, parsed->positional[0], session, admin, code);
    if (!opened) return code;
    PropertySheetContext& ctx = session.context();
    const UserMediaStore& store = opened->store;
    const auto media = &opened->media;
    const RegisterPlan plan = PlanRegister(*media, name);
    // The plan must match the command: an add of a name whose plan is not AskAdd fails, and so
    // does a change whose plan is AskAdd because the name isn't there to change. Only a refused
    // plan brings a message of its own.
    if (plan.step == RegisterStep::Refused || (plan.step == RegisterStep::AskAdd) != adding) {
        if (plan.step == RegisterStep::Refused) ShowDriverMessage(nullptr, plan.message, name);
        return Failure(command, adding ? "'" + ToUtf8(name) + "' cannot be registered"
                                       : "'" + ToUtf8(name) + "' is not a user media type");
    }
    if (ShowDriverMessage(nullptr, plan.message, name) != port::kChoseYes) {
        return NothingChanged(command, session);
    }
    // The arguments of value_or are evaluated even when a kind was given, so the inner choice
    // keeps an add from indexing the list with plan.index. The 0 is never used, as an add without
    // --kind has returned above.
    std::uint32_t chosenKind = kind.value_or(adding ? 0 : (*media)[plan.index].mediaClass);
    // Typed duties win. Otherwise an add or a new kind takes the defaults for the print quality:
    // change with --kind 257 alone gets the defaults of 257. A change with neither option keeps
    // the stored duties.
    InkDuties chosenDuties = duties             ? *duties
                             : (adding || kind) ? DefaultDuties(chosenKind, ctx.working.dmPrintQuality)
                                                : ViewOf((*media)[plan.index]).duties;
    RegisterPlan done;
    if (!store.Register(name, chosenKind, chosenDuties, &done)) {
        ShowDriverMessage(nullptr, kMessageWriteFailed);
        return Failure(command, "the media list could not be written");
    }
    // As carried out on the list stored when the change was made.
    const bool added = done.step == RegisterStep::AskAdd;
    // The wording follows `done` and not the command, so an add can report "changed media".
    std::cout << (added ? "registered media " : "changed media ") << done.newNumber << " '" << ToUtf8(name) << "'\n";
    return kExitOk;
}

} // namespace

int MediaRemove(Arguments args) {
    constexpr const char* command = "media remove";
    int code = 0;
    const auto parsed = ParsePrinterCommandLine(command, kMediaRemoveHelp, args, kRemoveOptions, 2, 2, code);
    if (!parsed) return code;
    std::u16string name;
    std::string error;
    if (!ParseName(parsed->positional[1], "the media name", name, error)) return UsageError(command, error);
    UtilitySession session(command, parsed->Has("yes"));
    std::optional<AdministeredPrinter> admin;
    const auto opened = OpenMediaList(command, parsed->positional[0], session, admin, code);
    if (!opened) return code;
    PropertySheetContext& ctx = session.context();
    const UserMediaStore& store = opened->store;
    const auto media = &opened->media;
    // Both the name and the number must fit; a built-in media of that name is treated as not
    // found.
    const auto it = std::find_if(media->begin(), media->end(), [&](const MediaRecord& m) {
        return FieldText(m.mediaName) == name && IsUserMedia(m.mediaNumber);
    });
    if (it == media->end()) return Failure(command, "'" + ToUtf8(name) + "' is not a user media type");
    if (it->mediaNumber == ctx.working.mediaNumber) {
        ShowDriverMessage(nullptr, kMessageCurrentMedia);
        return Failure(command, "'" + ToUtf8(name) + "' is the printer's current media");
    }
    // Counted before the removal, since the number picks the question and is reported again at the
    // end.
    const std::size_t users = store.FavouritesUsing(it->mediaNumber);
    if (ShowDriverMessage(nullptr, users > 0 ? kMessageDeleteUsed : kMessageDelete, name) != port::kChoseYes) {
        return NothingChanged(command, session);
    }
    if (!store.Remove(*media, static_cast<std::size_t>(it - media->begin()), ctx.model)) {
        ShowDriverMessage(nullptr, kMessageDeleteFailed);
        return Failure(command, "the media list or the favourites could not be written");
    }
    // `opened` is const, so its list is unaltered by the removal and `it` still points to the
    // removed record.
    std::cout << "removed media " << it->mediaNumber << " '" << ToUtf8(name) << "'";
    if (users > 0) std::cout << "; " << users << " favourite(s) now use the default media";
    std::cout << "\n";
    return kExitOk;
}

int MediaAdd(Arguments args) { return Edit("media add", kMediaAddHelp, args, true); }
int MediaChange(Arguments args) { return Edit("media change", kMediaChangeHelp, args, false); }

} // namespace ktr::tool
