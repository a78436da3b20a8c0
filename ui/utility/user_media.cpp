/*
 * Plans and carries out changes to the printer's media table. PlanRegister only decides, from the
 * list it is given, whether a name adds a record, overwrites one or is refused; ApplyRegister
 * turns that plan into a new list and leaves its input alone. UserMediaStore's Register and Remove
 * load the table again inside an edit of the printer's data, so they change the stored list rather
 * than a caller's older copy.
 */
#include "ui/utility/user_media.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/text.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/printer_settings.h"
#include "ui/paper/favourites.h"

namespace ktr {

namespace {

using namespace user_media;

struct KindDuties {
    std::uint32_t kind;
    InkDuties draft; // print quality 600
    InkDuties other;
};
// The kinds here must cover kKinds, which the dialog offers: a kind without a row would start with
// all its duties at 0.
constexpr KindDuties kDefaults[] = {
    {1, {46, 50, 50, 50, 40, 40, 40, 40}, {46, 50, 50, 50, 40, 40, 40, 40}},
    {257, {55, 59, 61, 59, 52, 52, 54, 52}, {50, 55, 57, 55, 47, 48, 50, 48}},
    {2, {46, 50, 50, 50, 40, 40, 40, 40}, {46, 50, 50, 50, 40, 40, 40, 40}},
    {258, {85, 80, 80, 80, 85, 75, 75, 75}, {71, 67, 67, 67, 71, 62, 62, 62}},
    {261, {77, 77, 77, 77, 64, 68, 64, 77}, {74, 68, 68, 68, 74, 56, 60, 56}},
};

} // namespace

// The number alone tells a user record from a preset; both ends of the range belong to it.
bool IsUserMedia(std::uint32_t number) { return number >= kFirstDutyMedia && number <= kLastDutyMedia; }

// Kind 258, for example, starts black of group 1 at 85 for quality 600 and at 71 for any other; an
// unknown kind gets eight zeros.
InkDuties DefaultDuties(std::uint32_t kind, std::int16_t printQuality) {
    for (const auto& d : kDefaults) {
        if (d.kind == kind) return printQuality == kDraftQuality ? d.draft : d.other;
    }
    return {};
}

std::uint32_t DutyFromText(std::u16string_view text) {
    std::uint32_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return 0;
        // Capping at 101 in each round keeps a long row of digits from overflowing: "250" goes 2,
        // 25, 101, and the last min makes it 100. Empty text stays 0.
        value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(c - u'0'), kDutyMax + 1);
    }
    return std::min(value, kDutyMax);
}

MediaRecordView ViewOf(const MediaRecord& record) {
    MediaRecordView view;
    view.name = std::u16string(FieldText(record.mediaName));
    view.kind = record.mediaClass;
    // The copy takes its length from the record, so inkDuty and InkDuties must keep the same
    // number of elements.
    std::copy(std::begin(record.inkDuty), std::end(record.inkDuty), view.duties.begin());
    return view;
}

RegisterPlan PlanRegister(std::span<const MediaRecord> media, std::u16string_view name) {
    RegisterPlan plan;
    // Refused before the search, so that an empty name cannot match a record without a name.
    if (name.empty()) {
        plan.message = kMessageNoName;
        return plan;
    }
    for (std::size_t i = 0; i < media.size(); ++i) {
        if (FieldText(media[i].mediaName) != name) continue;
        // The first record of that name decides. A preset's name leaves the step at Refused, so
        // presets cannot be overwritten through a registration.
        if (IsUserMedia(media[i].mediaNumber)) {
            plan.step = RegisterStep::AskOverwrite;
            plan.message = kMessageOverwrite;
            plan.index = i;
        } else {
            plan.message = kMessagePreset;
        }
        return plan;
    }
    const auto users = static_cast<std::size_t>(
        std::count_if(media.begin(), media.end(), [](const MediaRecord& m) { return IsUserMedia(m.mediaNumber); }));
    // Takes the lowest unused number, so one freed by a deletion is given out again: with the
    // first and third taken, the second is chosen.
    std::uint32_t number = kFirstDutyMedia;
    while (number <= kLastDutyMedia &&
           std::any_of(media.begin(), media.end(), [&](const MediaRecord& m) { return m.mediaNumber == number; })) {
        ++number;
    }
    if (users >= kMaxUserMedia || number > kLastDutyMedia) {
        plan.message = kMessageFull;
        return plan;
    }
    plan.step = RegisterStep::AskAdd;
    plan.message = kMessageAdd;
    plan.newNumber = number;
    return plan;
}

