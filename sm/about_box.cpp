/*
 * Fills and runs a small modal box from a static template whose text controls start empty.
 * RunAboutBox builds the controller on its stack and passes it to the modal run; Initialise then
 * sets the texts, and Command ends the run.
 */
#include "sm/about_box.h"

#include "ktr_version.h"
#include "platform/modal_dialog.h"

namespace ktr::sm {

// The header's extern declaration gives this const array external linkage; without it the array
// would be local to this file.
const char16_t* const kAboutLines[5] = {
    u"Windows 10 and Windows 11, 64-bit",          u"Prismalane KTR-9100E", KTR_VERSION_TEXT,
    u"Copyright (C) 2026 Prismalane Corporation.", u"All rights reserved.",
};

namespace {

using port::ControlKind;

constexpr port::ControlTemplate kControls[] = {
    {kAboutTitle, ControlKind::Text, 50, 10, 230, 16, u""},
    {kAboutVersion, ControlKind::Text, 50, 30, 230, 16, u""},
    {kAboutBlock, ControlKind::Text, 50, 54, 230, 80, u""},
    {port::kCommandOk, ControlKind::Button, 200, 140, 80, 24, u"OK"},
};
constexpr port::DialogTemplate kTemplate{kAboutDialogId, 290, 172, kControls, std::size(kControls)};

class AboutBox : public port::DialogController {
public:
    explicit AboutBox(const std::function<std::u16string(std::uint32_t)>& text) : text_(text) {}

    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        // With an empty function the title and version stay blank, but the block is still filled.
        if (text_) {
            dialog.SetText(kAboutTitle, text_(kTextAboutTitle));
            dialog.SetText(kAboutVersion, text_(kTextAboutVersion));
        }
        std::u16string block;
        for (const char16_t* line : kAboutLines) {
            // Breaks go between lines only, so five lines get four.
            if (!block.empty()) block += u'\n';
            block += line;
        }
        dialog.SetText(kAboutBlock, block);
    }
    void Command(port::ControlId id, port::Notification) override {
        // Cancel closes the box too, though the template has no such button. Needs dialog_, set in
        // Initialise.
        if (id == port::kCommandOk || id == port::kCommandCancel) port::EndModalDialog(*dialog_, static_cast<int>(id));
    }

private:
    // A reference, not a copy: the caller's function must outlive the box.
    const std::function<std::u16string(std::uint32_t)>& text_;
    port::Dialog* dialog_ = nullptr;
};

} // namespace

void RunAboutBox(port::Dialog* owner, const std::function<std::u16string(std::uint32_t)>& text) {
    AboutBox box(text);
    port::RunModalDialog(owner, kTemplate, box);
}

} // namespace ktr::sm
