// ktr colour-preview: what the colour settings do to a picture, through the
// colour engine's preview, as the colour settings page shows it.
#include <iostream>
#include <string>
#include <vector>

#include "cc/mcc4.h"
#include "platform/image_codec.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"
#include "tools/ktr/printer_devmode.h"
#include "tools/ktr/stored_value.h"
#include "ui/core/devmode_defaults.h"

namespace ktr::tool {

namespace {

constexpr std::string_view kHelp =
    "usage: ktr colour-preview IN -o OUT.png [--printer NAME] [settings]\n"
    "\n"
    "Applies the colour settings to the picture IN (PNG, JPEG or PNM) the way the\n"
    "colour settings page previews them, and writes the result as a PNG.\n"
    "\n"
    "  --printer NAME     start from the colour settings of the printer's device\n"
    "                     mode (the settings below still override them)\n"
    "\n"
    "settings (all default to the driver's defaults, or the printer's):\n"
    "  --cyan N, --magenta N, --yellow N, --black N\n"
    "                     colour balance in percent, -50..50\n"
    "  --density N        density in percent, -100..100 (0 off)\n"
    "  --contrast N       contrast in percent, -100..100 (0 off)\n"
    "  --gamma 1|2|3      gamma 1.4, 1.8 or 2.2 (default 2)\n"
    "  --vivid            vivid colour enhancement\n"
    "  --sharpness 0..3   sharpening kernel (0 off)\n"
    "  --monochrome       gray picture with the tone below\n"
    "  --tone 1..7        tone of the gray picture (default: none)\n";

// The pointer to member lets one loop in Run check and store each numeric setting, whichever field
// it belongs to.
struct Setting {
    std::string_view option;
    std::int32_t ColourBlock::*field;
    std::int64_t low, high;
};

// Each name here must also stand in Run's option list as taking a value, or the parser refuses it
// before this table is used. The ranges are inclusive and are repeated in the help text.
constexpr Setting kSettings[] = {
    {"cyan", &ColourBlock::cyanBalance, -50, 50},     {"magenta", &ColourBlock::magentaBalance, -50, 50},
    {"yellow", &ColourBlock::yellowBalance, -50, 50}, {"black", &ColourBlock::blackBalance, -50, 50},
    {"density", &ColourBlock::density, -100, 100},    {"contrast", &ColourBlock::contrast, -100, 100},
    {"gamma", &ColourBlock::gammaSelect, 1, 3},       {"sharpness", &ColourBlock::sharpness, 0, 3},
    {"tone", &ColourBlock::toneSelect, 1, 7},
};

// A packed bottom-up 24-bit bitmap: 40-byte header, rows of blue, green, red.
constexpr std::size_t kHeaderBytes = 40;

// Bitmap rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16, a width of
// 4 needs 12 and takes 12. The std::size_t keeps the product from wrapping in 32 bits.
std::size_t RowBytes(std::uint32_t width) { return (std::size_t{3} * width + 3) / 4 * 4; }

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    // Lowest byte first, as the bitmap header wants it on any machine: 40 is written as 40, 0, 0,
    // 0.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::vector<std::uint8_t> ToBitmap(const port::Image& image) {
    // Starts as zeros, which fills in the header fields not set below, the high bytes of the two
    // 16-bit ones and the padding at the end of each row.
    std::vector<std::uint8_t> dib(kHeaderBytes + RowBytes(image.width) * image.height);
    Put32(dib, 0, kHeaderBytes);
    Put32(dib, 4, image.width);
    Put32(dib, 8, image.height);
    dib[12] = 1;  // planes
    dib[14] = 24; // bits per pixel
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // The rows are stored from the bottom up, so the top row of the picture goes last: with a
        // height of 2, y = 0 lands in row 1.
        std::uint8_t* row = dib.data() + kHeaderBytes + RowBytes(image.width) * (image.height - 1 - y);
        const std::uint8_t* src = image.pixels.data() + std::size_t{y} * image.width * image.channels;
        for (std::uint32_t x = 0; x < image.width; ++x, src += image.channels) {
            std::uint32_t r = src[0], g = src[1], b = src[2];
            if (image.channels == 4) { // on white, as the page shows it
                const std::uint32_t a = src[3];
                // The bitmap has no alpha, so the pixel is mixed with white here; 127 rounds to
                // the nearest. A red of 100 at alpha 51 gives (5100 + 52020 + 127) / 255 = 224,
                // alpha 0 gives 255, and alpha 255 leaves the colour as it was.
                r = (r * a + 255 * (255 - a) + 127) / 255;
                g = (g * a + 255 * (255 - a) + 127) / 255;
                b = (b * a + 255 * (255 - a) + 127) / 255;
            }
            row[3 * x] = static_cast<std::uint8_t>(b);
            row[3 * x + 1] = static_cast<std::uint8_t>(g);
            row[3 * x + 2] = static_cast<std::uint8_t>(r);
        }
    }
    return dib;
}

