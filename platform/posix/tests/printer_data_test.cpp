// Printer data as the driver reads and writes it: the result codes, the
// two-call size query, whole-value replacement and what each access allows.
#include <gtest/gtest.h>

#include "platform/posix/tests/store_fixture.h"

namespace ktr::test {
namespace {

using port::DataType;

using PrinterDataTest = StoreTest;

TEST_F(PrinterDataTest, EachTypeRoundTripsWithItsBytes) {
    struct Case {
        const char16_t* name;
        DataType type;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> entrySet(13880, 0);
    // Only the last byte is set, so a value cut short or filled up with zeros would not compare
    // equal.
    entrySet.back() = 0x5A;
    // The DWORD is 0x12345678 with its low byte first. The value without bytes must come back as
    // present and empty, not as absent. The string is given as raw UTF-16 bytes with no
    // terminator, and none may be added on the way.
    const Case cases[] = {
        {u"APUI_DWSLEEPTIMER", DataType::Dword, Bytes({0x78, 0x56, 0x34, 0x12})},
        {u"APGD_HSDATA", DataType::Binary, Bytes({0})},
        {u"APGD_RECEIPTCOL", DataType::Binary, {}},
        {u"APUI_ENTRYSET", DataType::Binary, entrySet},
        {u"APUI_DRVHELPNAME", DataType::Sz, Bytes({'Z', 0, 'R', 0, 0xE9, 0})},
    };
    Printer admin(kPrinter, port::PrinterAccess::Administer);
    ASSERT_TRUE(admin);
    for (const auto& c : cases) {
        EXPECT_EQ(port::SetPrinterData(admin.get(), c.name, c.type, c.bytes), port::kOk) << port::LastError();
    }
    // Read back through another handle, so the values come from the store.
    Printer reader(kPrinter, port::PrinterAccess::Use);
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        const auto value = ReadValue(reader.get(), c.name);
        EXPECT_EQ(value.result, port::kOk);
        EXPECT_EQ(value.type, c.type);
        EXPECT_EQ(value.bytes, c.bytes);
    }
}

TEST_F(PrinterDataTest, SizeQueryReportsNeededAndLeavesBufferAlone) {
    Printer admin(kPrinter, port::PrinterAccess::Administer);
    // 448 bytes, far more than the 4-byte buffer used below and less than the 1000-byte one.
    const std::vector<std::uint8_t> paper(2 * 224, 0xAB);
    ASSERT_EQ(port::SetPrinterData(admin.get(), u"APUI_PAPERINFO", DataType::Binary, paper), port::kOk);

    std::uint32_t needed = 0;
    DataType type{};
    // Null buffer, and a 4-byte buffer as the DWORD readers pass.
    EXPECT_EQ(port::GetPrinterData(admin.get(), u"APUI_PAPERINFO", &type, nullptr, 0, &needed), port::kErrorMoreData);
    EXPECT_EQ(needed, paper.size());
    EXPECT_EQ(type, DataType::Binary);
    std::uint8_t small[4] = {1, 2, 3, 4};
    // Cleared so that the 448 left by the first query cannot satisfy the next check. The type
    // pointer is null in this call, as it is optional.
    needed = 0;
    EXPECT_EQ(port::GetPrinterData(admin.get(), u"APUI_PAPERINFO", nullptr, small, sizeof small, &needed),
              port::kErrorMoreData);
    EXPECT_EQ(needed, paper.size());
    // A buffer that is too small gets nothing at all, not the first 4 bytes of the value.
    EXPECT_EQ(Bytes({small[0], small[1], small[2], small[3]}), Bytes({1, 2, 3, 4}));

    // A larger buffer takes the value and reports its true size.
    std::vector<std::uint8_t> big(1000, 0);
    EXPECT_EQ(port::GetPrinterData(admin.get(), u"APUI_PAPERINFO", &type, big.data(), 1000, &needed), port::kOk);
    EXPECT_EQ(needed, paper.size());
    // Only the first 448 bytes are compared; what lies behind them in the larger buffer is not
    // part of the value.
    EXPECT_TRUE(std::equal(paper.begin(), paper.end(), big.begin()));
}

TEST_F(PrinterDataTest, AbsentValueIsFileNotFound) {
    Printer reader(kPrinter, port::PrinterAccess::Use);
    // Starting values that the call could not produce by chance: the buffer must keep its 7, while
    // the 99 must be overwritten with 0.
    std::uint32_t value = 7, needed = 99;
    EXPECT_EQ(port::GetPrinterData(reader.get(), u"APUI_SPECIALSET", nullptr, reinterpret_cast<std::uint8_t*>(&value),
                                   4, &needed),
              port::kErrorFileNotFound);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(needed, 0u);
    EXPECT_NE(port::LastError().find("APUI_SPECIALSET"), std::string::npos);
    // The temporary Printer lives until the end of the full expression, so its handle is still
    // open during the call.
    EXPECT_EQ(port::DeletePrinterData(Printer(kPrinter, port::PrinterAccess::Administer).get(), u"APUI_SPECIALSET"),
              port::kErrorFileNotFound);
}

TEST_F(PrinterDataTest, SetReplacesTypeAndSizeAsAWhole) {
    Printer admin(kPrinter, port::PrinterAccess::Administer);
    ASSERT_EQ(
        port::SetPrinterData(admin.get(), u"APGD_MCC4DUTYPARAM", DataType::Binary, Bytes({1, 2, 3, 4, 5, 6, 7, 8})),
        port::kOk);
    // The value shrinks from 8 bytes to 4 and changes type; neither the old type nor the last 4
    // old bytes may survive.
    ASSERT_EQ(port::SetPrinterData(admin.get(), u"APGD_MCC4DUTYPARAM", DataType::Dword, Bytes({9, 0, 0, 0})),
              port::kOk);
    auto value = ReadValue(admin.get(), u"APGD_MCC4DUTYPARAM");
    EXPECT_EQ(value.type, DataType::Dword);
    EXPECT_EQ(value.bytes, Bytes({9, 0, 0, 0}));

    // Names are matched without regard to case, as the spooler does; the
    // value keeps its first spelling.
    ASSERT_EQ(port::SetPrinterData(admin.get(), u"apgd_mcc4dutyparam", DataType::Sz, Bytes({'a', 0})), port::kOk);
    value = ReadValue(admin.get(), u"APGD_MCC4DUTYPARAM");
    EXPECT_EQ(value.type, DataType::Sz);
    EXPECT_EQ(value.bytes, Bytes({'a', 0}));
    // One name in the list shows that the lower-case write replaced the value and did not add a
    // second one.
    const auto names = port::ListPrinterData(admin.get());
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, std::vector<std::u16string>{u"APGD_MCC4DUTYPARAM"});
}

TEST_F(PrinterDataTest, UseAccessReadsButCannotChange) {
    {
        // The values are set through a handle that is closed again, so the user handle below works
        // on what the store holds.
        Printer admin(kPrinter, port::PrinterAccess::Administer);
        ASSERT_EQ(port::SetPrinterData(admin.get(), u"APUI_DWCUTPOS", DataType::Dword, Bytes({5, 0, 0, 0})), port::kOk);
        ASSERT_TRUE(port::SetPrinterDevMode(admin.get(), Bytes({1, 2, 3})));
    }
    Printer user(kPrinter, port::PrinterAccess::Use);
    EXPECT_EQ(ReadValue(user.get(), u"APUI_DWCUTPOS").bytes, Bytes({5, 0, 0, 0}));
    EXPECT_EQ(port::SetPrinterData(user.get(), u"APUI_DWCUTPOS", DataType::Dword, Bytes({6, 0, 0, 0})),
              port::kErrorAccessDenied);
    // Creating a value is refused just like changing one, so the check does not depend on the name
    // being there already.
    EXPECT_EQ(port::SetPrinterData(user.get(), u"APUI_NEW", DataType::Dword, Bytes({6, 0, 0, 0})),
              port::kErrorAccessDenied);
    EXPECT_EQ(port::DeletePrinterData(user.get(), u"APUI_DWCUTPOS"), port::kErrorAccessDenied);
    EXPECT_FALSE(port::SetPrinterDevMode(user.get(), Bytes({9})));
    EXPECT_NE(port::LastError().find("access denied"), std::string::npos);

    // The refusals above are only result codes; these reads confirm that the value, the missing
    // name and the device mode were left alone.
    EXPECT_EQ(ReadValue(user.get(), u"APUI_DWCUTPOS").bytes, Bytes({5, 0, 0, 0}));
    EXPECT_EQ(ReadValue(user.get(), u"APUI_NEW").result, port::kErrorFileNotFound);
    port::PrinterInfo2 info;
    ASSERT_TRUE(port::GetPrinterInfo(user.get(), info));
    EXPECT_EQ(info.devMode, Bytes({1, 2, 3}));
}

TEST_F(PrinterDataTest, MalformedRequestsChangeNothing) {
    Printer admin(kPrinter, port::PrinterAccess::Administer);
    ASSERT_EQ(port::SetPrinterData(admin.get(), u"APUI_BSCALING", DataType::Dword, Bytes({1, 0, 0, 0})), port::kOk);
    // A DWORD must have exactly 4 bytes, and this one has 3. The name already has a value, so a
    // partly done write would be seen at the end.
    EXPECT_EQ(port::SetPrinterData(admin.get(), u"APUI_BSCALING", DataType::Dword, Bytes({1, 0, 0})),
              port::kErrorInvalidParameter);
    EXPECT_EQ(port::SetPrinterData(admin.get(), u"APUI_BSCALING", static_cast<DataType>(7), Bytes({1})),
              port::kErrorInvalidParameter);
    EXPECT_EQ(port::SetPrinterData(admin.get(), u"", DataType::Binary, Bytes({1})), port::kErrorInvalidParameter);
    // 0xD800 is the first half of a surrogate pair and has no second half here, so the name is not
    // valid UTF-16 and has no UTF-8 form.
    const char16_t lone[] = {u'A', 0xD800, 0};
    EXPECT_EQ(port::SetPrinterData(admin.get(), lone, DataType::Binary, Bytes({1})), port::kErrorInvalidParameter);
    const auto value = ReadValue(admin.get(), u"APUI_BSCALING");
    EXPECT_EQ(value.type, DataType::Dword);
    EXPECT_EQ(value.bytes, Bytes({1, 0, 0, 0}));
    // Only the first, well-formed write is in the list; none of the refused names was stored.
    EXPECT_EQ(port::ListPrinterData(admin.get())->size(), 1u);
}

TEST_F(PrinterDataTest, DeleteAndListInNameOrder) {
    Printer admin(kPrinter, port::PrinterAccess::Administer);
    // Written out of order on purpose: the list below must come back sorted by name and not in the
    // order of writing.
    for (const char16_t* name : {u"APUI_PAPERNUM", u"APGD_HSDATA", u"APUI_BUTILITY"}) {
        ASSERT_EQ(port::SetPrinterData(admin.get(), name, DataType::Dword, Bytes({1, 0, 0, 0})), port::kOk);
    }
    EXPECT_EQ(port::DeletePrinterData(admin.get(), u"APUI_BUTILITY"), port::kOk);
    EXPECT_EQ(ReadValue(admin.get(), u"APUI_BUTILITY").result, port::kErrorFileNotFound);
    EXPECT_EQ(*port::ListPrinterData(admin.get()), (std::vector<std::u16string>{u"APGD_HSDATA", u"APUI_PAPERNUM"}));
}

TEST_F(PrinterDataTest, ValuesBelongToTheirPrinterAndGoWithIt) {
    ASSERT_TRUE(AddPrinterOn(u"Other"));
    {
        Printer a(kPrinter, port::PrinterAccess::Administer);
        ASSERT_EQ(port::SetPrinterData(a.get(), u"APUI_BUTILITY", DataType::Dword, Bytes({1, 0, 0, 0})), port::kOk);
        Printer b(u"Other", port::PrinterAccess::Use);
        EXPECT_EQ(ReadValue(b.get(), u"APUI_BUTILITY").result, port::kErrorFileNotFound);
    }
    // A handle whose printer is removed meanwhile is no longer valid.
    Printer stale(kPrinter, port::PrinterAccess::Administer);
    ASSERT_TRUE(port::DeletePrinter(kPrinter));
    EXPECT_EQ(ReadValue(stale.get(), u"APUI_BUTILITY").result, port::kErrorInvalidHandle);
    EXPECT_EQ(port::SetPrinterData(stale.get(), u"APUI_BUTILITY", DataType::Dword, Bytes({1, 0, 0, 0})),
              port::kErrorInvalidHandle);
    // The list has no value here, which is different from the empty list that a printer without
    // data gives below.
    EXPECT_FALSE(port::ListPrinterData(stale.get()));

    // A new printer of the same name starts empty.
    ASSERT_TRUE(AddPrinterOn(kPrinter));
    Printer fresh(kPrinter, port::PrinterAccess::Use);
    EXPECT_TRUE(port::ListPrinterData(fresh.get())->empty());
    // The old handle stays tied to the removed printer and does not pass over to the new one,
    // although the name is the same.
    EXPECT_EQ(ReadValue(stale.get(), u"APUI_BUTILITY").result, port::kErrorInvalidHandle);
}

TEST_F(PrinterDataTest, ClosedOrUnknownHandlesAreRefused) {
    auto handle = port::OpenPrinter(kPrinter, port::PrinterAccess::Administer);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(port::ClosePrinter(handle));
    // The closed handle is passed in again on purpose here and below: it must be recognised as no
    // longer open, and reported in the same way as a null one.
    EXPECT_FALSE(port::ClosePrinter(handle));
    std::uint32_t needed = 0;
    EXPECT_EQ(port::GetPrinterData(handle, u"X", nullptr, nullptr, 0, &needed), port::kErrorInvalidHandle);
    EXPECT_EQ(port::SetPrinterData(handle, u"X", DataType::Binary, Bytes({1})), port::kErrorInvalidHandle);
    EXPECT_EQ(port::GetPrinterData(nullptr, u"X", nullptr, nullptr, 0, &needed), port::kErrorInvalidHandle);
}

// Units: an edit's writes are kept together or not at all, inner units
// join the outer one, a reader's unit sees one state, and an edit needs
// administer access.
TEST_F(PrinterDataTest, UnitsKeepTheirWritesTogetherOrNotAtAll) {
    Printer admin(kPrinter, port::PrinterAccess::Administer);
    Printer other(kPrinter, port::PrinterAccess::Use);
    ASSERT_TRUE(admin && other);
    const auto a = Bytes({1});
    const auto b = Bytes({2});
    // All writes of this lambda go through the administer handle, so they fall inside whatever
    // unit is open on it at that moment.
    const auto write = [&](const char16_t* name, const std::vector<std::uint8_t>& v) {
        return port::SetPrinterData(admin.get(), name, DataType::Binary, v);
    };
    const auto value = [&](const Printer& p, const char16_t* name) { return ReadValue(p.get(), name); };

    // kept tells whether both values are there after the outer end, and outerResult what that end
    // returns.
    struct Case {
        const char* what;
        bool innerCommit, outerCommit;
        bool kept;
        std::uint32_t outerResult;
    };
    // An undone inner unit spoils the outer one: its commit then fails and nothing is kept.
    // Undoing the outer unit is what the caller asked for, so it returns kOk even though the inner
    // unit was committed.
    const Case cases[] = {
        {"both committed", true, true, true, port::kOk},
        {"inner undone", false, true, false, port::kErrorStoreFailed},
        {"outer undone", true, false, false, port::kOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The result is not checked, as the value is there only after a round that kept it. UNIT_A
        // is cleared in the same way at the end of each round, so every round starts with neither.
        port::DeletePrinterData(admin.get(), u"UNIT_B");
        ASSERT_EQ(port::BeginPrinterDataUnit(admin.get(), port::DataUnit::Edit), port::kOk) << port::LastError();
        ASSERT_EQ(write(u"UNIT_A", a), port::kOk);
        ASSERT_EQ(port::BeginPrinterDataUnit(admin.get(), port::DataUnit::Edit), port::kOk);
        ASSERT_EQ(write(u"UNIT_B", b), port::kOk);
        // Seen inside the unit, not outside it before its end.
        EXPECT_EQ(value(admin, u"UNIT_B").bytes, b);
        EXPECT_EQ(value(other, u"UNIT_A").result, port::kErrorFileNotFound);
        // Ending the inner unit succeeds even when it is undone; the failure comes out only when
        // the outer unit is to be committed.
        EXPECT_EQ(port::EndPrinterDataUnit(admin.get(), c.innerCommit), port::kOk);
        EXPECT_EQ(port::EndPrinterDataUnit(admin.get(), c.outerCommit), c.outerResult);
        // Both names must share one fate. UNIT_A was written before the inner unit began, yet it
        // is lost too when only the inner one is undone.
        EXPECT_EQ(value(other, u"UNIT_A").result == port::kOk, c.kept);
        EXPECT_EQ(value(other, u"UNIT_B").result == port::kOk, c.kept);
        port::DeletePrinterData(admin.get(), u"UNIT_A");
    }

    // A reader's unit keeps its state while a writer commits.
    ASSERT_EQ(write(u"UNIT_A", a), port::kOk);
    ASSERT_EQ(port::BeginPrinterDataUnit(other.get(), port::DataUnit::Read), port::kOk);
    EXPECT_EQ(value(other, u"UNIT_A").bytes, a);
    // This write has no unit around it, so it is committed at once. The reader's open unit neither
    // blocks it nor sees it, and the new value appears to the reader only after its unit ends.
    ASSERT_EQ(write(u"UNIT_A", b), port::kOk);
    EXPECT_EQ(value(other, u"UNIT_A").bytes, a);
    EXPECT_EQ(port::EndPrinterDataUnit(other.get(), true), port::kOk);
    EXPECT_EQ(value(other, u"UNIT_A").bytes, b);
    // No edit inside a read, nor on a handle that may not change the printer.
    ASSERT_EQ(port::BeginPrinterDataUnit(admin.get(), port::DataUnit::Read), port::kOk);
    // The refused edit must not count as an inner unit: the single end below closes the read.
    EXPECT_EQ(port::BeginPrinterDataUnit(admin.get(), port::DataUnit::Edit), port::kErrorInvalidParameter);
    EXPECT_NE(write(u"UNIT_A", a), port::kOk) << "no write inside a read";
    EXPECT_EQ(port::EndPrinterDataUnit(admin.get(), true), port::kOk);
    EXPECT_EQ(port::BeginPrinterDataUnit(other.get(), port::DataUnit::Edit), port::kErrorAccessDenied);
    // The refused begin on the line before opened nothing, so there is nothing to end.
    EXPECT_EQ(port::EndPrinterDataUnit(other.get(), true), port::kErrorInvalidParameter) << "none is open";

    // A unit left open when its handle closes is undone.
    {
        // The block closes the handle without ending its unit. The write itself succeeded, so only
        // the closing can account for the value being absent afterwards.
        Printer closing(kPrinter, port::PrinterAccess::Administer);
        ASSERT_EQ(port::BeginPrinterDataUnit(closing.get(), port::DataUnit::Edit), port::kOk);
        ASSERT_EQ(port::SetPrinterData(closing.get(), u"UNIT_C", DataType::Binary, a), port::kOk);
    }
    EXPECT_EQ(value(other, u"UNIT_C").result, port::kErrorFileNotFound);
}

} // namespace
} // namespace ktr::test
