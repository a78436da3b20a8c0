// The setting and utility jobs of channels 10 to 60, byte for byte: each
// job's bytes are compared with the escapes built here from the channel's
// own parameters, and its document name with the spooler's job.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "gd/command_context.h"
#include "gd/setting_jobs.h"
#include "gd/spool_output.h"
#include "gd/tests/print_job_fixture.h"
#include "gd/zrt45gd.h"
#include "outside/di/zrt45di.h"
#include "ui/core/printer_settings.h"

namespace ktr::gd::test {
namespace {

constexpr char16_t kSettingDoc[] = u"// *** Setting Command *** //";
constexpr char16_t kUtilityDoc[] = u"// *** Utility Command *** //";

// One value in the parameter block, stored low byte first at the given offset.
struct Field {
    std::size_t offset;
    std::size_t width; // bytes
    std::uint32_t value;
};
using Fields = std::vector<Field>;

// The three forms a job takes after its leading K escape: a single c, a single m with a 128-byte
// block, or the series z, p, n, s, s.
enum class Shape { Simple, Setting, Utility };

struct Case {
    std::uint32_t channel;
    Shape shape;
    std::uint32_t code; // simple: c code; utility: mode
    Fields block;       // setting: the parameter block's fields
};

// Gives the printer known stored values, which the expected blocks then repeat. Both the expected
// escapes and the jobs are built for the same printer model, so a difference in the bytes comes
// from the parameters or their order.
class SettingJobsTest : public ::testing::Test {
protected:
    SettingJobsTest() {
        model_ = DifmMapper(difm::kMapperKind, kModelName);
        const PrinterSettings s(job.printer());
        EXPECT_TRUE(s.WriteDword(pd::APUI_DWSLEEPTIMER, 30));
        // Wider than a byte on purpose: channel 17 is expected to send just the low byte, 0xA2, at
        // offset 52. The cut stop position 0x104 below does the same for channel 24, which sends
        // 4.
        EXPECT_TRUE(s.WriteDword(pd::APUI_SPECIALSET, 0x1A2));
        EXPECT_TRUE(s.WriteDword(pd::APUI_SPECIALSET_02, 5));
        EXPECT_TRUE(s.WriteDword(pd::APUI_SPECIALSET_03, 7));
        // Twelve different bytes, so that a mix-up in their order shows. Channel 19 expects 1, 2,
        // 3 at offsets 18 to 20, but 10, 7, 8, 9 at 25 to 28.
        const std::uint8_t reg[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        EXPECT_TRUE(s.WriteBinary(pd::APUI_REGPOSITION, reg));
        const std::uint8_t paperType[1] = {3};
        EXPECT_TRUE(s.WriteBinary(pd::APUI_REGPAPERTYPE, paperType));
        EXPECT_TRUE(s.WriteDword(pd::APUI_DWCUTSTOPPOS, 0x104));
        EXPECT_TRUE(s.WriteDword(pd::APUI_DWCUTPOS, 6));
        EXPECT_TRUE(s.WriteDword(pd::APUI_SPECIALTEAROFF, 9));
    }
    ~SettingJobsTest() override { DifmUnMapper(difm::kMapperKind, model_); }

    template <typename Escape, typename... Args>
    void Add(std::vector<std::uint8_t>& out, Escape escape, Args... args) {
        // A fresh buffer for each escape keeps its bytes apart from the earlier ones. ASSERT_GE
        // leaves only this function, so after a failure Expected carries on without that escape.
        CommandBuffer buffer;
        ASSERT_GE(buffer.Add(escape, model_, args...), 0);
        out.insert(out.end(), buffer.bytes().begin(), buffer.bytes().end());
    }

    // Builds the whole stream of one job. The device mode matters only to the utility shape, where
    // it supplies the p escape and the job end value; for the other shapes any device mode gives
    // the same bytes.
    std::vector<std::uint8_t> Expected(const Case& k, const DevMode& pageDevMode) {
        std::vector<std::uint8_t> out;
        Add(out, DifmGetEsc_K);
        if (k.shape == Shape::Simple) {
            Add(out, DifmGetEsc_c, k.code);
        } else if (k.shape == Shape::Setting) {
            // Starts as zeros, so a case lists just the fields that differ from zero. For {94, 2,
            // 0x7201} the loop puts 0x01 at 94 and 0x72 at 95.
            std::uint8_t block[128] = {};
            for (const Field& f : k.block) {
                for (std::size_t i = 0; i < f.width; ++i)
                    block[f.offset + i] = static_cast<std::uint8_t>(f.value >> (8 * i));
            }
            Add(out, DifmGetEsc_m, static_cast<const void*>(block));
        } else {
            const std::uint8_t z[5] = {static_cast<std::uint8_t>(k.code), 0, 0, 1, 1};
            Add(out, DifmGetEsc_z, static_cast<const void*>(z));
            Add(out, DifmGetEsc_p, static_cast<const void*>(&pageDevMode), std::uint32_t{2});
            Add(out, DifmGetEsc_n, std::uint16_t{1});
            // Keeps the low 16 bits: a job end value of 0x12345 goes out as 0x2345, in both s
            // escapes.
            const auto end = static_cast<std::uint16_t>(pageDevMode.jobEndValue);
            Add(out, DifmGetEsc_s, end, std::uint8_t{1});
            Add(out, DifmGetEsc_s, end, std::uint8_t{2});
        }
        return out;
    }

    // Runs one channel on a device-mode context; its result.
    std::int32_t Run(std::uint32_t channel, std::uint8_t parameter = 0) {
        void* context = OpenCommandTransform(&job.devMode(), job.printer());
        EXPECT_NE(context, nullptr);
        if (context == nullptr) return -1;
        // The parameter has to be set between opening the context and running the channel, which
        // is why each call opens a context of its own and closes it again.
        static_cast<CommandContext*>(context)->jobParameter = parameter;
        const std::int32_t result = ExecCommandTransform(context, channel, 0, 0);
        EXPECT_EQ(CloseCommandTransform(context), 1);
        return result;
    }

    // The document name of the newest job, or "" when there is none.
    std::u16string NewestDocument() {
        port::JobInfo info;
        std::u16string name;
        // Job ids count up from 1 in the test's fresh store, so the last id found is the newest
        // job. The name is copied inside the loop, so the failing call that ends it cannot change
        // the result.
        for (std::uint32_t id = 1; port::GetJob(job.printer(), id, info); ++id) name = info.documentName;
        return name;
    }
    std::uint32_t JobCount() {
        port::JobInfo info;
        std::uint32_t id = 1;
        while (port::GetJob(job.printer(), id, info)) ++id;
        // The loop stops at the first id without a job: with jobs 1 and 2 it ends at 3, and the
        // count is 2.
        return id - 1;
    }

    PrintJobFixture job;
    std::uint64_t model_ = 0;
};

TEST_F(SettingJobsTest, EveryChannelSendsItsJob) {
    // The third column is the c code or the utility mode and is not used by the setting rows.
    // Channel 48 has a test of its own because it changes the paper in the device mode, which
    // would carry over into the rows after it.
    const Case cases[] = {
        {10, Shape::Simple, 2, {}},
        {11, Shape::Simple, 1, {}},
        {12, Shape::Utility, 1, {}},
        {13, Shape::Utility, 3, {}},
        {14, Shape::Utility, 0, {}},
        {15, Shape::Setting, 0, {{0, 2, 1}, {4, 4, 1}, {8, 4, 255}}},
        {16, Shape::Setting, 0, {{0, 2, 2}, {4, 4, 1}, {8, 4, 30}, {56, 4, 1}}},
        {17, Shape::Setting, 0, {{0, 2, 2}, {48, 4, 1}, {52, 1, 0xA2}, {56, 4, 1}, {121, 1, 5}, {127, 1, 7}}},
        {19,
         Shape::Setting,
         0,
         {{0, 2, 2},
          {12, 4, 1},
          {16, 1, 3},
          {17, 1, 4},
          {18, 1, 1},
          {19, 1, 2},
          {20, 1, 3},
          {25, 1, 10},
          {26, 1, 7},
          {27, 1, 8},
          {28, 1, 9},
          {56, 4, 1}}},
        {20, Shape::Setting, 0, {{0, 2, 3}, {56, 4, 1}, {64, 1, 0x5A}, {65, 1, 0x5A}}},
        {21, Shape::Setting, 0, {{0, 2, 1}, {88, 4, 1}, {92, 2, 3}}},
        {22, Shape::Setting, 0, {{0, 2, 1}, {94, 2, 0x7201}}},
        {23, Shape::Setting, 0, {{0, 2, 1}, {94, 2, 0x721B}}},
        {24, Shape::Setting, 0, {{0, 2, 2}, {56, 4, 1}, {96, 4, 1}, {100, 1, 4}, {101, 1, 6}}},
        {28, Shape::Simple, 0, {}},
        {29, Shape::Utility, 4, {}},
        {31, Shape::Setting, 0, {{0, 2, 1}, {112, 4, 43}, {116, 4, 9}}},
        {32, Shape::Simple, 5, {}},
        {33, Shape::Simple, 4, {}},
        {34, Shape::Setting, 0, {{0, 2, 1}, {120, 1, 1}}},
        {35, Shape::Setting, 0, {{0, 2, 1}, {104, 4, 35}}},
        {38, Shape::Setting, 0, {{0, 2, 1}, {104, 4, 38}}},
        {41, Shape::Setting, 0, {{0, 2, 1}, {104, 4, 41}}},
        {42, Shape::Setting, 0, {{0, 2, 1}, {112, 4, 42}}},
        {45, Shape::Simple, 7, {}},
        {46, Shape::Simple, 8, {}},
        {47, Shape::Utility, 5, {}},
        {49, Shape::Simple, 9, {}},
        {50, Shape::Setting, 0, {{0, 2, 1}, {122, 1, 1}}},
        {51, Shape::Setting, 0, {{0, 2, 1}, {122, 1, 2}}},
        {52, Shape::Simple, 10, {}},
        {53, Shape::Setting, 0, {{0, 2, 1}, {123, 1, 1}}},
        {54, Shape::Setting, 0, {{0, 2, 1}, {124, 1, 1}}},
        {55, Shape::Setting, 0, {{0, 2, 1}, {125, 1, 1}}},
        {56, Shape::Setting, 0, {{0, 2, 1}, {125, 1, 2}}},
        {57, Shape::Simple, 11, {}},
        {58, Shape::Simple, 12, {}},
        {59, Shape::Setting, 0, {{0, 2, 1}, {126, 1, 1}}},
        {60, Shape::Simple, 13, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.channel);
        // The same parameter goes to every channel, but only the row of channel 20 expects to find
        // it, at offsets 64 and 65.
        ASSERT_EQ(Run(k.channel, 0x5A), 1);
        // The port holds the last document alone, so the jobs of earlier rows do not add up here.
        // The utility rows compare with the device mode as it stands, and so count on the default
        // paper needing no change that would show in the p escape.
        EXPECT_EQ(job.PortOutput(), Expected(k, job.devMode()));
        EXPECT_EQ(NewestDocument(), k.shape == Shape::Utility ? kUtilityDoc : kSettingDoc);
    }
}

TEST_F(SettingJobsTest, UtilityPrintPagesForPlainStockAndFourPlanes) {
    DevMode& dm = job.devMode();
    PaperRecord& paper = dm.currentPaper;
    dm.colourBlock.planeCount = 1;
    // More than 16 bits, to check that the s escapes carry 0x2345.
    dm.jobEndValue = 0x12345;

    // Marked stock prints as kind 3 with 1.5 mm ends and 2.7 mm sides.
    paper.paperKind = 9;
    // A value other than zero, so that its clearing in the printed paper record can be seen. It
    // stays in the device mode for the second half of the test too.
    paper.reserved144 = 77;
    DevMode expected = dm;
    expected.colourBlock.planeCount = 4;
    expected.currentPaper.paperKind = 3;
    expected.currentPaper.topMargin = expected.currentPaper.bottomMargin = 15;
    expected.currentPaper.leftMargin = expected.currentPaper.rightMargin = 27;
    expected.currentPaper.reserved144 = 0;
    ASSERT_EQ(Run(12), 1);
    EXPECT_EQ(job.PortOutput(), Expected({12, Shape::Utility, 1, {}}, expected));

    // Labels on a liner print as plain stock with 1.5 mm all round.
    paper.paperKind = 8;
    paper.paperWidth = 500;
    paper.paperLength = 300;
    // Starts again from the current device mode, which drops the kind 3 margins of the first half.
    expected = dm;
    expected.colourBlock.planeCount = 4;
    PaperRecord& e = expected.currentPaper;
    e.paperKind = 0;
    e.topMargin = e.bottomMargin = e.leftMargin = e.rightMargin = 15;
    // The paper size less 1.5 mm on both sides: 500 - 2 * 15 = 470, and 300 - 30 = 270 for the
    // length.
    e.printableWidth = 470;
    e.printableLength = 270;
    e.reserved144 = 0;
    ASSERT_EQ(Run(13), 1);
    EXPECT_EQ(job.PortOutput(), Expected({13, Shape::Utility, 3, {}}, expected));
    EXPECT_EQ(dm.currentPaper.paperKind, 8u) << "the context's own device mode is left alone";
}

TEST_F(SettingJobsTest, Channel48PrintsOnPaper307) {
    // If the default paper were 307 already, the check after the run would prove nothing.
    ASSERT_NE(job.devMode().currentPaper.paperNumber, 307u);
    ASSERT_EQ(Run(48), 1);
    EXPECT_EQ(job.devMode().currentPaper.paperNumber, 307u); // taken into the device mode given at open
    // Uses the library's own UtilityPrintDevMode for the page. The changes it makes are spelled
    // out field by field in the test above, so this one is about the paper and mode 10.
    EXPECT_EQ(job.PortOutput(), Expected({48, Shape::Utility, 10, {}}, UtilityPrintDevMode(job.devMode())));

    // Without a readable paper table the channel fails before any document.
    ASSERT_TRUE(PrinterSettings(job.printer()).Delete(pd::APUI_PAPERINFO));
    const std::uint32_t jobs = JobCount();
    EXPECT_EQ(Run(48), 0);
    EXPECT_EQ(JobCount(), jobs);
}

// Takes away one stored value at a time and expects the channel to fail with the job count
// unchanged, which shows that the value is read before a document is started.
TEST_F(SettingJobsTest, ValuesReadBeforeTheDocumentMustBeThere) {
    const PrinterSettings s(job.printer());
    const struct {
        std::uint32_t channel;
        const char16_t* value;
    } cases[] = {
        {17, pd::APUI_SPECIALSET_03}, {19, pd::APUI_REGPAPERTYPE}, {19, pd::APUI_REGPOSITION},
        {21, pd::APUI_REGPAPERTYPE},  {24, pd::APUI_DWCUTPOS},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.channel);
        const auto kept = s.Bytes(k.value);
        ASSERT_TRUE(kept);
        ASSERT_TRUE(s.Delete(k.value));
        const std::uint32_t jobs = JobCount();
        EXPECT_EQ(Run(k.channel), 0);
        EXPECT_EQ(JobCount(), jobs) << "no document is opened";
        // Puts the value back before the next row. Channel 19 comes up twice, and its second row
        // must fail for the missing positions, not for a paper type still absent from the first.
        ASSERT_TRUE(s.WriteBinary(k.value, *kept));
    }
    // A registration table of another size is as good as none.
    const std::uint8_t shortTable[8] = {};
    // Everything else is back in place, so the size, 8 bytes where the fixture stored 12, is the
    // one reason left for channel 19 to fail.
    ASSERT_TRUE(s.WriteBinary(pd::APUI_REGPOSITION, shortTable));
    EXPECT_EQ(Run(19), 0);
}

// The counterpart of the test above: these channels still succeed and send their block. The
// expected fields are the rows of channels 16 and 31 without the sleep timer at offset 8 and the
// tear-off value at 116, which the zeroed block then supplies as 0.
TEST_F(SettingJobsTest, ValuesReadAfterTheDocumentCountAsZeroWhenAbsent) {
    const PrinterSettings s(job.printer());
    ASSERT_TRUE(s.Delete(pd::APUI_DWSLEEPTIMER));
    ASSERT_TRUE(s.Delete(pd::APUI_SPECIALTEAROFF));
    ASSERT_EQ(Run(16), 1);
    EXPECT_EQ(job.PortOutput(), Expected({16, Shape::Setting, 0, {{0, 2, 2}, {4, 4, 1}, {56, 4, 1}}}, job.devMode()));
    ASSERT_EQ(Run(31), 1);
    EXPECT_EQ(job.PortOutput(), Expected({31, Shape::Setting, 0, {{0, 2, 1}, {112, 4, 43}}}, job.devMode()));
}

TEST_F(SettingJobsTest, ARefusingSpoolerFailsEveryChannelButChannel42) {
    // The handle already carries a document, so the spooler refuses another.
    ASSERT_NE(port::StartDocument(job.printer(), u"busy", u"RAW"), 0u);
    // Samples all three shapes, and with 16 and 19 also channels that read stored values.
    for (std::uint32_t channel : {10u, 12u, 15u, 16u, 19u}) EXPECT_EQ(Run(channel), 0) << channel;
    EXPECT_EQ(Run(42), 1);
    EXPECT_TRUE(port::EndDocument(job.printer()));
}

TEST_F(SettingJobsTest, ChannelsWithoutAJobFail) {
    // Covers numbers below the range, gaps inside it and numbers above it. The count of 0 below
    // holds because each test gets a new fixture and with it a store without jobs.
    for (std::uint32_t channel : {5u, 9u, 18u, 25u, 26u, 27u, 30u, 43u, 44u, 61u, 200u}) {
        EXPECT_EQ(Run(channel), 0) << channel;
    }
    EXPECT_EQ(JobCount(), 0u);
}

// The other tests open the context on a bare device mode. Here it is opened on the whole device
// record, and the bytes must be those of channel 10 in the table.
TEST_F(SettingJobsTest, JobsRunOnADeviceRecordContextToo) {
    void* context = OpenCommandTransform(&job.record(), job.printer());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(ExecCommandTransform(context, 10, 0, 0), 1);
    EXPECT_EQ(CloseCommandTransform(context), 1);
    EXPECT_EQ(job.PortOutput(), Expected({10, Shape::Simple, 2, {}}, job.devMode()));
}

} // namespace
} // namespace ktr::gd::test
