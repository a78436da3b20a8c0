// The stored-form page driven through the headless host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gd/stream/tests/stream_builder.h"
#include "ui/core/property_sheet_context.h"
#include "ui/paper/form_page.h"
#include "ui/tests/sheet_fixture.h"

namespace ktr::test {
namespace {

using namespace form_page;
using stream::test::StreamBuilder;

// The tests set up the page by changing the open sheet's working settings before the page is
// created, then compare what the page shows with what those settings hold after each action. Files
// are written to the fixture's temporary folder.
class FormPage : public SheetFixture {
protected:
    headless::HeadlessDialog& Open(std::uint32_t mode, const std::filesystem::path& path = {},
                                   std::u16string_view name = {}) {
        // The sheet has to exist first, as Working() reaches into the current one; the page comes
        // last, because it takes its first state from these fields.
        EXPECT_EQ(StartDocumentSheet(), 1);
        DevMode& dm = Working();
        dm.formMode = mode;
        SetFieldText(dm.formPath, path.u16string());
        SetFieldText(dm.formName, name);
        return OpenPage(kTemplate);
    }
    // The reference belongs to the open sheet and is not to be kept across DestroySheet.
    DevMode& Working() { return CurrentSheet()->working; }
    std::filesystem::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const auto path = store_.folder() / name;
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the page reads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // A one-page form "Sample", 64 x 2 dots in cyan, magenta, yellow and black.
    static std::vector<std::uint8_t> Form(bool jobEnd = true) {
        StreamBuilder s;
        // A row of 64 dots takes 64 / 8 = 8 bytes, and two rows make the 16 bytes given for each
        // band.
        s.FormHeader(u"Sample").JobStart().PrintSetup(1).PageSetup(64, 2).Copies(1).BandFormat("CMYK", 16);
        // The four colours follow in the order of "CMYK". Each sets a different bit of its first
        // byte, so no two colours share a dot.
        for (int bits : {0x80, 0x40, 0x20, 0x10}) {
            std::vector<std::uint8_t> band(16, 0);
            band[0] = static_cast<std::uint8_t>(bits);
            s.Raster(band);
        }
        s.End(0, 1);
        // Without the job end the form still has a complete page, which is what the preview test
        // relies on.
        if (jobEnd) s.End(0, 2);
        return s.bytes;
    }
    std::vector<std::u16string> Texts() {
        std::vector<std::u16string> texts;
        for (const auto& m : headless::TakeShownMessages()) texts.push_back(m.text);
        return texts;
    }
};

TEST_F(FormPage, PrintModeShowsTheFormsNameAndInformation) {
    const auto path = Write("sample.ofe", Form());
    auto& page = Open(kFormOn | kFormPrint, path);
    EXPECT_TRUE(page.IsChecked(kFunction));
    EXPECT_TRUE(page.IsChecked(kPrintMode));
    // The two modes have separate path controls, and the mode decides which one is shown.
    EXPECT_TRUE(page.IsShown(kPrintPath));
    EXPECT_FALSE(page.IsShown(kRegisterPath));
    EXPECT_EQ(page.Text(kPrintPath), path.u16string());
    EXPECT_FALSE(page.Text(kInfo).empty());
    EXPECT_FALSE(page.IsEnabled(kName)) << "the name is for registering";
    // Open was given no name here, so "Sample" can only have been read from the file's header.
    EXPECT_EQ(page.Text(kName), u"Sample") << "the stored form's own name";
    EXPECT_EQ(page.Text(kFunction), u"Use stored forms");
    EXPECT_TRUE(Texts().empty());
    // The paths take up to 259 characters, the name 31.
    EXPECT_EQ(page.State(kPrintPath)->textLimit, 259);
    EXPECT_EQ(page.State(kRegisterPath)->textLimit, 259);
    EXPECT_EQ(page.State(kName)->textLimit, 31);
}

TEST_F(FormPage, AFileThatIsNotAFormIsReported) {
    std::vector<std::uint8_t> bad = Form();
    // The 76 bytes in front stay as they were, so the file is refused for its records, not its
    // header.
    bad[76] = 0; // no ESC where the first record should begin
    const auto path = Write("bad.ofe", bad);
    // The path is empty at first. Exactly one message is expected below, so neither opening the
    // page nor switching the mode may complain about that.
    auto& page = Open(kFormOn | kFormRegister);
    ASSERT_TRUE(page.Click(kPrintMode));
    EXPECT_EQ(Working().formMode, kFormOn | kFormPrint);
    ASSERT_TRUE(page.Type(kPrintPath, path.u16string()));
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"The file is not a valid form file."}));
    // The refused path still goes into the working settings and counts as a change; the user may
    // correct it later.
    EXPECT_EQ(FieldText(Working().formPath), path.u16string());
    EXPECT_TRUE(page.changed());
    EXPECT_EQ(page.Text(kSettingsName), u"Current Settings");
}

