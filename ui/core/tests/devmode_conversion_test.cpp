/*
 * Covers the calls that hand a DevMode between a caller, the printer and the driver:
 * ConvertDevMode, DocumentPropertiesWithoutSheets and QueryPrint. The tests follow a record from
 * the input to the output buffer and, for conversion, on into the printer's stored default. They
 * also pin down which fallback is used when the input is missing or unusable: first the printer's
 * stored record, then the factory defaults. Buffers are zeroed or filled with a pattern beforehand
 * where a test must show that nothing was written.
 */
#include "ui/core/devmode_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/error_code.h"
#include "ui/core/caller_devmode.h"
#include "ui/core/devmode_validation.h"
#include "ui/core/tests/core_fixture.h"

namespace ktr {
namespace {

using test::CoreFixture;
using test::kPrinter;

class Conversion : public CoreFixture {
protected:
    // Reads back the record the printer holds now. If there is none, the test is marked failed but
    // goes on with an empty record instead of reading a missing value.
    DevMode Stored() {
        auto dm = PrinterDefaultDevMode(printer_);
        EXPECT_TRUE(dm.has_value());
        return dm.value_or(DevMode{});
    }
    // A failed ASSERT_TRUE leaves only this helper, so the calling test still runs on.
    void Store(const DevMode& dm) { ASSERT_TRUE(port::SetPrinterDevMode(printer_, BytesOf(dm))); }
};

TEST_F(Conversion, NullOutputAsksForAWholeRecord) {
    // 7 is not a mode the call converts for, yet it gets the same answer: the size question is
    // settled before the mode is looked at.
    for (std::uint32_t mode : {CDM_CONVERT, CDM_DRIVER_DEFAULT, 7u}) {
        std::int32_t size = 0;
        port::SetLastErrorCode(0);
        EXPECT_EQ(ConvertDevMode(kPrinter, nullptr, nullptr, &size, mode), kFalse);
        // 1384 is the public part of 220 bytes plus the driver's 1164.
        EXPECT_EQ(size, 1384);
        EXPECT_EQ(port::LastErrorCode(), port::kErrorInsufficientBuffer);
    }
}

TEST_F(Conversion, ConvertWithoutInputIsAnInvalidParameter) {
    DevMode out{};
    std::int32_t size = sizeof out;
    // Cleared first, so that a code left by an earlier call cannot satisfy the check.
    port::SetLastErrorCode(0);
    EXPECT_EQ(ConvertDevMode(kPrinter, nullptr, &out, &size, CDM_CONVERT), kFalse);
    EXPECT_EQ(port::LastErrorCode(), port::kErrorInvalidParameter);
}

TEST_F(Conversion, OutputSmallerThanARecordIsNotWritten) {
    // The pattern reveals even a partial write. The size still comes back as 1384, so the caller
    // learns what to allocate.
    std::vector<std::uint8_t> small(300, 0xEE);
    const DevMode in = Default();
    std::int32_t size = 300;
    EXPECT_EQ(ConvertDevMode(kPrinter, &in, reinterpret_cast<DevMode*>(small.data()), &size, CDM_CONVERT), kFalse);
    EXPECT_EQ(size, 1384);
    EXPECT_EQ(small, std::vector<std::uint8_t>(300, 0xEE));
}

TEST_F(Conversion, ConvertCopiesTheInputToTheOutputAndThePrinter) {
    DevMode in = Default();
    // A value unlike the default, so that finding 7 in the printer proves the record was stored
    // and not merely copied to the output.
    in.dmCopies = 7;
    DevMode out{};
    std::int32_t size = sizeof out;
    ASSERT_EQ(ConvertDevMode(kPrinter, &in, &out, &size, CDM_CONVERT), kTrue);
    EXPECT_EQ(size, 1384);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
    EXPECT_EQ(Stored().dmCopies, 7);
}

TEST_F(Conversion, ConvertKeepsAForeignRecordOutOfThePrinter) {
    const DevMode before = Stored();
    DevMode in = Default();
    // One changed character in the signature makes the record foreign. It is still copied to the
    // output unchanged, but the printer's own record must stay byte for byte as it was.
    in.signature[0] = u'X';
    DevMode out{};
    std::int32_t size = sizeof out;
    EXPECT_EQ(ConvertDevMode(kPrinter, &in, &out, &size, CDM_CONVERT), kTrue);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
    const DevMode after = Stored();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(Conversion, ConvertForAnUnknownPrinterStillFillsTheOutput) {
    DevMode in = Default();
    DevMode out{};
    std::int32_t size = sizeof out;
    // An unknown printer only means there is nowhere to store the record; the conversion itself
    // succeeds. The next test shows the contrast: a printer that exists but holds no record makes
    // the call fail.
    EXPECT_EQ(ConvertDevMode(u"No such printer", &in, &out, &size, CDM_CONVERT), kTrue);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
}

TEST_F(Conversion, ConvertFailsWhenThePrinterHasNoRecord) {
    port::NewPrinter bare;
    bare.name = u"Bare";
    bare.portName = (store_.folder() / "bare.prn").u16string();
    ASSERT_TRUE(port::AddPrinter(bare));
    DevMode in = Default();
    DevMode out{};
    std::int32_t size = sizeof out;
    EXPECT_EQ(ConvertDevMode(u"Bare", &in, &out, &size, CDM_CONVERT), kFalse);
}

TEST_F(Conversion, DriverDefaultAndOtherModes) {
    DevMode out{};
    std::int32_t size = sizeof out;
    ASSERT_EQ(ConvertDevMode(kPrinter, nullptr, &out, &size, CDM_DRIVER_DEFAULT), kTrue);
    // The installed printer offers scaling.
    test::ExpectFactoryDefaults(out, 0x800D1F);
    const DevMode expected = Default();

    // The input and the size are valid here, so the mode alone decides that nothing is written.
    // The call still reports success.
    std::memset(&out, 0x5A, sizeof out);
    EXPECT_EQ(ConvertDevMode(kPrinter, &expected, &out, &size, 2), kTrue);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&out)[100], 0x5A) << "other modes change nothing";
}

// Builds on Conversion to reuse Store, which sets the printer default that these requests fall
// back to.
class DocumentProperties : public Conversion {
protected:
    // Starts from a fresh header each time, so nothing carries over between calls. The header
    // stays in header_ because the call writes the needed size back to cbOut. Results are 1 for
    // success, -1 for failure, or the record size for a size query.
    std::int32_t Call(std::uint32_t mode, DevMode* in, DevMode* out, std::uint32_t cbOut = sizeof(DevMode)) {
        header_ = {};
        header_.cbSize = sizeof header_;
        header_.hPrinter = printer_;
        header_.pszPrinterName = kPrinter;
        header_.pdmIn = in;
        header_.pdmOut = out;
        header_.cbOut = cbOut;
        header_.fMode = mode;
        return DocumentPropertiesWithoutSheets(&header_);
    }
    DOCUMENTPROPERTYHEADER header_{};
};

TEST_F(DocumentProperties, SizeQueryAndNoOutputRequests) {
    DevMode out{};
    // A cbOut of 0 or a null output turns the call into a size query, whatever the mode says.
    EXPECT_EQ(Call(0, nullptr, &out, 0), 1384);
    EXPECT_EQ(header_.cbOut, 1384u);
    EXPECT_EQ(Call(DM_OUT_BUFFER, nullptr, nullptr, 0), 1384);
    EXPECT_EQ(Call(DM_IN_BUFFER, nullptr, &out), 1);
    EXPECT_EQ(Call(DM_OUT_BUFFER | kModeNoOutput, nullptr, &out), 1);
    EXPECT_EQ(out.dmSize, 0) << "nothing written";
    // A size that is given but too small is an error, unlike 0, and leaves the output alone.
    EXPECT_EQ(Call(DM_OUT_BUFFER, nullptr, &out, 1000), -1) << "output too small";
    EXPECT_EQ(out.dmSize, 0);
}

TEST_F(DocumentProperties, ValidInputIsRepairedIntoTheOutput) {
    DevMode in = Default();
    in.dmCopies = 0;
    DevMode out{};
    ASSERT_EQ(Call(DM_OUT_BUFFER | DM_IN_BUFFER, &in, &out), 1);
    EXPECT_EQ(out.dmCopies, 1);
    EXPECT_TRUE(IsDriverDevMode(out));

    // The same buffer may be input and output.
    in.dmCopies = 0;
    ASSERT_EQ(Call(DM_OUT_BUFFER | DM_IN_BUFFER, &in, &in), 1);
    EXPECT_EQ(in.dmCopies, 1);
}

TEST_F(DocumentProperties, UnusableInputFallsBackToThePrinterDefaultKeepingItsOrientation) {
    DevMode stored = Default();
    // Five copies mark the stored record, so the output shows that it came from the printer and
    // not from the factory defaults.
    stored.dmCopies = 5;
    Store(stored);
    DevMode in{}; // only a public part
    in.dmSize = 220;
    in.dmFields = DM_ORIENTATION;
    in.dmOrientation = 2;
    DevMode out{};
    ASSERT_EQ(Call(DM_OUT_BUFFER | DM_IN_BUFFER, &in, &out), 1);
    EXPECT_EQ(out.dmCopies, 5);
    EXPECT_EQ(out.dmOrientation, 2);

    // Without DM_IN_BUFFER the orientation is not taken.
    ASSERT_EQ(Call(DM_OUT_BUFFER, &in, &out), 1);
    EXPECT_EQ(out.dmOrientation, 1);
    // An orientation other than 1 or 2 is not taken either.
    in.dmOrientation = 3;
    ASSERT_EQ(Call(DM_OUT_BUFFER | DM_IN_BUFFER, &in, &out), 1);
    EXPECT_EQ(out.dmOrientation, 1);
}

TEST_F(DocumentProperties, WithoutAUsablePrinterDefaultTheFactoryDefaults) {
    DevMode broken = Default();
    // Paper size 0 fails validation, which makes the stored record unusable and leaves only the
    // factory defaults.
    broken.dmPaperSize = 0;
    Store(broken);
    DevMode out{};
    ASSERT_EQ(Call(DM_OUT_BUFFER, nullptr, &out), 1);
    const DevMode expected = Default();
    EXPECT_EQ(std::memcmp(&out, &expected, sizeof out), 0);
}

TEST_F(Conversion, QueryPrintValidatesWithoutChangingTheJob) {
    DevMode dm = Default();
    dm.dmCopies = 0;
    DEVQUERYPRINT_INFO info{};
    info.hPrinter = printer_;
    info.pDevMode = &dm;
    EXPECT_EQ(QueryPrint(&info), kTrue);
    // Validation would raise 0 copies to 1; the caller's record still shows 0, so the check worked
    // on a copy.
    EXPECT_EQ(dm.dmCopies, 0);
    dm.dmPaperSize = 0;
    EXPECT_EQ(QueryPrint(&info), kFalse);
    info.pDevMode = nullptr;
    EXPECT_EQ(QueryPrint(&info), kFalse);
    EXPECT_EQ(QueryPrint(nullptr), kFalse);
}

} // namespace
} // namespace ktr
