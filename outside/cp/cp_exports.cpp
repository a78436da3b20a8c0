// The four entry points: a session per dialog, owned by its handle.
#include <cstring>
#include <memory>
#include <type_traits>

#include "outside/cp/custom_paper_dialog.h"
#include "outside/cp/zrt45cp.h"
#include "platform/export.h"
#include "platform/modal_dialog.h"

using namespace ktr;
using namespace ktr::ccpd;

namespace {

// The handle is the session's address: 0 becomes null, and any other value must come from OpenCCPD
// and not be closed yet.
Session* SessionOf(std::uintptr_t handle) { return reinterpret_cast<Session*>(handle); }

} // namespace

KTR_EXPORT std::uintptr_t OpenCCPD(void* pageWindow, void* printer, const PaperRecord* current,
                                   const CallbackRecord* callbacks) {
    return ktr::Guarded<std::uintptr_t>(0, [&]() -> std::uintptr_t {
        if (!callbacks) return 0;
        auto session = std::make_unique<Session>();
        session->pageWindow = pageWindow;
        session->printer = printer;
        // The records are copied, so the caller may drop its own after the call; `current` may be
        // null, `callbacks` may not.
        if (current) session->opened = *current;
        session->callbacks = *callbacks;
        // Ownership passes to the caller with the handle, and CloseCCPD takes it back. An
        // exception before this point frees the session.
        return reinterpret_cast<std::uintptr_t>(session.release());
    });
}

KTR_EXPORT std::int32_t SetCCPDPaperTypeInfo(std::uintptr_t handle, std::uint32_t count, std::uint32_t features,
                                             const void* info) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        Session* session = SessionOf(handle);
        if (!session || !info || count == 0 || count > kPaperTypeBlocks) return 0;
        // Cleared first, so a second call with fewer blocks keeps nothing of the earlier ones.
        session->limits.fill(0);
        std::memcpy(session->limits.data(), info, std::size_t{count} * kPaperTypeBlockValues * sizeof(std::int32_t));
        session->classes = 0;
        for (std::uint32_t b = 0; b < count; ++b) {
            // The first value of each block holds its class bits; blocks with 1 and 4 give 5.
            session->classes |= static_cast<std::uint32_t>(session->limits[b * kPaperTypeBlockValues]);
        }
        session->features = features;
        return 1;
    });
}

KTR_EXPORT std::int32_t DispCCPD(std::uintptr_t handle, DialogState* state, std::uint32_t) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        Session* session = SessionOf(handle);
        // Without any class bit there is nothing to show, so SetCCPDPaperTypeInfo has to succeed
        // before this call.
        if (!session || !state || session->classes == 0) return 0;
        const auto controller = MakeCustomPaperDialog(*session, *state);
        const std::int32_t code =
            port::RunModalDialog(static_cast<port::Dialog*>(state->pageWindow), CustomPaperTemplate(), *controller);
        // Only code 1 counts as success; any other end of the dialog returns 0, the same as a
        // failure.
        return code == 1 ? 1 : 0;
    });
}

KTR_EXPORT std::int32_t CloseCCPD(std::uintptr_t handle) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        // Deleting null does nothing, so handle 0 also returns 1.
        delete SessionOf(handle);
        return 1;
    });
}

// A signature that drifts from the function types callers use stops the build here.
static_assert(std::is_same_v<decltype(&OpenCCPD), OpenFunction>);
static_assert(std::is_same_v<decltype(&SetCCPDPaperTypeInfo), SetPaperTypeInfoFunction>);
static_assert(std::is_same_v<decltype(&DispCCPD), DisplayFunction>);
static_assert(std::is_same_v<decltype(&CloseCCPD), CloseFunction>);
