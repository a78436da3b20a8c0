// The document sheet of a printer, opened without a window: its pages run
// in the headless dialog host on a device mode, so that a command changes
// settings through the pages' own controls, rules and messages. Message
// boxes are answered with their first button and kept as notes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/headless/headless_dialog.h"
#include "platform/property_sheet.h"
#include "platform/spooler.h"
#include "ui/core/driver_ui_types.h"
#include "ui/core/records.h"

namespace ktr {
struct PropertySheetContext;
}

namespace ktr::tool {

class DocumentSheet {
public:
    DocumentSheet();
    ~DocumentSheet();
    DocumentSheet(const DocumentSheet&) = delete;
    DocumentSheet& operator=(const DocumentSheet&) = delete;

    // Starts the sheet on the printer with `settings` to edit; false with
    // `error` when it cannot be had.
    bool Open(std::u16string_view printer, const DevMode& settings, std::string& error);

    // Opens the page of `templateId` (applying and closing the one open
    // before); null when the sheet has no such page.
    headless::HeadlessDialog* Page(std::uint32_t templateId);

    // The settings as the pages have made them.
    const DevMode& working() const;
    PropertySheetContext& context() const;

    // Applies the open page, as OK does; false when the page refuses.
    bool Apply();

    // The messages shown since the last call, each on one line.
    std::vector<std::string> TakeMessages();

private:
    static std::intptr_t HostCallback(void* sheet, std::uint32_t function, std::intptr_t first, std::intptr_t second);

    struct AddedPage {
        port::SheetPage page;
        void* handle;
    };
    std::vector<AddedPage> added_;
    PROPSHEETUI_INFO info_{};
    DOCUMENTPROPERTYHEADER header_{};
    std::u16string printer_;
    port::PrinterHandle handle_ = nullptr;
    std::uint32_t pageTemplate_ = 0;
    DevMode in_{};
    DevMode out_{};
    bool open_ = false;
    std::shared_ptr<std::vector<std::string>> messages_;
    std::unique_ptr<headless::HeadlessDialog> frame_;
    std::unique_ptr<headless::HeadlessDialog> page_;
};

} // namespace ktr::tool
