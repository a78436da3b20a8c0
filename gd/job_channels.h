// The setting and utility jobs of channels 10 to 60: which job shape each
// channel builds and what it carries. The command library builds the jobs
// from this table; tools list it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ktr::gd {

enum class JobShape : std::uint8_t {
    Simple,       // K, then c with a code
    Setting,      // K, then m with a setting parameter block
    UtilityPrint, // K, z, p, n, s (page end), s (job end)
};

inline constexpr char16_t kSettingDocumentName[] = u"// *** Setting Command *** //";
inline constexpr char16_t kUtilityDocumentName[] = u"// *** Utility Command *** //";
inline constexpr char16_t kRawDataType[] = u"RAW";

struct JobChannel {
    std::uint32_t channel;
    JobShape shape;
    std::uint32_t code;     // Simple: the utility code; UtilityPrint: the mode
    std::string_view sends; // what the job carries, for people
};

// Channels without an entry have no job and fail.
inline constexpr JobChannel kJobChannels[] = {
    {10, JobShape::Simple, 2, "c code 2"},
    {11, JobShape::Simple, 1, "c code 1"},
    {12, JobShape::UtilityPrint, 1, "utility print, mode 1"},
    {13, JobShape::UtilityPrint, 3, "utility print, mode 3"},
    {14, JobShape::UtilityPrint, 0, "utility print, mode 0"},
    {15, JobShape::Setting, 0, "count 1; +4 = 1; +8 = 255"},
    {16, JobShape::Setting, 0, "count 2; +4 = 1; +8 = APUI_DWSLEEPTIMER (0 when unreadable); +56 = 1"},
    {17, JobShape::Setting, 0,
     "count 2; +48 = 1; +52 = APUI_SPECIALSET; +56 = 1; +121 = APUI_SPECIALSET_02; +127 = APUI_SPECIALSET_03"},
    {19, JobShape::Setting, 0,
     "count 2; +12 = 1; +16 = APUI_REGPAPERTYPE; +17..20 = r3 r0 r1 r2; +25..28 = r9 r6 r7 r8 of APUI_REGPOSITION; "
     "+56 = 1"},
    {20, JobShape::Setting, 0, "count 3; +56 = 1; +64 and +65 = the job parameter byte"},
    {21, JobShape::Setting, 0, "count 1; +88 = 1; +92 (16 bits) = APUI_REGPAPERTYPE"},
    {22, JobShape::Setting, 0, "count 1; +94 (16 bits) = 0x7201"},
    {23, JobShape::Setting, 0, "count 1; +94 (16 bits) = 0x721B"},
    {24, JobShape::Setting, 0, "count 2; +56 = 1; +96 = 1; +100 = APUI_DWCUTSTOPPOS; +101 = APUI_DWCUTPOS"},
    {28, JobShape::Simple, 0, "c code 0"},
    {29, JobShape::UtilityPrint, 4, "utility print, mode 4"},
    {31, JobShape::Setting, 0, "count 1; +112 = 43; +116 = APUI_SPECIALTEAROFF (0 when unreadable)"},
    {32, JobShape::Simple, 5, "c code 5"},
    {33, JobShape::Simple, 4, "c code 4"},
    {34, JobShape::Setting, 0, "count 1; +120 = 1"},
    {35, JobShape::Setting, 0, "count 1; +104 = 35"},
    {36, JobShape::Setting, 0, "count 1; +104 = 36"},
    {37, JobShape::Setting, 0, "count 1; +104 = 37"},
    {38, JobShape::Setting, 0, "count 1; +104 = 38"},
    {39, JobShape::Setting, 0, "count 1; +104 = 39"},
    {40, JobShape::Setting, 0, "count 1; +104 = 40"},
    {41, JobShape::Setting, 0, "count 1; +104 = 41"},
    {42, JobShape::Setting, 0, "count 1; +112 = 42; reports success whatever happens"},
    {45, JobShape::Simple, 7, "c code 7"},
    {46, JobShape::Simple, 8, "c code 8"},
    {47, JobShape::UtilityPrint, 5, "utility print, mode 5"},
    {48, JobShape::UtilityPrint, 10, "utility print, mode 10, on paper number 307"},
    {49, JobShape::Simple, 9, "c code 9"},
    {50, JobShape::Setting, 0, "count 1; +122 = 1"},
    {51, JobShape::Setting, 0, "count 1; +122 = 2"},
    {52, JobShape::Simple, 10, "c code 10"},
    {53, JobShape::Setting, 0, "count 1; +123 = 1"},
    {54, JobShape::Setting, 0, "count 1; +124 = 1"},
    {55, JobShape::Setting, 0, "count 1; +125 = 1"},
    {56, JobShape::Setting, 0, "count 1; +125 = 2"},
    {57, JobShape::Simple, 11, "c code 11"},
    {58, JobShape::Simple, 12, "c code 12"},
    {59, JobShape::Setting, 0, "count 1; +126 = 1"},
    {60, JobShape::Simple, 13, "c code 13"},
};

// The channel whose job reports success whatever becomes of it.
inline constexpr std::uint32_t kChannelAlwaysSucceeds = 42;

inline std::optional<JobChannel> FindJobChannel(std::uint32_t channel) {
    for (const JobChannel& job : kJobChannels) {
        if (job.channel == channel) return job;
    }
    return std::nullopt;
}

inline constexpr std::u16string_view DocumentName(JobShape shape) {
    return shape == JobShape::UtilityPrint ? kUtilityDocumentName : kSettingDocumentName;
}

inline constexpr std::string_view ShapeName(JobShape shape) {
    switch (shape) {
    case JobShape::Simple: return "simple";
    case JobShape::Setting: return "setting";
    case JobShape::UtilityPrint: return "utility print";
    }
    return "";
}

} // namespace ktr::gd
