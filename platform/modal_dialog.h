// Modal dialogs: a template and the controller that runs it, shown over
// an owner window until the controller ends it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/dialog.h"
#include "platform/dialog_controller.h"

namespace ktr::port {

inline constexpr std::intptr_t kDialogOk = 1;
inline constexpr std::intptr_t kDialogCancel = 2;
inline constexpr std::intptr_t kDialogFailed = -1;

// The value the controller passed to Dialog::EndDialog; kDialogCancel when
// the dialog was closed another way, kDialogFailed when it could not be
// shown.
KTR_PORT_API std::intptr_t RunModalDialog(Dialog* owner, const DialogTemplate& dialogTemplate,
                                          std::unique_ptr<DialogController> controller);

} // namespace ktr::port