// Undoes ToBitmap: flips the rows, drops the padding and turns blue, green, red back into red,
// green, blue. The header isn't read, so width and height must be those the bitmap was made with.
// The result has three channels even when the picture had alpha.
port::Image FromBitmap(const std::vector<std::uint8_t>& dib, std::uint32_t width, std::uint32_t height) {
    port::Image image;
    image.width = width;
    image.height = height;
    image.channels = 3;
    image.pixels.resize(std::size_t{width} * height * 3);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = dib.data() + kHeaderBytes + RowBytes(width) * (height - 1 - y);
        std::uint8_t* out = image.pixels.data() + std::size_t{y} * width * 3;
        for (std::uint32_t x = 0; x < width; ++x) {
            out[3 * x] = row[3 * x + 2];
            out[3 * x + 1] = row[3 * x + 1];
            out[3 * x + 2] = row[3 * x];
        }
    }
    return image;
}

std::string PreviewError(std::int32_t code) {
    switch (code) {
    case kMcc4PreviewNot24Bit: return "the picture is not a 24-bit bitmap";
    case kMcc4PreviewCompressed: return "the picture is compressed";
    case kMcc4PreviewNoGamma: return "no gamma table for these settings";
    case kMcc4PreviewBadSize: return "the picture is too large for a preview";
    default: return "the colour engine refused the preview (code " + std::to_string(code) + ")";
    }
}

int Run(Arguments args) {
    static constexpr OptionSpec options[] = {
        {"output", true},  {"cyan", true},        {"magenta", true},      {"yellow", true},    {"black", true},
        {"density", true}, {"contrast", true},    {"gamma", true},        {"sharpness", true}, {"tone", true},
        {"vivid", false},  {"monochrome", false}, {"printer", true, 'd'},
    };
    int code = 0;
    // Not ParsePrinterCommandLine: the printer is optional here and the one word is the picture,
    // so without --printer no default printer is looked up.
    const auto parsed = ParseCommandLine("colour-preview", kHelp, args, options, 1, 1, code);
    if (!parsed) return code;
    const auto output = parsed->Value("output");
    if (!output) return UsageError("colour-preview", "missing -o OUT.png");

    // The settings are built up in layers: the driver's defaults, then the printer's whole block
    // in their place, then the options given. This order is what lets an option override the
    // printer.
    ColourBlock block = DefaultColourBlock();
    if (const auto printerName = parsed->Value("printer")) {
        std::u16string name;
        std::string error;
        if (!ParseName(*printerName, "the printer name", name, error)) return UsageError("colour-preview", error);
        OpenedPrinter printer(name, port::PrinterAccess::Use);
        if (!printer) return Failure("colour-preview", port::LastError());
        DevMode dm{};
        if (!ReadPrinterDevMode(printer.get(), dm, error)) return Failure("colour-preview", error);
        block = dm.colourBlock;
    }
    for (const auto& s : kSettings) {
        const auto text = parsed->Value(s.option);
        // An option not given keeps the value from the layer below.
        if (!text) continue;
        std::int64_t value = 0;
        if (!ParseInteger(*text, s.low, s.high, value)) {
            return UsageError("colour-preview", "--" + std::string(s.option) + " takes a number from " +
                                                    std::to_string(s.low) + " to " + std::to_string(s.high));
        }
        block.*s.field = static_cast<std::int32_t>(value);
    }
    // These flags only switch on; without them the printer's or the default value stays.
    if (parsed->Has("vivid")) block.vivid = 1;
    if (parsed->Has("monochrome")) block.monochrome = 1;

    port::Image image;
    std::string error;
    const std::string in(parsed->positional[0]);
    // The picture is read only after all the settings have passed, so a bad option is reported
    // without decoding anything.
    if (!port::DecodeImageFile(in, image, error)) return Failure("colour-preview", in + ": " + error);
    const auto src = ToBitmap(image);
    // The preview writes a bitmap of the same layout, so the output needs the same size, header
    // included.
    std::vector<std::uint8_t> dst(src.size());
    // The engine takes a pointer to the settings inside the block, not to its start. The pointer
    // leads into the local `block`, so its fields must be final before this call.
    const auto* settings = reinterpret_cast<const std::uint8_t*>(&block) + kMcc4PreviewSettingsOffset;
    const std::int32_t result = MCC4Preview(src.data(), dst.data(), settings);
    // Checked before `dst` is used, so no output picture is written after a refused preview.
    if (result != kMcc4PreviewDone) return Failure("colour-preview", PreviewError(result));
    if (!port::EncodePng(*output, FromBitmap(dst, image.width, image.height), error)) {
        return Failure("colour-preview", error);
    }
    std::cout << "colour preview of " << in << " (" << image.width << " x " << image.height << ") written to "
              << *output << "\n";
    return kExitOk;
}

} // namespace

// Declared extern first because a namespace-scope const would otherwise be visible in this source
// alone.
extern const Command kColourPreviewCommand;
const Command kColourPreviewCommand = {"colour-preview", "show what colour settings do to a picture", kHelp, Run};

} // namespace ktr::tool
