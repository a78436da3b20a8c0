// Modal dialogs: a controller shown on a dialog of its own template, owned
// by a page or another dialog, until the controller ends it with a code.
#pragma once

#include <cstdint>

#include "platform/dialog.h"
#include "platform/dialog_controller.h"
#include "platform/library.h"
#include "platform/posted_message.h"

namespace ktr::port {

// Runs the dialog of `dialogTemplate` with `controller` and returns the code
// the controller ended it with; -1 when the dialog cannot be created. The
// controller outlives the call; its Destroy() runs before the call returns.
KTR_PORT_API std::int32_t RunModalDialog(Dialog* owner, const DialogTemplate& dialogTemplate,
                                         DialogController& controller);

// Where this process's modal dialogs find their templates from now on: the
// resources of `library` (null: the module running the dialog). Portable
// templates, as the headless host shows them, need no library.
KTR_PORT_API void UseDialogResources(LibraryHandle library);

// Ends the modal dialog `dialog` with `code` once the controller's current
// call has returned. False when `dialog` is not a running modal dialog.
KTR_PORT_API bool EndModalDialog(Dialog& dialog, std::int32_t code);

// Greys (or restores) the Close item of the dialog's system menu.
KTR_PORT_API void EnableCloseCommand(Dialog& dialog, bool enabled);

// Minimises the dialog's window to the task bar, where the user finds it
// again; restores it (shown, its normal size, in front).
KTR_PORT_API void MinimiseWindow(Dialog& dialog);
KTR_PORT_API void RestoreWindow(Dialog& dialog);

// Command ids every dialog knows: the default button, Cancel (Escape and
// the Close item), and the "Yes" answer some workers send.
inline constexpr ControlId kCommandOk = 1;
inline constexpr ControlId kCommandCancel = 2;
inline constexpr ControlId kCommandYes = 6;

} // namespace ktr::port
