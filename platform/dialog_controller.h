// What a page or modal dialog does when its window is used: the calls the
// platform's dialog procedure (or the headless host) makes on a page's
// controller. Every call runs on the dialog's own thread.
#pragma once

#include <cstdint>
#include <span>

#include "platform/canvas.h"
#include "platform/dialog.h"

namespace ktr::port {

enum class Notification {
    Clicked,          // a button, check box or radio
    EditChanged,      // the text of an edit control changed
    SelectionChanged, // a combo box or list picked another item
    FocusLost,
    FocusGained, // an edit or combo box took the keyboard focus
};

// What the system tells a dialog's window: the machine going to sleep or
// waking up, and the user's session ending (log-off or shutdown).
enum class SystemEvent {
    Suspend,
    Resume,
    SessionEnd,
};

// Results of Apply, as the sheet host takes them.
inline constexpr std::int32_t kApplyOk = 0;
inline constexpr std::int32_t kApplyRefused = 2; // stay on the page

class DialogController {
public:
    virtual ~DialogController() = default;

    virtual void Initialise(Dialog& dialog) = 0;
    virtual void Activate() {}
    virtual void Command(ControlId, Notification) {}
    // An up-down control stepped by `step` (+1 up, -1 down).
    virtual void Spin(ControlId, std::int32_t) {}
    virtual void Scroll(ControlId, std::int32_t) {}
    virtual void Draw(ControlId, Canvas&) {}
    // The same with the control's state: a button held down, a control
    // holding the focus. Controllers that draw no state need only Draw.
    struct DrawState {
        bool pressed = false;
        bool focused = false;
    };
    virtual void DrawItem(ControlId id, Canvas& canvas, const DrawState&) { Draw(id, canvas); }
    virtual std::int32_t Apply() { return kApplyOk; }
    // The sheet's Cancel button: false keeps the sheet open.
    virtual bool QueryCancel() { return true; }
    virtual void Help() {}
    // Context help (F1) on a control.
    virtual void ContextHelp(ControlId) {}
    // A right-click on a control (kWindow: on none) at `screen`, a point on
    // the screen.
    virtual void ContextMenu(ControlId, Point) {}
    virtual void Timer(std::uint32_t) {}
    virtual void System(SystemEvent) {}
    // A message another thread posted to this dialog's MessageWindow()
    // with PostWindowMessage: its parameter and the bytes its long
    // parameter points at (its own copy; empty for none).
    virtual void Posted(std::uint32_t, std::uintptr_t, std::span<const std::uint8_t>) {}
    virtual void Destroy() {}
};

// A template in the form every platform can show: the window's design size
// and its controls with their design rectangles (96 dpi pixels).
enum class ControlKind {
    Text,     // static text
    Group,    // group box
    Button,   // push button
    CheckBox, // auto check box
    Radio,    // auto radio button; a new group starts at `groupStart`
    Edit,
    Combo, // drop-down list
    ListView,
    TrackBar,
    UpDown, // attached to the edit before it
    ScrollBar,
    Progress,
    Icon,    // static control holding an icon
    Picture, // owner-drawn static control
};

struct ControlTemplate {
    ControlId id;
    ControlKind kind;
    std::int32_t left, top, width, height;
    const char16_t* caption; // placeholder; the page sets the real text
    bool groupStart = false;
};

struct DialogTemplate {
    std::uint32_t id;
    std::int32_t width, height;
    const ControlTemplate* controls;
    std::size_t controlCount;
};

} // namespace ktr::port
