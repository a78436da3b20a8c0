/*
 * Maps the model in either constructor and unmaps it at most once, through an early Release or the
 * destructor.
 */
#include "ui/core/model_handle.h"

#include "outside/di/zrt45di.h"
#include "ui/core/records.h"

namespace ktr {

ModelHandle::ModelHandle() : handle_(DifmMapper(difm::kMapperKind, kModelName)) {}

ModelHandle::ModelHandle(const std::u16string& name) : handle_(DifmMapper(difm::kMapperKind, name.c_str())) {}

ModelHandle::~ModelHandle() { Release(); }

bool ModelHandle::Release() {
    if (handle_ == 0) return false;
    const bool released = DifmUnMapper(difm::kMapperKind, handle_) != 0;
    // Cleared even when the library refuses, so the destructor does not try the same handle again.
    handle_ = 0;
    return released;
}

} // namespace ktr
