// A printer in a fresh store, and a small property-sheet host: it takes
// the pages the sheet adds, opens any of them in the headless dialog host,
// and answers a page's set-result call as the common host does.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/headless/headless_dialog.h"
#include "platform/posix/headless/headless_host.h"
#include "platform/property_sheet.h"
#include "ui/core/property_sheets.h"
#include "ui/core/tests/core_fixture.h"
#include "ui/sheet_pages.h"

namespace ktr::test {

// Each modal dialog shown runs the next script, which acts on it as a
// person would; a dialog the script does not end is cancelled.
using ModalScript = std::function<void(headless::HeadlessDialog&)>;
void ScriptModalDialogs(std::vector<ModalScript> scripts);

class SheetFixture : public CoreFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the document sheet on the printer; the start reason's result.
    std::int32_t StartDocumentSheet(DevMode* in = nullptr, std::uint32_t mode = DM_OUT_BUFFER);
    std::int32_t DestroySheet();
    // The set-result reason for a page handle with a result.
    std::int32_t SetResult(void* page, std::intptr_t result);
    // Opens the page whose template is `templateId` (it must be in the
    // sheet) in the headless host.
    headless::HeadlessDialog& OpenPage(std::uint32_t templateId);
    std::vector<std::uint32_t> PageTemplates() const;

    static std::intptr_t HostCallback(void* sheet, std::uint32_t function, std::intptr_t first, std::intptr_t second);

    struct AddedPage {
        port::SheetPage page;
        void* handle;
    };
    std::vector<AddedPage> added_;
    PROPSHEETUI_INFO info_{};
    DOCUMENTPROPERTYHEADER header_{};
    DevMode out_{};
    int setResults_ = 0;
    std::unique_ptr<headless::HeadlessDialog> frame_;
    std::unique_ptr<headless::HeadlessDialog> page_;
};

} // namespace ktr::test
