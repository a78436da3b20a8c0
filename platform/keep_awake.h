// Asking the system not to sleep while a long printer operation runs.
#pragma once

#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

// Continuous, system required; false when the system refuses.
KTR_PORT_API bool KeepSystemAwake(bool awake);

// Holds the request for its lifetime.
class StayAwake {
public:
    StayAwake() { KeepSystemAwake(true); }
    ~StayAwake() { KeepSystemAwake(false); }
    StayAwake(const StayAwake&) = delete;
    StayAwake& operator=(const StayAwake&) = delete;
};

} // namespace ktr::port
