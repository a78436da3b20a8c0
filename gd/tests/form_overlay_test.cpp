// Printing over a stored form, checked dot for dot: the printed stream is
// read back with the stream reader (the stored form's pages first, then the
// job's) and each job page is compared with planes computed here from the
// job's own bits and the stored page it is bound to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "gd/stream/form_walk.h"
#include "gd/stream/page_planes.h"
#include "gd/stream/stream_reader.h"
#include "gd/tests/print_job_fixture.h"
#include "platform/text.h"
#include "platform/user_notice.h"

namespace ktr::gd::test {
namespace {

constexpr std::uint32_t kPixels = 64;
constexpr std::uint32_t kBandLines = 8;
constexpr std::uint32_t kPageLines = 24;
constexpr std::size_t kRowBytes = kPixels / 8;

void SetText(char16_t* field, std::size_t chars, std::u16string_view text) {
    std::fill(field, field + chars, u'\0');
    std::copy_n(text.begin(), std::min(text.size(), chars - 1), field);
}

// Ink per page, band and plane: 1 = a dot (the renderer's 1-bit bands are
// inverted: 0 is ink there).
using Planes = std::vector<std::vector<std::uint8_t>>; // per plane, lines x kRowBytes

class FormOverlayTest : public ::testing::Test {
protected:
    FormOverlayTest() {
        DevMode& dm = job.devMode();
        dm.monoBands = 1;
        dm.dmYResolution = dm.dmPrintQuality = 600;
        PaperRecord& paper = dm.currentPaper;
        paper.paperKind = 1;
        paper.leftMargin = 0;
        paper.topMargin = paper.bottomMargin = 0;
        paper.printableWidth = 20; // 47 dots: lines of 64
        paper.printableLength = 10;
        formPath_ = std::filesystem::path(job.portPath()).parent_path() / "form.ofe";
        SetText(dm.formPath, std::size(dm.formPath), formPath_.u16string());
        port::SetNoticeHook([this](const port::UserNotice& n) { notices_.push_back(n); });
    }
    ~FormOverlayTest() override { port::SetNoticeHook({}); }

    // Random ink for `pages` pages of `planes` planes; `blankBand` (from 1)
    // left white on every page.
    std::vector<Planes> Ink(int pages, std::uint32_t planes, std::uint32_t blankBand = 0) {
        std::vector<Planes> ink(pages, Planes(planes, std::vector<std::uint8_t>(kPageLines * kRowBytes)));
        for (auto& page : ink) {
            for (auto& plane : page) {
                for (std::size_t i = 0; i < plane.size(); ++i) {
                    const std::uint32_t band = static_cast<std::uint32_t>(i / kRowBytes / kBandLines) + 1;
                    plane[i] = band == blankBand ? 0 : static_cast<std::uint8_t>(rng_() & rng_());
                }
            }
        }
        return ink;
    }

    std::vector<std::uint8_t> Print(const std::vector<Planes>& ink, std::uint32_t planes) {
        job.devMode().colourBlock.planeCount = static_cast<std::int32_t>(planes);
        BandSpec spec;
        spec.pixels = kPixels;
        spec.pageLines = kPageLines;
        spec.bandLines = kBandLines;
        int page = -1;
        spec.fill = [&](std::uint32_t band, std::uint32_t lines, std::uint8_t* bits) {
            if (band == 1) ++page;
            const std::size_t rowBytes = 8; // 64 pixels rounded to 4 bytes
            for (std::uint32_t p = 0; p < planes; ++p) {
                for (std::uint32_t j = 0; j < lines; ++j) {
                    for (std::size_t b = 0; b < kRowBytes; ++b) {
                        const std::size_t line = (band - 1) * kBandLines + j;
                        bits[(p * lines + j) * rowBytes + b] =
                            static_cast<std::uint8_t>(~ink[page][p][line * kRowBytes + b]);
                    }
                }
            }
        };
        return job.Run(spec, static_cast<int>(ink.size()));
    }

    void RegisterForm(const std::vector<Planes>& ink, std::uint32_t planes) {
        job.devMode().formMode = kFormOn | kFormRegister;
        job.devMode().formPage = 0;
        ASSERT_TRUE(Print(ink, planes).empty());
        ASSERT_TRUE(std::filesystem::exists(formPath_));
    }