std::vector<MediaRecord> ApplyRegister(std::span<const MediaRecord> media, const RegisterPlan& plan,
                                       std::u16string_view name, std::uint32_t kind, const InkDuties& duties) {
    // Works on a copy; a refused plan, or an index beyond the list, gives the list back unchanged.
    std::vector<MediaRecord> out(media.begin(), media.end());
    MediaRecord* record = nullptr;
    if (plan.step == RegisterStep::AskAdd) {
        out.push_back(MediaRecord{});
        record = &out.back();
        record->mediaNumber = plan.newNumber;
        SetFieldText(record->mediaName, name.substr(0, kNameChars));
    } else if (plan.step == RegisterStep::AskOverwrite && plan.index < out.size()) {
        record = &out[plan.index];
    } else {
        return out;
    }
    // An overwritten record keeps its number and name, so favourites that refer to the number
    // still find it.
    record->mediaClass = kind;
    for (std::size_t i = 0; i < kDuties; ++i) record->inkDuty[i] = std::min(duties[i], kDutyMax);
    return out;
}

std::optional<std::vector<MediaRecord>> UserMediaStore::Load() const {
    auto media = settings_.MediaTable();
    // An empty table counts as unreadable, which keeps Register and Remove from building a new
    // table out of nothing.
    if (!media || media->empty()) return std::nullopt;
    return media;
}

bool UserMediaStore::Write(std::span<const MediaRecord> media) const { return settings_.WriteMediaTable(media); }

bool UserMediaStore::Register(std::u16string_view name, std::uint32_t kind, const InkDuties& duties,
                              RegisterPlan* done) const {
    return EditPrinterData(settings_.printer(), [&] {
        const auto media = Load();
        if (!media) return false;
        // Planned again on the list just loaded, because indexes and free numbers from an earlier
        // plan may no longer fit.
        const RegisterPlan plan = PlanRegister(*media, name);
        if (plan.step != RegisterStep::AskAdd && plan.step != RegisterStep::AskOverwrite) return false;
        if (done) {
            *done = plan;
            // An overwrite plan carries no number of its own, so the record's is filled in. This
            // happens before the write: only the return value tells whether it succeeded.
            if (plan.step == RegisterStep::AskOverwrite) done->newNumber = (*media)[plan.index].mediaNumber;
        }
        return Write(ApplyRegister(*media, plan, name, kind, duties));
    });
}

std::size_t UserMediaStore::FavouritesUsing(std::uint32_t number) const {
    std::string error;
    const auto stored = ReadFavourites(settings_, error);
    if (!stored) return 0;
    std::size_t n = 0;
    // The stored count is not trusted beyond the slots the block has.
    for (std::size_t i = 0; i < stored->count && i < favourites::kSlots; ++i) {
        if (stored->block.slots[i].settings.mediaNumber == number) ++n;
    }
    return n;
}

bool UserMediaStore::Remove(std::span<const MediaRecord> media, std::size_t index, std::uint64_t model) const {
    if (index >= media.size()) return false;
    // The index belongs to the caller's list and may point elsewhere in the stored one, so only
    // the number is carried over.
    const std::uint32_t number = media[index].mediaNumber;
    const PrinterSettings& settings = settings_;
    PrinterDataUnit unit(settings.printer(), port::DataUnit::Edit);
    if (!unit.began()) return false;
    auto stored = Load();
    if (!stored) return false;
    std::vector<MediaRecord> shorter = std::move(*stored);
    std::erase_if(shorter, [number](const MediaRecord& m) { return m.mediaNumber == number; });
    if (!settings.WriteMediaTable(shorter)) return false;
    std::string error;
    auto favourites = ReadFavourites(settings, error);
    // Without readable favourites there is nothing to move, and the deletion stands.
    if (!favourites) return unit.End(true);
    bool used = false;
    for (std::size_t i = 0; i < favourites->count && i < favourites::kSlots; ++i) {
        used = used || favourites->block.slots[i].settings.mediaNumber == number;
    }
    if (!used) return unit.End(true);
    // The default device mode is built only when a favourite needs its media number; the
    // favourites' other settings stay as they are.
    DevMode defaults{};
    if (!BuildDefaultDevMode(model, printer_, defaults)) return false;
    for (std::size_t i = 0; i < favourites->count && i < favourites::kSlots; ++i) {
        DevMode& dm = favourites->block.slots[i].settings;
        if (dm.mediaNumber == number) dm.mediaNumber = defaults.mediaNumber;
    }
    return WriteFavouritesWithCount(settings, favourites->count, favourites->block) && unit.End(true);
}

} // namespace ktr
