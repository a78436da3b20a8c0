/*
 * Fetches factory values, papers and media through a model handle that the caller keeps open,
 * since nothing here opens or releases it. Both lists are read in two steps, first the count and
 * then the records, and a failure gives an empty list.
 */
#include "ui/core/model_factory_data.h"

#include <algorithm>

#include "outside/di/zrt45di.h"

namespace ktr {

std::optional<std::uint32_t> ModelFactoryData::RegData(std::uint32_t id) const {
    std::uint32_t value = 0;
    if (!DifmLoadRegData(model_, id, &value, sizeof value)) return std::nullopt;
    return value;
}

std::vector<PaperRecord> ModelFactoryData::Papers() const {
    const std::int32_t count = DifmGetPaperInfo(model_, nullptr, 0);
    if (count <= 0) return {};
    std::vector<PaperRecord> papers(static_cast<std::size_t>(count));
    const std::int32_t filled = DifmGetPaperInfo(model_, papers.data(), 0);
    // The second answer may differ from the first: with 12 records allocated, 9 filled keeps 9, 14
    // keeps 12, and a negative answer keeps none.
    papers.resize(filled > 0 ? std::min<std::size_t>(static_cast<std::size_t>(filled), papers.size()) : 0);
    return papers;
}

std::vector<MediaRecord> ModelFactoryData::Media() const {
    const std::int32_t count = DifmGetMediaDataCnt(model_);
    if (count <= 0) return {};
    std::vector<MediaRecord> media(static_cast<std::size_t>(count));
    const std::int32_t filled = DifmGetMediaData(model_, media.data());
    media.resize(filled > 0 ? std::min<std::size_t>(static_cast<std::size_t>(filled), media.size()) : 0);
    return media;
}

} // namespace ktr
