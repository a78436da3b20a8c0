// ZRT45UI as the printing system sees it: a library found by name whose
// entry points answer with the documented results.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/library.h"
#include "tests/support/bin_dir.h"
#include "tests/support/temp_store.h"
#include "ui/core/model_handle.h"
#include "ui/zrt45ui.h"

namespace ktr {
namespace {

// The lookups use EXPECT, not ASSERT, so one run reports each missing name and still reaches the
// release of the library at the end. Only the presence of the names is checked here; the entry
// points are called directly in the tests below.
TEST(Exports, EveryEntryPointIsFoundByName) {
    const std::string folder = ktr::test::BinDirText();
    // Widening byte by byte gives the same path only while the folder's text is plain ASCII.
    port::LibraryHandle library = port::LoadLibraryFrom(std::u16string(folder.begin(), folder.end()), u"ZRT45UI");
    // The lookups need a loaded library, so the test stops here with the loader's own error text.
    ASSERT_NE(library, nullptr) << port::LastError();
    for (const char* name :
         {"DrvConvertDevMode", "DrvDocumentPropertySheets", "DevQueryPrintEx", "DrvDeviceCapabilities",
          "DrvPrinterEvent", "DrvDriverEvent", "DrvUpgradePrinter", "DrvDocumentEvent", "DrvQueryJobAttributes",
          "DrvDevicePropertySheets", "LoadOneString2"}) {
        EXPECT_NE(port::FindEntryPoint(library, name), nullptr) << name;
    }
    port::FreeLibrary(library);
}

TEST(Exports, DocumentedResultsWithoutAPrinter) {
    test::TempStore store;
    EXPECT_EQ(DrvDriverEvent(1, 3, nullptr, 0), kTrue);
    EXPECT_EQ(DrvUpgradePrinter(1, nullptr), kTrue);

    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    // With a header and no sheet information the call is a size query: it answers with the size
    // and also leaves it in cbOut.
    EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<std::intptr_t>(&header)), 1384);
    EXPECT_EQ(header.cbOut, 1384u);
    EXPECT_EQ(DrvDocumentPropertySheets(nullptr, 0), -1);
    PROPSHEETUI_INFO info{};
    info.Reason = PROPSHEETUI_REASON_INIT;
    EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), -1) << "a start without its header";
    // The start just before was refused, yet the closing call still answers 1.
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), 1);

    std::int32_t size = 0;
    // Without an output buffer the conversion fails but still reports the room it needs; size goes
    // from 0 to 1384.
    EXPECT_EQ(DrvConvertDevMode(u"Label", nullptr, nullptr, &size, CDM_DRIVER_DEFAULT), kFalse);
    EXPECT_EQ(size, 1384);
    // DC_EXTRA is the driver's private part alone: 1384 - 1164 = 220 bytes, the size of the public
    // DEVMODEW in front of it.
    EXPECT_EQ(DrvDeviceCapabilities(nullptr, u"Label", DC_EXTRA, nullptr, nullptr), 1164u);
    EXPECT_EQ(DrvDeviceCapabilities(nullptr, u"Label", 19, nullptr, nullptr), kCapabilityFailed);
    EXPECT_EQ(DrvDocumentEvent(nullptr, nullptr, 5, 0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(DrvDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_STARTDOCPOST, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(DrvQueryJobAttributes(nullptr, nullptr, 1, nullptr), kFalse);
    EXPECT_EQ(DevQueryPrintEx(nullptr), kFalse);
    EXPECT_EQ(DrvPrinterEvent(u"Label", PRINTER_EVENT_INITIALIZE, 0, 0), kFalse) << "no such printer";
}

TEST(LoadOneString2, CopiesZeroFilledAndCut) {
    ModelHandle model;
    ASSERT_TRUE(model.ok());
    char16_t buffer[8];
    // The filler makes the zeros checked below provably the call's own work.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // The room is given in bytes, not characters: sizeof buffer is 16 for eight characters.
    EXPECT_EQ(LoadOneString2(model.get(), 5297, buffer, sizeof buffer), 1);
    EXPECT_EQ(std::u16string(buffer), u"Cut");
    EXPECT_EQ(buffer[7], 0) << "the rest is zero-filled";
    // Eight bytes hold three characters and the terminating zero, so the longer text 4388, "Cut
    // before the first label", is cut to "Cut".
    EXPECT_EQ(LoadOneString2(model.get(), 4388, buffer, 8), 1); // four characters of room
    EXPECT_EQ(std::u16string(buffer), u"Cut");
    EXPECT_EQ(LoadOneString2(0, 5297, buffer, sizeof buffer), 0);
}

} // namespace
} // namespace ktr
