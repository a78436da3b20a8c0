// A printer "Label" of the store whose port is a simulated printer running
// in this process on a free loopback port, for fixtures to take in beside
// ::testing::Test. The test links the simulator and the spooler port.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "outside/printer/simulator_server.h"
#include "platform/spooler.h"
#include "tests/support/add_printer.h"

namespace ktr::test {

class SimulatedLabelPrinter {
protected:
    // Starts the simulator with its state and pages below `folder`, adds the
    // printer on it and opens it for use; a failure is a fatal one of the
    // running test.
    void StartLabelPrinter(const std::filesystem::path& folder) {
        printer::SimulatorOptions options;
        options.listen = "127.0.0.1:0";
        options.stateFolder = folder / "state";
        options.outputFolder = folder / "pages";
        simulator_ = std::make_unique<printer::SimulatorServer>(options);
        std::string error;
        ASSERT_TRUE(simulator_->Start(error)) << error;
        portName_ = "socket://" + simulator_->address();
        ASSERT_TRUE(AddPrinterOn(u"Label", std::u16string(portName_.begin(), portName_.end()))) << port::LastError();
        printer_ = port::OpenPrinter(u"Label", port::PrinterAccess::Use);
        ASSERT_NE(printer_, nullptr) << port::LastError();
    }

    void StopLabelPrinter() {
        if (printer_) port::ClosePrinter(printer_);
        printer_ = nullptr;
        if (simulator_) simulator_->Stop();
    }

    std::unique_ptr<printer::SimulatorServer> simulator_;
    std::string portName_;
    port::PrinterHandle printer_ = nullptr;
};

} // namespace ktr::test