TEST_F(FormPage, RegisterModeTakesTheNameAndChecksTheFolderOnApply) {
    // The settings hold "Old" while the page shows the file's "Sample". Switching to register mode
    // has to clear both the control and the field.
    auto& page = Open(kFormOn | kFormPrint, Write("sample.ofe", Form()), u"Old");
    ASSERT_EQ(page.Text(kName), u"Sample");
    ASSERT_TRUE(page.Click(kRegisterMode));
    EXPECT_EQ(page.Text(kName), u"") << "register starts with an empty name";
    EXPECT_EQ(FieldText(Working().formName), u"");
    EXPECT_EQ(Working().formMode, kFormOn | kFormRegister);
    EXPECT_TRUE(page.IsShown(kRegisterPath));
    EXPECT_FALSE(page.IsEnabled(kOverlay));
    ASSERT_TRUE(page.Type(kName, u"A name longer than thirty-one characters"));
    // These are the first 31 characters, the limit of the name control.
    EXPECT_EQ(FieldText(Working().formName), u"A name longer than thirty-one c");
    ASSERT_TRUE(page.Type(kRegisterPath, u"/no/such/folder/new.ofe"));
    // Typing an unusable path is accepted at first; the folder is checked when the settings are
    // applied.
    EXPECT_EQ(page.PressApply(), port::kApplyRefused);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{
                           u"The stored form settings cannot be applied.\r\nCheck the form file path and its "
                           u"extension (.ofe)."}));
    // The folder exists but new.ofe does not, and Apply accepts it: registering needs a place for
    // the file, not the file.
    ASSERT_TRUE(page.Type(kRegisterPath, (store_.folder() / "new.ofe").u16string()));
    EXPECT_EQ(page.PressApply(), port::kApplyOk);
    ASSERT_TRUE(page.Click(kFunction));
    // The top four bits of formMode hold the on state, and switching the function off clears them.
    EXPECT_EQ(Working().formMode & 0xF0000000u, 0u);
    EXPECT_FALSE(page.Type(kRegisterPath, u"/no/such/folder/new.ofe")) << "disabled when off";
}

