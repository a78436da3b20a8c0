// What choosing a paper or a media type does to the settings, shared by
// the paper page and `ktr settings --set`.
#pragma once

#include <cstdint>

#include "ui/core/records.h"

namespace ktr {

struct PaperChoiceResult {
    bool taken = false;           // false: the paper cannot be printed here (UI text 5311)
    bool cutCountsRaised = false; // message 4109
};

// Makes `paper` the settings' paper: a kind-132 paper forces rotation on,
// leaving kind 132 clears it; the paper's unit choice comes along; with the
// cutter on, short labels raise both cut counts.
PaperChoiceResult ChoosePaper(DevMode& dm, const PaperRecord& paper, bool smallMargin);

// Makes `media` the settings' media type. Returns the message to show:
// 4110 for a slow-drying media (the paper option is held at 10), 4113 when
// leaving one, else 0.
std::uint32_t ChooseMedia(DevMode& dm, const MediaRecord& media);

} // namespace ktr
