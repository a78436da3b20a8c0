// MCC4Preview on any bitmap header and settings: the first 80 bytes are
// the colour settings, the next 40 the source's header, the rest its
// pixels. The caller's buffers are as large as their headers say (a
// header past the small limits here is not tried); whatever the header
// holds, the preview refuses it or writes only inside the picture.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cc/mcc4.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ktr;
    constexpr std::size_t kHead = 40;
    if (size < kMcc4PreviewSettingsSize + kHead) return 0;
    const std::uint8_t* settings = data;
    const std::uint8_t* head = data + kMcc4PreviewSettingsSize;
    std::uint32_t headerSize = 0;
    std::int32_t width = 0, height = 0;
    std::memcpy(&headerSize, head, 4);
    std::memcpy(&width, head + 4, 4);
    std::memcpy(&height, head + 8, 4);
    const std::int64_t rows = height < 0 ? -std::int64_t{height} : height;
    if (headerSize > 2048 || width < -300 || width > 300 || rows > 300) return 0;
    const std::size_t rowBytes = (3 * static_cast<std::size_t>(std::max(width, 0)) + 3) & ~std::size_t{3};
    const std::size_t total = std::max<std::size_t>(headerSize, kHead) + rowBytes * static_cast<std::size_t>(rows);
    std::vector<std::uint8_t> src(total), dst(total);
    std::memcpy(src.data(), head, kHead);
    const std::uint8_t* pixels = head + kHead;
    const std::size_t given = size - kMcc4PreviewSettingsSize - kHead;
    for (std::size_t i = kHead; i < total && given > 0; ++i) src[i] = pixels[(i - kHead) % given];
    std::memcpy(dst.data(), head, kHead);
    std::vector<std::uint8_t> block(settings, settings + kMcc4PreviewSettingsSize);
    (void)MCC4Preview(src.data(), dst.data(), block.data());
    (void)MCC4Preview(src.data(), src.data(), block.data());
    return 0;
}
