// Deciding whether a name handed to the mapper stands for this model.
#pragma once

#include <optional>
#include <string>

#include "outside/di/handles.h"

namespace ktr::difm {

// The longest name the mapper reads: the longest printer name the spooler
// allows and more than a device mode's 32-character device name.
inline constexpr std::size_t kMaxNameChars = 260;

// Reads a NUL-terminated name of at most kMaxNameChars characters; nothing
// when there is no terminator within that bound.
std::optional<std::u16string> ReadName(const char16_t* name);

// The model name, the family name, a device name equal to the model name,
// or a printer whose driver is this model's.
std::optional<ModelHandle> IdentifyModel(const std::u16string& name);

// True when the spooler knows a printer of that name driven by this model.
bool IsPrinterOfThisModel(const std::u16string& printerName);

} // namespace ktr::difm
