// A fresh store with a printer "Label" whose port is a simulated printer
// running in this process on a free loopback port, and a private runtime
// folder so that this test's pipes meet no other test's.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/spooler.h"
#include "tests/support/runtime_folder.h"
#include "tests/support/simulated_printer.h"
#include "tests/support/temp_store.h"

namespace ktr::service::test {

class PrinterFixture : public ::testing::Test, protected ktr::test::SimulatedLabelPrinter {
protected:
    void SetUp() override {
        runtime_ = ktr::test::UsePrivateRuntimeFolder(store_.folder());
        StartLabelPrinter(store_.folder());
    }

    void TearDown() override {
        StopLabelPrinter();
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
};

} // namespace ktr::service::test