    std::vector<stream::PageBitmaps> Pages(const std::vector<std::uint8_t>& stream) {
        std::vector<stream::PageBitmaps> pages;
        stream::Error error;
        EXPECT_TRUE(stream::ReadPages(
            stream, [&](stream::PageBitmaps& p) { return pages.push_back(p), true; }, error))
            << error.Text();
        return pages;
    }

    static std::vector<std::uint8_t> Plane(const stream::PageBitmaps& page, std::size_t plane) {
        std::vector<std::uint8_t> out(kPageLines * kRowBytes);
        for (std::uint32_t y = 0; y < kPageLines; ++y) {
            for (std::uint32_t x = 0; x < kPixels; ++x) {
                if (page.Dot(plane, x, y)) out[y * kRowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
        return out;
    }

    PrintJobFixture job;
    std::filesystem::path formPath_;
    std::mt19937 rng_{3};
    std::vector<port::UserNotice> notices_;
};

TEST_F(FormOverlayTest, OverlayIsNewOrStoredAndPagesCycleThroughTheForm) {
    const auto form = Ink(2, 4, 2);
    RegisterForm(form, 4);
    job.devMode().formMode = kFormOn | kFormPrint;
    job.devMode().formOption = 1;
    const auto ink = Ink(5, 4);
    const auto printed = Print(ink, 4);
    ASSERT_FALSE(printed.empty());
    const auto pages = Pages(printed);
    ASSERT_EQ(pages.size(), 7u); // the form's two pages, then the job's five
    const std::uint16_t bound[5] = {0, 1, 0, 1, 0};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const stream::PageBitmaps& page = pages[2 + k];
        EXPECT_EQ(page.setup.storedPage, bound[k]);
        for (std::size_t p = 0; p < 4; ++p) {
            std::vector<std::uint8_t> expected = ink[k][p];
            for (std::size_t i = 0; i < expected.size(); ++i) expected[i] |= form[bound[k]][p][i];
            EXPECT_EQ(Plane(page, p), expected) << "plane " << p;
        }
    }
    EXPECT_TRUE(notices_.empty());
}

TEST_F(FormOverlayTest, KnockOutLeavesTheFormOutUnderTheNewInk) {
    const auto form = Ink(1, 4);
    RegisterForm(form, 4);
    job.devMode().formMode = kFormOn | kFormPrint;
    job.devMode().formOption = 2;
    const auto ink = Ink(2, 4);
    const auto pages = Pages(Print(ink, 4));
    ASSERT_EQ(pages.size(), 3u);
    for (int k = 0; k < 2; ++k) {
        std::vector<std::uint8_t> mask(kPageLines * kRowBytes);
        for (std::size_t p = 0; p < 4; ++p) {
            for (std::size_t i = 0; i < mask.size(); ++i) mask[i] |= ink[k][p][i];
        }
        for (std::size_t p = 0; p < 4; ++p) {
            std::vector<std::uint8_t> expected = ink[k][p];
            for (std::size_t i = 0; i < expected.size(); ++i)
                expected[i] = static_cast<std::uint8_t>(expected[i] | (form[0][p][i] & ~mask[i]));
            EXPECT_EQ(Plane(pages[1 + k], p), expected) << "page " << k << " plane " << p;
        }
    }
}

TEST_F(FormOverlayTest, MaskPlaneFollowsTheInksInKind3) {
    const auto form = Ink(1, 1);
    RegisterForm(form, 1);
    job.devMode().formMode = kFormOn | kFormPrintOver;
    job.devMode().formOption = 2;
    const auto ink = Ink(1, 1);
    const auto pages = Pages(Print(ink, 1));
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[1].planes.size(), 2u);
    EXPECT_EQ(pages[1].planes[1].letter, 'N');
    EXPECT_EQ(Plane(pages[1], 1), ink[0][0]) << "the mask is where the new page has ink";
    ASSERT_TRUE(pages[1].peaks);
    EXPECT_TRUE(pages[1].peaks->extraPlane);
}

TEST_F(FormOverlayTest, NegativeFormPagePinsOnePage) {
    RegisterForm(Ink(2, 4), 4);
    job.devMode().formMode = kFormOn | kFormPrint;
    job.devMode().formOption = 1;
    job.devMode().formPage = 0xFFFF0001; // negative: stored page 1 for every page
    const auto pages = Pages(Print(Ink(3, 4), 4));
    ASSERT_EQ(pages.size(), 5u);
    for (int k = 2; k < 5; ++k) EXPECT_EQ(pages[k].setup.storedPage, 1u);
}

TEST_F(FormOverlayTest, SixPlanesOverABlackFormAreRefused) {
    setenv("KTR_STUB_SIX_PLANES", "1", 1); // the test engine takes six planes
    RegisterForm(Ink(1, 1), 1);
    std::vector<std::uint8_t> file;
    std::string error;
    ASSERT_EQ(stream::ReadFormFile(formPath_, file, error), stream::FormFileRead::Ok);
    job.devMode().formMode = kFormOn | kFormPrint;
    job.devMode().formOption = 1;
    EXPECT_TRUE(Print(Ink(1, 6), 6).empty());
    unsetenv("KTR_STUB_SIX_PLANES");
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].kind, port::UserNotice::Kind::MessageBox);
    EXPECT_EQ(notices_[0].title, u"Prismalane KTR-9100E");
    EXPECT_EQ(ToUtf8(notices_[0].text).rfind("The page settings of this job do not match the stored form", 0), 0u);
    // Only the stored stream went out: no band of the job.
    const auto sent = job.PortOutput();
    stream::Reader reader(sent);
    stream::Record r;
    std::string letters;
    while (reader.Next(r) == stream::Reader::Step::Record) letters += static_cast<char>(r.letter);
    EXPECT_EQ(letters.find("ss"), letters.size() - 2) << letters; // ends with the form's own job end
    EXPECT_EQ(std::count(letters.begin(), letters.end(), 'K'), 1);
}

TEST_F(FormOverlayTest, APageSetUpUnlikeTheStoredOneFailsThePage) {
    RegisterForm(Ink(1, 4), 4);
    job.devMode().formMode = kFormOn | kFormPrint;
    job.devMode().formOption = 1;
    job.devMode().currentPaper.printableWidth = 25; // another printed width
    EXPECT_TRUE(Print(Ink(1, 4), 4).empty());
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].kind, port::UserNotice::Kind::SessionMessage);
    EXPECT_EQ(notices_[0].style, 0x1010u);
    EXPECT_EQ(ToUtf8(notices_[0].text).rfind("The page settings of this job do not match the stored form", 0), 0u);
}