TEST_F(FormPage, BrowseAndPreview) {
    const auto path = Write("sample.ofe", Form(false));
    auto& page = Open(kFormOn | kFormPrint);
    // The file dialog opens inside the click on the browse button, so its answer is queued
    // beforehand.
    headless::ScriptFileAnswers({path.u16string()});
    ASSERT_TRUE(page.Click(kBrowse));
    EXPECT_EQ(page.Text(kPrintPath), path.u16string());
    EXPECT_EQ(FieldText(Working().formPath), path.u16string());
    // Choosing a file is checked like typing its path, with the same message.
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"The file is not a valid form file."}))
        << "a page end without a job end is not a valid form file";
    ASSERT_TRUE(page.Click(kPreviewOn));
    EXPECT_EQ(Working().formPreview, 1u);
    // ... but it can still be previewed: the first dot of each band is inked.
    const port::Dib picture = page.Paint(kPreview);
    std::int32_t inked = 0;
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const port::Colour c = picture.Pixel(x, y);
            // White is the paper, so a dot of whatever colour counts as ink.
            if (c.red != 255 || c.green != 255 || c.blue != 255) ++inked;
        }
    }
    // The picture is scaled to the control, which makes the exact number of inked pixels depend on
    // its size; that there are some is enough.
    EXPECT_GT(inked, 0);
    // The page is 64 x 2 dots: kept at that shape, as wide as the control
    // and centred between white above and below.
    const std::int32_t height = 2 * picture.width / 64, top = (picture.height - height) / 2;
    // For a control of 320 x 200 pixels the page would be 2 * 320 / 64 = 10 high and start at (200
    // - 10) / 2 = 95. Rows 95 to 104 are then skipped and the rest must be white.
    for (std::int32_t y = 0; y < picture.height; ++y) {
        if (y >= top && y < top + height) continue;
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const port::Colour c = picture.Pixel(x, y);
            ASSERT_TRUE(c.red == 255 && c.green == 255 && c.blue == 255) << x << ", " << y;
        }
    }
    const std::filesystem::path folder = KTR_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    // The picture is saved to be looked at; the test checks only that writing it succeeds.
    EXPECT_TRUE(page.PaintPng(kPreview, (folder / "form-page-preview.png").string()));
}

TEST_F(FormPage, CancelChecksTheSettingsTheSheetWasOpenedWith) {
    const std::u16string badPath = u"/no/such/folder/new.ofe";
    const std::u16string message =
        u"The stored form settings cannot be applied.\r\nCheck the form file path and its extension (.ofe).";
    // Opened without settings: the defaults have the function off, so an
    // invalid path typed on the page does not hold Cancel back.
    auto& page = Open(kFormOn | kFormRegister, badPath);
    EXPECT_TRUE(page.PressCancel());
    EXPECT_TRUE(Texts().empty());
    // The page and its sheet are closed before the next sheet is started with other settings.
    page.Close();
    ASSERT_EQ(DestroySheet(), 1);

    // Opened with settings whose stored form cannot be used: Cancel would
    // return to them, so it is refused like Apply.
    DevMode in = Default();
    in.formMode = kFormOn | kFormRegister;
    SetFieldText(in.formPath, badPath);
    ASSERT_EQ(StartDocumentSheet(&in), 1);
    // This flag separates the two halves of the test: settings that came from the caller are what
    // Cancel returns to, so they are the ones it checks.
    ASSERT_TRUE(CurrentSheet()->fromCaller);
    auto& opened = OpenPage(kTemplate);
    EXPECT_FALSE(opened.PressCancel());
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{message}));
    // The second start uses the same settings with an existing folder, so the path alone decides
    // between refusal and success.
    SetFieldText(in.formPath, (store_.folder() / "new.ofe").u16string());
    ASSERT_EQ(DestroySheet(), 1);
    ASSERT_EQ(StartDocumentSheet(&in), 1);
    EXPECT_TRUE(OpenPage(kTemplate).PressCancel());
}

TEST_F(FormPage, OverlayAsksAndDefaultsRestore) {
    auto& page = Open(kFormOn | kFormPrint);
    // Starting from knock-out, whatever the defaults hold, makes the first click a change to
    // overlay and the second the way back.
    Working().formOption = kFormOptionKnockOut;
    ASSERT_TRUE(page.Click(kOverlay));
    EXPECT_EQ(Working().formOption, kFormOptionOverlay);
    // Turning overlay on brings up one message, and the host's own answer lets the change stand.
    EXPECT_EQ(Texts().size(), 1u);
    ASSERT_TRUE(page.Click(kOverlay));
    EXPECT_EQ(Working().formOption, kFormOptionKnockOut);
    ASSERT_TRUE(page.Click(kDefaults));
    const DevMode defaults = Default();
    EXPECT_EQ(Working().formMode, defaults.formMode);
    EXPECT_EQ(Working().formOption, defaults.formOption);
    EXPECT_FALSE(page.IsChecked(kFunction));
    EXPECT_EQ(page.Text(kSettingsName), u"Current Settings");
}

} // namespace
} // namespace ktr::test
