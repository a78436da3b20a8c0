// Model handles: small counted objects kept in a table of live handles, so
// that a handle that was never given out, or was released, is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ktr::difm {

// How the caller named the model when it asked for the handle (a device
// mode names it by its device name, the model name).
enum class NamedBy { ModelName, FamilyName, Printer };

struct ModelHandle {
    NamedBy namedBy = NamedBy::ModelName;
    std::u16string name; // the name as given (the printer's name for a printer)
};

// The handle's object while it is live; null otherwise. The object stays
// valid for the caller even when another thread releases the handle.
std::shared_ptr<const ModelHandle> FindHandle(std::uint64_t handle);

inline bool IsLive(std::uint64_t handle) { return FindHandle(handle) != nullptr; }

} // namespace ktr::difm
