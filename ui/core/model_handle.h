// The model handle of the device-information library, opened around one
// operation and released when the operation ends.
#pragma once

#include <cstdint>
#include <string>

namespace ktr {

class ModelHandle {
public:
    // Opens the handle for the model name; check with ok().
    ModelHandle();
    // Opens it for a name as the command library does with a record's
    // device name: the model's name, or a printer of this model.
    explicit ModelHandle(const std::u16string& name);
    ~ModelHandle();
    ModelHandle(const ModelHandle&) = delete;
    ModelHandle& operator=(const ModelHandle&) = delete;

    bool ok() const { return handle_ != 0; }
    std::uint64_t get() const { return handle_; }
    // Releases now; false when the library refuses the release.
    bool Release();

private:
    std::uint64_t handle_ = 0;
};

} // namespace ktr
