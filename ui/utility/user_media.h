// User media types: up to ten media of the administrator's own beside the
// printer's preset media, each with a name, a base media kind and eight
// ink duty percentages, kept in the printer's media table. Deleting one
// that stored favourites use moves those favourites to the default media.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spooler.h"
#include "ui/core/printer_settings.h"
#include "ui/core/records.h"

namespace ktr {

namespace user_media {
inline constexpr std::size_t kMaxUserMedia = 10;
inline constexpr std::size_t kNameChars = 31;
inline constexpr std::uint32_t kDutyMax = 100;
inline constexpr std::size_t kDuties = 8;
inline constexpr std::int16_t kDraftQuality = 600;
// The base media kinds in the order the dialog offers them, with their texts.
inline constexpr std::uint32_t kKinds[] = {1, 257, 2, 258, 261};
inline constexpr std::uint32_t kKindTexts[] = {4808, 4809, 4810, 4811, 4812};
// Messages.
inline constexpr std::uint32_t kMessageDelete = 4001;
inline constexpr std::uint32_t kMessageOverwrite = 4002;
inline constexpr std::uint32_t kMessageAdd = 4003;
inline constexpr std::uint32_t kMessageDeleteUsed = 4061;
inline constexpr std::uint32_t kMessageUnsaved = 4062;
inline constexpr std::uint32_t kMessageUnreadable = 4080;
inline constexpr std::uint32_t kMessageNoName = 4081;
inline constexpr std::uint32_t kMessagePreset = 4082;
inline constexpr std::uint32_t kMessageFull = 4083;
inline constexpr std::uint32_t kMessageWriteFailed = 4084;
inline constexpr std::uint32_t kMessageNoSelection = 4085;
inline constexpr std::uint32_t kMessageCurrentMedia = 4114;
inline constexpr std::uint32_t kMessageDeleteFailed = 4115;
} // namespace user_media

using InkDuties = std::array<std::uint32_t, user_media::kDuties>;

bool IsUserMedia(std::uint32_t number);
// The duties a base kind starts with: group 1 black, cyan, magenta,
// yellow, then group 2; by print quality (600 or any other).
InkDuties DefaultDuties(std::uint32_t kind, std::int16_t printQuality);
// A duty typed as text: not a number counts as 0, above 100 is 100.
std::uint32_t DutyFromText(std::u16string_view text);

struct MediaRecordView {
    std::u16string name;
    std::uint32_t kind = 0;
    InkDuties duties{};
};
MediaRecordView ViewOf(const MediaRecord& record);

// What a registration did, or the message that refused it.
enum class RegisterStep { AskAdd, AskOverwrite, Refused };
struct RegisterPlan {
    RegisterStep step = RegisterStep::Refused;
    std::uint32_t message = 0;   // the question or the refusal
    std::size_t index = 0;       // the record overwritten
    std::uint32_t newNumber = 0; // the number a new record gets
};
// How registering `name` would go with the list as it is.
RegisterPlan PlanRegister(std::span<const MediaRecord> media, std::u16string_view name);
// The list after the plan: a new record (number, name, kind, duties) or the
// record's kind and duties overwritten.
std::vector<MediaRecord> ApplyRegister(std::span<const MediaRecord> media, const RegisterPlan& plan,
                                       std::u16string_view name, std::uint32_t kind, const InkDuties& duties);

// The printer's media table and its favourites, read and written as the
// dialog and `ktr media` do.
class UserMediaStore {
public:
    // `settings` writes (an administered handle); `printer` is the sheet's
    // handle the default device mode is built for.
    UserMediaStore(PrinterSettings settings, port::PrinterHandle printer) : settings_(settings), printer_(printer) {}

    std::optional<std::vector<MediaRecord>> Load() const;
    bool Write(std::span<const MediaRecord> media) const;
    // Registers `name` (a new record, or the kind and duties of the record
    // of that name) on the list as it is stored now, planned and written as
    // one edit of the printer's data, so that another process's edit made
    // meanwhile is kept. `done` receives the plan that was carried out, its
    // newNumber the number of the record written (new or overwritten).
    // False when the list cannot be read or written or the plan refuses.
    bool Register(std::u16string_view name, std::uint32_t kind, const InkDuties& duties,
                  RegisterPlan* done = nullptr) const;
    // How many stored favourites use media `number`.
    std::size_t FavouritesUsing(std::uint32_t number) const;
    // Removes the record at `index` (by its number, from the list as it is
    // stored now) and moves the favourites that used it to the default
    // device mode's media, as one edit. False (message 4115) when the list
    // or the favourites could not be written.
    bool Remove(std::span<const MediaRecord> media, std::size_t index, std::uint64_t model) const;

private:
    PrinterSettings settings_;
    port::PrinterHandle printer_;
};

} // namespace ktr
