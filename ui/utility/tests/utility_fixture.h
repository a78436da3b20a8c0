// A fresh store with the printer "Label" on a simulated printer that runs
// in this process on a free loopback port, installed as the driver installs
// it, and the printer sheet's context opened on it (as the utility page
// finds it). Message boxes and modal dialogs go through the headless host.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "outside/di/zrt45di.h"
#include "outside/printer/simulator_server.h"
#include "platform/message_box.h"
#include "platform/posix/headless/headless_dialog.h"
#include "platform/posix/headless/headless_host.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "tests/support/temp_store.h"
#include "ui/core/administered_printer.h"
#include "ui/core/driver_ui_types.h"
#include "ui/core/page_services.h"
#include "ui/core/printer_events.h"
#include "ui/core/property_sheet_context.h"
#include "ui/core/property_sheets.h"

namespace ktr::test {

inline constexpr char16_t kLabel[] = u"Label";

class UtilityFixture : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        // No status monitor runs unless a test says so: the machine's own
        // process list may hold one another test started.
        headless::SetRunningPrograms(std::vector<std::u16string>{});
        runtime_ = store_.folder() / "runtime";
        std::filesystem::create_directory(runtime_);
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        printer::SimulatorOptions options;
        options.listen = "127.0.0.1:0";
        options.stateFolder = store_.folder() / "state";
        options.outputFolder = store_.folder() / "pages";
        simulator_ = std::make_unique<printer::SimulatorServer>(options);
        std::string error;
        ASSERT_TRUE(simulator_->Start(error)) << error;
        ASSERT_TRUE(AddInstalled(kLabel, FromUtf8("socket://" + simulator_->address())));
        ASSERT_TRUE(OpenSheet(kLabel));
    }

    void TearDown() override {
        admin_.reset();
        CloseSheet();
        if (simulator_) simulator_->Stop();
        headless::Reset();
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    static bool AddInstalled(const char16_t* name, const std::u16string& portName) {
        port::NewPrinter p;
        p.name = name;
        p.portName = portName;
        return port::AddPrinter(p) && InstallPrinter(name) == 1;
    }

    // The printer sheet's start reason without a host: no pages.
    bool OpenSheet(const char16_t* name) {
        CloseSheet();
        header_ = {};
        header_.cbSize = sizeof header_;
        header_.pszPrinterName = name;
        info_ = {};
        info_.cbSize = sizeof info_;
        info_.Reason = PROPSHEETUI_REASON_INIT;
        info_.lParamInit = reinterpret_cast<std::intptr_t>(&header_);
        open_ = true;
        return DevicePropertySheets(&info_, 0, {}) == 1 && CurrentSheet() != nullptr;
    }

    void CloseSheet() {
        if (!open_) return;
        info_.Reason = PROPSHEETUI_REASON_DESTROY;
        DevicePropertySheets(&info_, 0, {});
        open_ = false;
    }

    // The sheet on a printer nobody answers at (its port refuses): the
    // waiting functions never report, so the dialogs wait for the test.
    bool OpenAwayPrinter() { return AddInstalled(u"Away", u"socket://127.0.0.1:9") && OpenSheet(u"Away"); }

    PropertySheetContext& ctx() { return *CurrentSheet(); }
    // The printer data of the sheet's printer, writable.
    PrinterSettings Admin() {
        admin_ = std::make_unique<AdministeredPrinter>(ctx().printerName);
        return admin_->settings();
    }
    printer::DeviceModel& device() { return simulator_->device(); }

    // The texts of the message boxes shown since the last call.
    static std::vector<std::string> Shown() {
        std::vector<std::string> texts;
        for (const auto& m : headless::TakeShownMessages()) texts.push_back(ToUtf8(m.text));
        return texts;
    }

    // The text of message `id` of the model, as a message box shows it.
    std::string Message(std::uint32_t id) {
        std::uint32_t bytes = 0;
        if (!DifmGetRealDataMsg(ctx().model, id, nullptr, &bytes, nullptr, nullptr, nullptr)) return {};
        bytes += 2; // room for the terminator
        std::u16string text(bytes / 2, u'\0');
        DifmGetRealDataMsg(ctx().model, id, text.data(), &bytes, nullptr, nullptr, nullptr);
        while (!text.empty() && text.back() == 0) text.pop_back();
        return ToUtf8(text);
    }

    TempStore store_;
    std::unique_ptr<AdministeredPrinter> admin_;
    std::filesystem::path runtime_;
    std::unique_ptr<printer::SimulatorServer> simulator_;
    PROPSHEETUI_INFO info_{};
    DEVICEPROPERTYHEADER header_{};
    bool open_ = false;
};

} // namespace ktr::test
