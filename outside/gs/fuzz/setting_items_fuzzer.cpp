// GetSettingStatus's decoding of the printer's data blocks: the first byte
// picks an item, the rest is the block's data. A block that holds enough
// for its item is decoded into a buffer of just the value's size; one that
// holds less is refused before decoding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "outside/gs/setting_items.h"
#include "outside/gs/zrt45gs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ktr::gs;
    if (size == 0) return 0;
    static constexpr std::int32_t kItems[] = {
        kItemSleepTimes,  kItemSpecial,  kItemRegistration, kItemRegistrationClass, kItemCapabilities, kItemCutStop,
        kItemCutPosition, kItemCutFlags, kItemTearOff,      kItemSpecial2,          kItemDensity,      kItemSpecial3};
    const std::int32_t item = data[0] < std::size(kItems) ? kItems[data[0]] : data[0];
    const auto source = SourceOfSettingItem(item);
    if (!source) return 0;
    if (source->bytes == 0) std::abort();
    // The block's data in a buffer of its own, so that a read past it shows.
    const std::size_t length = size - 1;
    auto block = std::make_unique<std::uint8_t[]>(length);
    std::copy(data + 1, data + size, block.get());
    if (length < source->atLeast) return 0;
    auto value = std::make_unique<std::uint8_t[]>(source->bytes);
    DecodeSettingItem(item, {block.get(), length}, value.get());
    return 0;
}
