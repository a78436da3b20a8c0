/*
 * Filters the caller's colour table down to its active entries, then replaces matching pixels of a
 * line and marks their duty where the entry asks for it. Build must run before SubstituteLine,
 * which does nothing while no entry is held.
 */
#include "cc/substitution.h"

namespace ktr::cc {

bool ReceiptColours::Build(const Mcc4ReceiptColour* table, std::uint32_t count) {
    count_ = 0;
    std::uint32_t active = 0;
    if (table) {
        for (std::uint32_t i = 0; i < count; ++i)
            active += (table[i].flags & kReceiptColourActive) == kReceiptColourActive;
    }
    // Counting first gives the exact size to allocate. A null table leaves active at 0, which also
    // keeps the loop below from reading it.
    if (!entries_.Allocate(active)) return false;
    for (std::uint32_t i = 0; active && i < count; ++i) {
        if ((table[i].flags & kReceiptColourActive) != kReceiptColourActive) continue;
        entries_.data()[count_++] = table[i];
        const std::uint8_t r = table[i].source[0];
        // One bit per red value: 200 sets bit 0 of byte 25.
        redPresent_[r >> 3] |= static_cast<std::uint8_t>(1u << (r & 7));
    }
    return true;
}

void SubstituteLine(const ReceiptColours& colours, std::uint8_t* rgb, std::uint8_t* duty, std::uint32_t width) {
    if (colours.count() == 0) return;
    std::uint8_t* r = rgb;
    std::uint8_t* g = rgb + width;
    std::uint8_t* b = rgb + 2 * std::size_t(width);
    for (std::uint32_t x = 0; x < width; ++x) {
        const Mcc4ReceiptColour* e = colours.Find(r[x], g[x], b[x]);
        if (!e) continue;
        r[x] = e->replacement[0];
        g[x] = e->replacement[1];
        b[x] = e->replacement[2];
        if (e->flags & kReceiptColourFixedDuty) {
            for (int p = 0; p < 4; ++p) duty[p * std::size_t(width) + x] = kReceiptColourDuty;
        }
    }
}

} // namespace ktr::cc
