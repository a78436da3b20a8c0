// Printing over a stored form, checked dot for dot: the printed stream is
// read back with the stream reader (the stored form's pages first, then the
// job's) and each job page is compared with planes computed here from the
// job's own bits and the stored page it is bound to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "gd/packbits.h"
#include "gd/stream/form_walk.h"
#include "gd/stream/page_planes.h"
#include "gd/stream/stream_reader.h"
#include "gd/tests/print_job_fixture.h"
#include "platform/text.h"
#include "platform/user_notice.h"
#include "ui/core/printer_settings.h"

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

    // The job part of a printed stream (from its own job start on): the
    // command letters, each E with its count, and every raster record
    // unpacked into a plane-band.
    struct JobPart {
        std::string letters;
        std::vector<std::vector<std::uint8_t>> records;
        stream::PagePeaks peaks;
    };
    static JobPart ReadJobPart(const std::vector<std::uint8_t>& sent) {
        JobPart part;
        stream::Reader reader(sent);
        stream::Record r;
        int jobStarts = 0;
        while (reader.Next(r) == stream::Reader::Step::Record) {
            jobStarts += r.letter == 'K';
            if (jobStarts < 2) continue;
            part.letters += static_cast<char>(r.letter);
            if (r.letter == 'E') part.letters += std::to_string(stream::Be16(r.data.data()));
            if (r.letter == 'm') {
                std::vector<stream::SettingBlock> blocks;
                stream::Error error;
                EXPECT_TRUE(stream::DecodeBlocks(r, blocks, error) &&
                            stream::DecodePagePeaks(blocks, part.peaks, error))
                    << error.Text();
            }
            if (r.IsRaster()) {
                std::vector<std::uint8_t> band(kBandLines * kRowBytes);
                EXPECT_EQ(PackBitsDecode(r.data, band), static_cast<std::ptrdiff_t>(band.size()));
                part.records.push_back(std::move(band));
            }
        }
        return part;
    }

    // 32-bit pixels (blue, green, red, unused from the lowest byte) per page.
    using Pixels = std::vector<std::uint32_t>; // kPageLines x kPixels
    static constexpr std::uint32_t kWhite = 0xFFFFFFFF;
    static constexpr std::uint32_t kWhiteNoTopByte = 0x00FFFFFF; // also white: no ink
    static constexpr std::uint32_t kPaleGrey = 0x00E0E0E0;       // ink, too light for a dot
    static constexpr std::uint32_t kWhiteOtherTop = 0x80FFFFFF;  // ink: only the two whites have none

    std::vector<Pixels> ColourInk(int pages) {
        constexpr std::uint32_t palette[] = {kWhite,     kWhiteNoTopByte, kPaleGrey,  0x00FFFF00,    0x00FF00FF,
                                             0x0000FFFF, 0x00000000,      0xFF303030, kWhiteOtherTop};
        std::vector<Pixels> ink(pages, Pixels(kPageLines * kPixels));
        for (auto& page : ink) {
            for (auto& px : page) px = palette[rng_() % std::size(palette)];
        }
        return ink;
    }

    // The dots the test engine makes of the pixels (see stub_engine.cpp):
    // a channel below mid-grey inks its plane, all three make black; with
    // one plane a dark pixel is black.
    static Planes EngineDots(const Pixels& page, std::uint32_t planes) {
        Planes out(planes == 1 ? 1 : 4, std::vector<std::uint8_t>(kPageLines * kRowBytes));
        for (std::size_t i = 0; i < page.size(); ++i) {
            const std::uint8_t b0 = page[i] & 0xFF, b1 = (page[i] >> 8) & 0xFF, b2 = (page[i] >> 16) & 0xFF;
            const auto bit = static_cast<std::uint8_t>(0x80u >> (i % kPixels % 8));
            const std::size_t at = i / kPixels * kRowBytes + i % kPixels / 8;
            if (planes == 1) {
                if ((b0 + b1 + b2) / 3 < 128) out[0][at] |= bit;
            } else if (b0 < 128 && b1 < 128 && b2 < 128) {
                out[3][at] |= bit;
            } else {
                if (b0 < 128) out[0][at] |= bit;
                if (b1 < 128) out[1][at] |= bit;
                if (b2 < 128) out[2][at] |= bit;
            }
        }
        return out;
    }

    // Where a page has ink: every pixel but the two whites.
    static std::vector<std::uint8_t> InkMask(const Pixels& page) {
        std::vector<std::uint8_t> mask(kPageLines * kRowBytes);
        for (std::size_t i = 0; i < page.size(); ++i) {
            if (page[i] != 0xFFFFFFFF && page[i] != 0x00FFFFFF)
                mask[i / kPixels * kRowBytes + i % kPixels / 8] |= static_cast<std::uint8_t>(0x80u >> (i % 8));
        }
        return mask;
    }

    std::vector<std::uint8_t> PrintColour(const std::vector<Pixels>& ink, std::uint32_t planes) {
        job.devMode().monoBands = 0;
        job.devMode().colourBlock.planeCount = static_cast<std::int32_t>(planes);
        BandSpec spec;
        spec.pixels = kPixels;
        spec.pageLines = kPageLines;
        spec.bandLines = kBandLines;
        int page = -1;
        spec.fill = [&](std::uint32_t band, std::uint32_t lines, std::uint8_t* bits) {
            if (band == 1) ++page;
            const std::size_t first = std::size_t{band - 1} * kBandLines * kPixels;
            std::memcpy(bits, ink[page].data() + first, std::size_t{lines} * kPixels * 4);
        };
        return job.Run(spec, static_cast<int>(ink.size()));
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
    EXPECT_EQ(Plane(pages[1], 0), ink[0][0]) << "kind 3 leaves the form out of the job's own plane";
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
    EXPECT_EQ(notices_[0].title, u"Label") << "the printer's name";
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

// Kind 3 with the blank-block setting off: the blank middle band's own
// plane still goes out, but its empty mask is counted as a skipped
// plane-band, announced before the last band's format.
TEST_F(FormOverlayTest, AnEmptyMaskIsSkippedWithoutTheBlankBlockSetting) {
    const PrinterSettings settings(job.printer());
    ASSERT_TRUE(settings.WriteDword(pd::APGD_BRASTERSKIPFLAG, 0));
    ASSERT_TRUE(settings.WriteDword(pd::APGD_BBLOCKSKIPFLAG, 0));
    RegisterForm(Ink(1, 1), 1);
    job.devMode().formMode = kFormOn | kFormPrintOver;
    job.devMode().formOption = kFormOptionKnockOut;
    const JobPart part = ReadJobPart(Print(Ink(1, 1, 2), 1));
    EXPECT_EQ(part.letters, "KbpnufffE1uffmss");
}

// A black job over a colour form with overlay: a flush of skipped
// plane-bands at a band boundary steps over the stored colours first, as
// every black plane-band sent does.
TEST_F(FormOverlayTest, ABlankBlackBandOverAColourFormIsSteppedOverToo) {
    const PrinterSettings settings(job.printer());
    ASSERT_TRUE(settings.WriteDword(pd::APGD_BRASTERSKIPFLAG, 0));
    ASSERT_TRUE(settings.WriteDword(pd::APGD_BBLOCKSKIPFLAG, 1));
    RegisterForm(Ink(1, 4), 4);
    job.devMode().formMode = kFormOn | kFormPrint;
    job.devMode().formOption = kFormOptionOverlay;
    const JobPart part = ReadJobPart(Print(Ink(1, 1, 2), 1));
    EXPECT_EQ(part.letters, "KbpnuE3fE3E1uE3fmss");
}

// A black job knocking out a colour form: each band sends the form's colour
// records less the job's ink, re-encoded, around the job's black plane-band
// (black = new OR stored black AND NOT ink), and the page end reports the
// form's planes with their peaks. The form's middle band is blank: the band
// has no stored records and is stepped over.
TEST_F(FormOverlayTest, BlackKnockOutOverAColourFormResendsTheColoursLessTheInk) {
    struct Case {
        std::uint32_t formPlanes;
        const char* letters;
        std::vector<std::size_t> before, after; // stored planes sent before and after the black one
    };
    const Case cases[] = {
        {4, "KbpnuffffE3fuffffmss", {0, 1, 2}, {}},
        {6, "KbpnuffffffE3fE2uffffffmss", {0, 1, 2}, {4, 5}},
    };
    setenv("KTR_STUB_SIX_PLANES", "1", 1);
    for (const Case& t : cases) {
        SCOPED_TRACE(t.formPlanes);
        const auto form = Ink(1, t.formPlanes, 2);
        RegisterForm(form, t.formPlanes);
        job.devMode().formMode = kFormOn | kFormPrint;
        job.devMode().formOption = kFormOptionKnockOut;
        const auto ink = Ink(1, 1);
        const JobPart part = ReadJobPart(Print(ink, 1));
        EXPECT_EQ(part.letters, t.letters);

        // The whole page as each plane should print.
        const std::vector<std::uint8_t>& mask = ink[0][0];
        Planes expected(t.formPlanes, std::vector<std::uint8_t>(mask.size()));
        for (std::size_t p = 0; p < t.formPlanes; ++p) {
            for (std::size_t i = 0; i < mask.size(); ++i) {
                expected[p][i] = static_cast<std::uint8_t>(form[0][p][i] & ~mask[i]);
                if (p == 3) expected[p][i] |= mask[i];
            }
        }
        // The records in the order they go out.
        std::vector<std::pair<std::size_t, std::uint32_t>> order; // plane, band
        for (std::uint32_t band = 0; band < kPageLines / kBandLines; ++band) {
            const bool stored = band != 1;
            if (stored)
                for (auto p : t.before) order.emplace_back(p, band);
            order.emplace_back(3, band);
            if (stored)
                for (auto p : t.after) order.emplace_back(p, band);
        }
        ASSERT_EQ(part.records.size(), order.size());
        for (std::size_t r = 0; r < order.size(); ++r) {
            const auto [plane, band] = order[r];
            const auto at = expected[plane].begin() + band * kBandLines * kRowBytes;
            EXPECT_EQ(part.records[r], std::vector<std::uint8_t>(at, at + kBandLines * kRowBytes))
                << "record " << r << ": plane " << plane << " of band " << band + 1;
        }

        // Peaks at 600 dpi: blocks of 64 columns, the first one column short.
        EXPECT_EQ(part.peaks.planes, t.formPlanes);
        ASSERT_EQ(part.peaks.slots.size(), t.formPlanes);
        for (std::size_t p = 0; p < t.formPlanes; ++p) {
            std::uint32_t columns[kPixels] = {};
            for (std::size_t i = 0; i < mask.size(); ++i) {
                for (std::uint32_t bit = 0; bit < 8; ++bit)
                    columns[i % kRowBytes * 8 + bit] += (expected[p][i] >> (7 - bit)) & 1;
            }
            const auto& peaks = part.peaks.slots[p];
            EXPECT_EQ(peaks.slot, p);
            ASSERT_GE(peaks.values.size(), 3u);
            EXPECT_EQ(peaks.values[0], *std::max_element(columns, columns + 63)) << "plane " << p;
            EXPECT_EQ(peaks.values[1], columns[63]) << "plane " << p;
            EXPECT_EQ(peaks.values[2], 0u) << "plane " << p;
        }
    }
    unsetenv("KTR_STUB_SIX_PLANES");
}

// The colour path (32-bit pixels through the colour engine), over a colour
// form and over a black one: overlay is new OR stored, knock-out new OR
// (stored AND NOT ink), where a pale pixel that makes no dot still counts as
// ink and both whites do not. A black form lies under the black plane only,
// band for band.
TEST_F(FormOverlayTest, ColourJobsOverFormsDotForDot) {
    struct Case {
        std::uint32_t formPlanes;
        std::uint32_t option;
    };
    const Case cases[] = {
        {4, kFormOptionOverlay},
        {4, kFormOptionKnockOut},
        {1, kFormOptionOverlay},
        {1, kFormOptionKnockOut},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.formPlanes << " form planes, option " << t.option);
        const auto formInk = ColourInk(1);
        job.devMode().formMode = kFormOn | kFormRegister;
        job.devMode().formPage = 0;
        ASSERT_TRUE(PrintColour(formInk, t.formPlanes).empty());
        job.devMode().formMode = kFormOn | kFormPrint;
        job.devMode().formOption = t.option;
        const auto ink = ColourInk(2);
        const auto pages = Pages(PrintColour(ink, 4));
        ASSERT_EQ(pages.size(), 3u);
        const Planes form = EngineDots(formInk[0], t.formPlanes);
        for (int k = 0; k < 2; ++k) {
            const Planes dots = EngineDots(ink[k], 4);
            const auto mask = InkMask(ink[k]);
            for (std::size_t p = 0; p < 4; ++p) {
                const std::vector<std::uint8_t>* stored = t.formPlanes == 1 ? (p == 3 ? &form[0] : nullptr) : &form[p];
                std::vector<std::uint8_t> expected = dots[p];
                for (std::size_t i = 0; stored != nullptr && i < expected.size(); ++i) {
                    const std::uint8_t keep = t.option == kFormOptionKnockOut ? ~mask[i] : 0xFF;
                    expected[i] |= static_cast<std::uint8_t>((*stored)[i] & keep);
                }
                EXPECT_EQ(Plane(pages[1 + k], p), expected) << "page " << k << " plane " << p;
            }
        }
    }
}

// A form path no file system can name (a lone surrogate) is the start
// channel's failure, whichever way the form is used: nothing is thrown
// across the entry point.
TEST_F(FormOverlayTest, AFormPathThatIsNoTextFailsTheStartOfTheDocument) {
    const std::u16string folder = formPath_.parent_path().u16string();
    for (const std::u16string& path : {folder + u"/fo\xD800rm.ofe", folder + u"\xD800/form.ofe"}) {
        for (const std::uint32_t mode : {kFormOn | kFormRegister, kFormOn | kFormPrint, kFormOn | kFormPrintOver}) {
            SCOPED_TRACE(mode);
            job.devMode().formMode = mode;
            job.devMode().formOption = 1;
            SetText(job.devMode().formPath, std::size(job.devMode().formPath), path);
            std::vector<std::uint8_t> printed;
            EXPECT_NO_THROW(printed = Print(Ink(1, 4), 4));
            EXPECT_TRUE(printed.empty());
        }
    }
}

} // namespace
} // namespace ktr::gd::test
