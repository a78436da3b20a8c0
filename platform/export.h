// Marks the C entry points a library of the package exports by name.
#pragma once

#if defined(_WIN32)
#define KTR_EXPORT extern "C" __declspec(dllexport)
#else
#define KTR_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace ktr {

// Runs an entry point's body: whatever it throws (a path no file system can
// name, memory that cannot be had) stays inside the library and the entry
// point gives its documented failure result instead.
template <typename Result, typename Body>
Result Guarded(Result onFailure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return onFailure;
    }
}

// The same for an entry point without a result.
template <typename Body>
void GuardedVoid(Body&& body) noexcept {
    try {
        body();
    } catch (...) {}
}

} // namespace ktr
