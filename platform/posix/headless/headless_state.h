// What the headless host's services keep for its modal dialogs: the test's
// driver, the time-out and the list of dialogs run.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/posix/headless/headless_host.h"

namespace ktr::headless {

ModalDriver CurrentModalDriver();
std::chrono::milliseconds CurrentModalTimeout();
void NoteModalDialog(std::uint32_t templateId);

} // namespace ktr::headless
