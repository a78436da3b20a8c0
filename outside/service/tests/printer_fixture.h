// A fresh store with a printer "Label" whose port is a simulated printer
// running in this process on a free loopback port, and a private runtime
// folder so that this test's pipes meet no other test's.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "outside/printer/simulator_server.h"
#include "platform/spooler.h"
#include "tests/support/temp_store.h"

namespace ktr::service::test {

class PrinterFixture : public ::testing::Test {
protected:
    void SetUp() override {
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
        portName_ = "socket://" + simulator_->address();
        port::NewPrinter p;
        p.name = u"Label";
        p.portName = std::u16string(portName_.begin(), portName_.end());
        ASSERT_TRUE(port::AddPrinter(p)) << port::LastError();
        printer_ = port::OpenPrinter(u"Label", port::PrinterAccess::Use);
        ASSERT_NE(printer_, nullptr) << port::LastError();
    }

    void TearDown() override {
        if (printer_) port::ClosePrinter(printer_);
        if (simulator_) simulator_->Stop();
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    // Sends one job through the spooler to the printer.
    void SendJob(const std::vector<std::uint8_t>& bytes) {
        ASSERT_NE(port::StartDocument(printer_, u"// *** Setting Command *** //", u"RAW"), 0u) << port::LastError();
        std::uint32_t written = 0;
        ASSERT_TRUE(port::WriteDocument(printer_, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written));
        ASSERT_TRUE(port::EndDocument(printer_)) << port::LastError();
    }

    ktr::test::TempStore store_;
    std::filesystem::path runtime_;
    std::unique_ptr<printer::SimulatorServer> simulator_;
    std::string portName_;
    port::PrinterHandle printer_ = nullptr;
};

} // namespace ktr::service::test
