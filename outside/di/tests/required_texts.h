// The text and message numbers the driver's pages, dialogs and programs ask
// the device-information library for.
#pragma once

#include <cstdint>

namespace ktr::difm::test {

inline constexpr std::uint32_t kRequiredTexts[] = {4713, 4714};

struct RequiredMessage {
    std::uint32_t id;
    bool insert;   // holds one %s
    bool question; // asked with Yes and No
};
inline constexpr RequiredMessage kRequiredMessages[] = {
    {4003, true, true},
};

} // namespace ktr::difm::test