TEST_F(FormOverlayTest, DeleteAfterReadingRemovesTheFile) {
    RegisterForm(Ink(1, 4), 4);
    job.devMode().formMode = kFormOn | kFormPrint | kFormDeleteAfterRead;
    job.devMode().formOption = 1;
    EXPECT_FALSE(Print(Ink(1, 4), 4).empty());
    EXPECT_FALSE(std::filesystem::exists(formPath_));
}

TEST_F(FormOverlayTest, ABrokenFormFileFailsTheJobStartAndSendsNothing) {
    RegisterForm(Ink(1, 4), 4);
    const auto size = std::filesystem::file_size(formPath_);
    std::filesystem::resize_file(formPath_, size - 3); // the job end is cut off
    job.devMode().formMode = kFormOn | kFormPrint;
    job.devMode().formOption = 1;
    EXPECT_TRUE(Print(Ink(1, 4), 4).empty());
    EXPECT_TRUE(job.PortOutput().empty());
}

TEST_F(FormOverlayTest, BlackJobOverAColourFormStepsOverTheStoredColours) {
    RegisterForm(Ink(1, 4), 4);
    job.devMode().formMode = kFormOn | kFormPrint;
    job.devMode().formOption = 1;
    const auto sent = Print(Ink(1, 1), 1);
    ASSERT_FALSE(sent.empty());
    stream::Reader reader(sent);
    stream::Record r;
    int jobStarts = 0;
    std::string letters;
    while (reader.Next(r) == stream::Reader::Step::Record) {
        jobStarts += r.letter == 'K';
        if (jobStarts < 2) continue;
        letters += static_cast<char>(r.letter);
        if (r.letter == 'E') letters += std::to_string(stream::Be16(r.data.data()));
    }
    // Every black record of the job is preceded by E 3.
    EXPECT_EQ(letters, "KbpnuE3fE3fuE3fmss") << letters;
}

} // namespace
} // namespace ktr::gd::test
