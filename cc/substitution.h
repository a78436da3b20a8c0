// Receipt-colour substitution: a document colour registered by the user is
// replaced by the colour chosen for the stock, optionally printed with a
// fixed duty.
#pragma once

#include <cstdint>

#include "cc/buffer.h"
#include "cc/mcc4.h"

namespace ktr::cc {

class ReceiptColours {
public:
    // Keeps the active entries (flags 0x01 and 0x10) of the caller's table,
    // in table order. False on allocation failure.
    bool Build(const Mcc4ReceiptColour* table, std::uint32_t count);

    std::uint32_t count() const { return count_; }

    // The first active entry whose source is (r, g, b), or null.
    const Mcc4ReceiptColour* Find(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
        if (!(redPresent_[r >> 3] & (1u << (r & 7)))) return nullptr;
        const Mcc4ReceiptColour* e = entries_.data();
        for (std::uint32_t i = 0; i < count_; ++i) {
            if (e[i].source[0] == r && e[i].source[1] == g && e[i].source[2] == b) return &e[i];
        }
        return nullptr;
    }

private:
    Buffer<Mcc4ReceiptColour> entries_;
    std::uint32_t count_ = 0;
    std::uint8_t redPresent_[32] = {}; // quick rejection by the red value
};

// Substitutes every pixel of the planar RGB line in place. Replaced pixels of
// a fixed-duty entry get that duty in all four duty planes (4 planes of
// `width` bytes, plane order).
void SubstituteLine(const ReceiptColours& colours, std::uint8_t* rgb, std::uint8_t* duty, std::uint32_t width);

} // namespace ktr::cc
