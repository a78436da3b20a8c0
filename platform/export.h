// Marks the C entry points a library of the package exports by name.
#pragma once

#if defined(_WIN32)
#define KTR_EXPORT extern "C" __declspec(dllexport)
#else
#define KTR_EXPORT extern "C" __attribute__((visibility("default")))
#endif
