// A fresh store with one installed printer, and helpers to shape its
// paper table and device modes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/di/zrt45di.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "tests/support/temp_store.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/model_handle.h"
#include "ui/core/printer_events.h"
#include "ui/core/printer_settings.h"

namespace ktr::test {

inline constexpr char16_t kPrinter[] = u"Label";

class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        port::NewPrinter p;
        p.name = kPrinter;
        p.portName = (store_.folder() / "out.prn").u16string();
        ConfigurePrinter(p);
        ASSERT_TRUE(port::AddPrinter(p)) << port::LastError();
        ASSERT_EQ(InstallPrinter(kPrinter), 1) << port::LastError();
        printer_ = port::OpenPrinter(kPrinter, port::PrinterAccess::Administer);
        ASSERT_NE(printer_, nullptr);
    }
    void TearDown() override {
        if (printer_) port::ClosePrinter(printer_);
    }
    virtual void ConfigurePrinter(port::NewPrinter&) {}

    PrinterSettings settings() const { return PrinterSettings(printer_); }

    DevMode Default() const {
        DevMode dm{};
        EXPECT_TRUE(BuildDefaultDevMode(printer_, dm));
        return dm;
    }

    std::vector<PaperRecord> Papers() const { return settings().PaperTable().value_or(std::vector<PaperRecord>{}); }

    PaperRecord Paper(std::uint32_t number) const {
        for (const auto& p : Papers()) {
            if (p.paperNumber == number) return p;
        }
        ADD_FAILURE() << "no paper " << number;
        return {};
    }

    void WritePapers(const std::vector<PaperRecord>& papers) const { ASSERT_TRUE(settings().WritePaperTable(papers)); }

    static PaperRecord MakePaper(std::uint32_t number, std::uint32_t kind, std::uint32_t width, std::uint32_t length) {
        PaperRecord p{};
        p.paperTag = number;
        p.paperNumber = number;
        SetFieldText(p.paperName, u"Paper " + FromUtf8(std::to_string(number)));
        p.paperKind = kind;
        p.paperWidth = width;
        p.paperLength = length;
        return p;
    }

    TempStore store_;
    port::PrinterHandle printer_ = nullptr;
};

} // namespace ktr::test
