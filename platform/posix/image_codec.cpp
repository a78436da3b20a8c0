// The image port on this machine: PNG through libpng's simplified API,
// JPEG through libjpeg, PNM through the portable reader.
#include "platform/image_codec.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

#include <jpeglib.h>
#include <png.h>

#include "platform/pnm.h"

namespace ktr::port {

namespace {

// Turns image files into pixels, either whole or row by row, and writes PNG files. DecodeImage
// picks the decoder by the leading bytes, and DecodeImageFile feeds it a file read into memory.
// OpenImageRows looks at the head of a file and chooses a reader that holds only part of the
// image; kinds without such a reader are decoded whole and served from memory. Row readers go
// forward only: a caller may skip rows but not go back. Failures come back as false or null with a
// text in `error`.
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kJpegSignature[3] = {0xFF, 0xD8, 0xFF};
// Files above this size are not label images.
constexpr std::uintmax_t kMaxFileBytes = 512u * 1024 * 1024;

// The length is tested first, so input shorter than the signature, even empty input, gives false
// and memcmp stays within the bytes.
bool StartsWith(std::span<const std::uint8_t> bytes, const std::uint8_t* prefix, std::size_t n) {
    return bytes.size() >= n && std::memcmp(bytes.data(), prefix, n) == 0;
}

std::string SizeText(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

bool DecodePng(std::span<const std::uint8_t> bytes, Image& out, std::string& error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        error = std::string("PNG image: ") + png.message;
        return false;
    }
    if (!ImageSizeAllowed(png.width, png.height)) {
        error = "PNG image: size " + SizeText(png.width, png.height) + " is not supported";
        png_image_free(&png);
        return false;
    }
    if (std::uint64_t{png.width} * png.height > kMaxWholeImagePixels) {
        error =
            "PNG image: size " + SizeText(png.width, png.height) +
            " is too large for an image of this kind (interlaced, 16-bit, or with gamma or colour chunks): at most " +
            std::to_string(kMaxWholeImagePixels / 1'000'000) + " million pixels";
        png_image_free(&png);
        return false;
    }
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    Image image;
    image.width = png.width;
    image.height = png.height;
    image.channels = alpha ? 4 : 3;
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    // The background only matters for images without alpha that carry a
    // palette with transparency; those come out as RGBA anyway.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        error = std::string("PNG image: ") + png.message;
        png_image_free(&png);
        return false;
    }
    out = std::move(image);
    return true;
}

// `manager` must stay the first member: libjpeg hands back a pointer to it, and OnJpegError casts
// that pointer to the whole struct.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that its error handler does not return. The text is formatted first, while the
// error details are at hand, and the jump then lands at the setjmp that was armed last.
void OnJpegError(j_common_ptr info) {
    auto* e = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {} // warnings are not shown

// CMYK JPEG files (Adobe) store inverted ink values.
void CmykToRgb(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, bool inverted) {
    for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
        std::uint32_t c = in[0], m = in[1], y = in[2], k = in[3];
        // From here on 255 means no ink and 0 means full ink, which is how inverted files already
        // store it.
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // Black darkens each colour by multiplication. With plain ink values c = 102 and k = 51,
        // the inverted values are 153 and 204, and red becomes 153 * 204 / 255 = 122.
        out[0] = static_cast<std::uint8_t>(c * k / 255);
        out[1] = static_cast<std::uint8_t>(m * k / 255);
        out[2] = static_cast<std::uint8_t>(y * k / 255);
    }
}

// Kept free of objects with destructors between setjmp and longjmp: the
// image and row buffers live in the caller's frames.
bool DecodeJpegInto(std::span<const std::uint8_t> bytes, Image& image, std::vector<std::uint8_t>& row,
                    std::string& error) {
    jpeg_decompress_struct info{};
    JpegError jerr{};
    // The error manager has to be in place before jpeg_create_decompress, because creating the
    // decoder can itself report an error.
    info.err = jpeg_std_error(&jerr.manager);
    jerr.manager.error_exit = OnJpegError;
    jerr.manager.emit_message = OnJpegMessage;
    // setjmp gives 0 when armed and 1 when OnJpegError jumps back, so this block is the common
    // exit for errors from the libjpeg calls below.
    if (setjmp(jerr.jump)) {
        error = std::string("JPEG image: ") + jerr.message;
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // libjpeg converts YCCK to CMYK but neither of them to RGB, so both are taken as CMYK and go
    // through CmykToRgb. Other files are asked for as RGB.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // Must come after jpeg_read_header, which sets the default output colours, and before
    // jpeg_start_decompress, which acts on them.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    if (!ImageSizeAllowed(info.image_width, info.image_height)) {
        error = "JPEG image: size " + SizeText(info.image_width, info.image_height) + " is not supported";
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    // The Adobe marker is taken as the sign of inverted inks; the flag is used for CMYK output
    // only.
    const bool inverted = info.saw_Adobe_marker;
    image.width = info.output_width;
    image.height = info.output_height;
    image.channels = 3;
    // Widening the first factor makes the whole product a size_t rather than a 32-bit number.
    image.pixels.resize(std::size_t{image.width} * image.height * 3);
    row.resize(std::size_t{image.width} * 4);
    // jpeg_read_scanlines advances output_scanline itself, so the target is worked out before the
    // call. At scanline 2 of an image 100 wide it starts at byte 600.
    while (info.output_scanline < info.output_height) {
        std::uint8_t* target = image.pixels.data() + std::size_t{info.output_scanline} * image.width * 3;
        // RGB rows are decoded straight into the image; CMYK rows need four bytes a pixel and go
        // through the side buffer first.
        JSAMPROW rows[1] = {cmyk ? row.data() : target};
        jpeg_read_scanlines(&info, rows, 1);
        if (cmyk) CmykToRgb(row.data(), target, image.width, inverted);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool DecodeJpeg(std::span<const std::uint8_t> bytes, Image& out, std::string& error) {
    Image image;
    std::vector<std::uint8_t> row;
    // An error in mid-image leaves a partly filled local image, which is dropped here with `out`
    // untouched.
    if (!DecodeJpegInto(bytes, image, row, error)) return false;
    out = std::move(image);
    return true;
}

} // namespace

// The content alone decides, not a file name. The decoders add their own texts to `error`; the one
// below is for bytes that none of the tests recognises.
bool DecodeImage(std::span<const std::uint8_t> bytes, Image& out, std::string& error) {
    if (StartsWith(bytes, kPngSignature, sizeof kPngSignature)) return DecodePng(bytes, out, error);
    if (StartsWith(bytes, kJpegSignature, sizeof kJpegSignature)) return DecodeJpeg(bytes, out, error);
    if (LooksLikePnm(bytes)) return DecodePnm(bytes, out, error);
    error = "not a PNG, JPEG or PNM image";
    return false;
}

bool DecodeImageFile(std::string_view path, Image& out, std::string& error) {
    const std::string name(path);
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        error = "cannot open " + name + ": " + std::strerror(errno);
        return false;
    }
    file.seekg(0, std::ios::end);
    // The size is the position at the end of the file; tellg gives -1 when the file cannot be
    // positioned, which the next test catches.
    const auto size = static_cast<std::streamoff>(file.tellg());
    if (size < 0) {
        error = "cannot read " + name;
        return false;
    }
    // Tested before the buffer is allocated. A file of exactly 536870912 bytes still passes.
    if (static_cast<std::uintmax_t>(size) > kMaxFileBytes) {
        error = name + " is too large for a label image";
        return false;
    }
    file.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // An empty file has nothing to read and goes on to DecodeImage with no bytes.
    if (size > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = "cannot read " + name;
        return false;
    }
    if (!DecodeImage(bytes, out, error)) {
        error = name + ": " + error;
        return false;
    }
    return true;
}

namespace {

// The head of a file is read in this much to find a raw PNM's rows.
constexpr std::size_t kHeadBytes = 4096;

// unique_ptr calls this for non-null pointers only, so a File made from a failed fopen closes
// nothing.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A raw 8-bit PNM read from its file in batches of rows (about
// kBatchBytes at a time, so that a page costs a few hundred system calls
// rather than one per row, in a buffer small enough to stay in cache) and
// handed out one row at a time.
class RawPnmFileRows final : public ImageRows {
public:
    RawPnmFileRows(File file, const RawPnmHead& head, std::string name)
        : file_(std::move(file)),
          head_(head),
          name_(std::move(name)),
          batchRows_(std::max<std::size_t>(1, kBatchBytes / head.RowBytes())),
          raw_(new std::uint8_t[batchRows_ * head.RowBytes()]) {
        width_ = head.width;
        height_ = head.height;
        // The rows handed out are RGB, as RawPnmRowToRgb converts each one on its way to the
        // caller.
        channels_ = 3;
    }

    bool Row(std::uint32_t y, std::uint8_t* row, std::string& error) override {
        // After row 10 next_ is 11, so row 10 is refused while row 15 is accepted and the rows
        // between are skipped.
        if (y >= height_ || y < next_) {
            error = name_ + ": row " + std::to_string(y) + " cannot be read now (rows are read in order)";
            return false;
        }
        // A new batch is read only when y lies outside the held rows, and it then starts at y
        // itself.
        if ((y < first_ || y >= first_ + held_) && !ReadBatch(y, error)) return false;
        RawPnmRowToRgb(head_, raw_.get() + std::size_t{y - first_} * head_.RowBytes(), row);
        next_ = y + 1;
        return true;
    }

private:
    static constexpr std::size_t kBatchBytes = std::size_t{1} << 18;

    // Reads the rows from y on into the batch.
    bool ReadBatch(std::uint32_t y, std::string& error) {
        // The file already stands at the row after the batch, so reading on needs no seek. With
        // rows 0 to 35 held, row 36 is read directly and row 40 seeks. The very first batch relies
        // on OpenImageRows having placed the file at the pixel data.
        if (y != first_ + held_) {
            const auto at = static_cast<long>(head_.dataOffset + std::size_t{y} * head_.RowBytes());
            if (std::fseek(file_.get(), at, SEEK_SET) != 0) {
                error = "cannot read " + name_ + ": " + std::strerror(errno);
                return false;
            }
        }
        // The last batch is cut to the rows left: with 36 rows a batch and a height of 100, the
        // one starting at row 72 holds 28.
        const auto rows = static_cast<std::uint32_t>(std::min<std::size_t>(batchRows_, height_ - y));
        first_ = y;
        held_ = 0;
        const std::size_t bytes = std::size_t{rows} * head_.RowBytes();
        // OpenImageRows has measured the file, but it can shrink afterwards, so the count is
        // checked again here.
        if (std::fread(raw_.get(), 1, bytes, file_.get()) != bytes) {
            error = name_ + ": PNM image: pixel data end early";
            return false;
        }
        held_ = rows;
        return true;
    }

    File file_;
    RawPnmHead head_;
    std::string name_;
    // Must stay declared before raw_: members are initialised in declaration order and the size of
    // raw_ is worked out from it. Rows of 7200 bytes give 262144 / 7200 = 36 rows; a row larger
    // than a batch still gives one.
    std::size_t batchRows_;
    std::unique_ptr<std::uint8_t[]> raw_; // filled by the reads only
    std::uint32_t first_ = 0;             // the first row of the batch
    std::uint32_t held_ = 0;              // rows in the batch
    // The lowest row that may still be asked for.
    std::uint32_t next_ = 0;
};

// A JPEG file read through libjpeg's scanlines. libjpeg reports errors by
// a long jump back into the call that met them; those calls keep no
// objects with destructors in their frames.
class JpegFileRows final : public ImageRows {
public:
    // info_ keeps a pointer to the error manager inside this same object, so the object must stay
    // where it was built; OpenImageRows holds it through a unique_ptr.
    JpegFileRows(File file, std::string name) : file_(std::move(file)), name_(std::move(name)) {
        info_.err = jpeg_std_error(&jerr_.manager);
        jerr_.manager.error_exit = OnJpegError;
        jerr_.manager.emit_message = OnJpegMessage;
    }
    ~JpegFileRows() override {
        // Only a decoder that Start created is destroyed. The file closes afterwards, as members
        // are destroyed after this body.
        if (created_) jpeg_destroy_decompress(&info_);
    }

    // Must succeed once before Row is called: it reads the header, settles the colours and sets
    // the size.
    bool Start(std::string& error) {
        if (setjmp(jerr_.jump)) return Failed(error);
        jpeg_create_decompress(&info_);
        created_ = true;
        jpeg_stdio_src(&info_, file_.get());
        jpeg_read_header(&info_, TRUE);
        cmyk_ = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
        info_.out_color_space = cmyk_ ? JCS_CMYK : JCS_RGB;
        if (!ImageSizeAllowed(info_.image_width, info_.image_height)) {
            error =
                name_ + ": JPEG image: size " + SizeText(info_.image_width, info_.image_height) + " is not supported";
            return false;
        }
        jpeg_start_decompress(&info_);
        inverted_ = info_.saw_Adobe_marker;
        width_ = info_.output_width;
        height_ = info_.output_height;
        channels_ = 3;
        // Allocated here so that Row needs no allocation of its own.
        cmykRow_.resize(std::size_t{width_} * 4);
        return true;
    }

    bool Row(std::uint32_t y, std::uint8_t* row, std::string& error) override {
        if (y >= height_ || y < info_.output_scanline) {
            error = name_ + ": row " + std::to_string(y) + " cannot be read now (rows are read in order)";
            return false;
        }
        scanLast_ = y;
        scanTarget_ = cmyk_ ? cmykRow_.data() : row;
        if (!ReadScanlines()) return Failed(error);
        if (cmyk_) CmykToRgb(cmykRow_.data(), row, width_, inverted_);
        return true;
    }

private:
    // The only frame an error jumps back into. It reads what it needs from
    // members set before the call and changes no local after setjmp, so
    // nothing the jump lands on can have been left in a register; it stays
    // a call of its own so that the caller's locals are not in its frame.
    [[gnu::noinline]] bool ReadScanlines() {
        if (setjmp(jerr_.jump)) return false;
        while (info_.output_scanline <= scanLast_) {
            JSAMPROW rows[1] = {scanTarget_};
            jpeg_read_scanlines(&info_, rows, 1);
        }
        return true;
    }

    // Uses the text OnJpegError stored before it jumped.
    bool Failed(std::string& error) {
        error = name_ + ": JPEG image: " + jerr_.message;
        return false;
    }

    File file_;
    std::string name_;
    jpeg_decompress_struct info_{};
    JpegError jerr_{};
    bool created_ = false;
    bool cmyk_ = false;
    bool inverted_ = false;
    std::vector<std::uint8_t> cmykRow_;
    std::uint32_t scanLast_ = 0;         // ReadScanlines reads up to this row
    std::uint8_t* scanTarget_ = nullptr; // into this buffer
};

// An 8-bit RGB or RGBA PNG without interlacing, transparency or gamma
// chunks, read through libpng's row interface: these are the files whose
// rows libpng hands out exactly as the whole decoder gives them. Errors
// come back by a long jump into the call that met them, which keeps no
// objects with destructors in its frame.
class PngFileRows final : public ImageRows {
public:
    enum class Start { Rows, Whole, Failed };

    PngFileRows(File file, std::string name) : file_(std::move(file)), name_(std::move(name)) {}
    // Begin may have stopped before info_ existed; then only the read struct is passed on.
    ~PngFileRows() override { png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr); }

    // Rows when the file is read row by row, Whole when it is a kind to be
    // decoded whole, Failed with `error` set.
    Start Begin(std::string& error) {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
        if (png_ != nullptr) info_ = png_create_info_struct(png_);
        if (png_ == nullptr || info_ == nullptr) {
            error = name_ + ": PNG image: out of memory";
            return Start::Failed;
        }
        if (setjmp(png_jmpbuf(png_))) {
            Failed(error);
            return Start::Failed;
        }
        png_init_io(png_, file_.get());
        png_read_info(png_, info_);
        const png_uint_32 width = png_get_image_width(png_, info_), height = png_get_image_height(png_, info_);
        if (!ImageSizeAllowed(width, height)) {
            error = name_ + ": PNG image: size " + SizeText(width, height) + " is not supported";
            return Start::Failed;
        }
        // Images of at most 8 bits without gamma or colour profile come
        // out of libpng's expansions exactly as the whole decoder gives
        // them: palette and grey to RGB, transparency to an alpha channel.
        const int type = png_get_color_type(png_, info_);
        if (png_get_bit_depth(png_, info_) > 8 || png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE ||
            png_get_valid(png_, info_, PNG_INFO_gAMA | PNG_INFO_iCCP | PNG_INFO_sRGB | PNG_INFO_cHRM) != 0) {
            return Start::Whole;
        }
        if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png_);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
            png_set_expand_gray_1_2_4_to_8(png_);
            png_set_gray_to_rgb(png_);
        }
        if (png_get_valid(png_, info_, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png_);
        png_read_update_info(png_, info_);
        const png_byte channels = png_get_channels(png_, info_);
        if (png_get_bit_depth(png_, info_) != 8 || (channels != 3 && channels != 4) ||
            png_get_rowbytes(png_, info_) != std::size_t{width} * channels) {
            error = name_ + ": PNG image: its rows cannot be read as 8-bit RGB";
            return Start::Failed;
        }
        width_ = width;
        height_ = height;
        channels_ = channels;
        return Start::Rows;
    }

    bool Row(std::uint32_t y, std::uint8_t* row, std::string& error) override {
        if (y >= height_ || y < next_) {
            error = name_ + ": row " + std::to_string(y) + " cannot be read now (rows are read in order)";
            return false;
        }
        if (setjmp(png_jmpbuf(png_))) return Failed(error);
        // next_ moves on only after a row was read, and as a member it keeps its value across a
        // long jump. Skipped rows pass through `row` and are overwritten.
        for (; next_ <= y; ++next_) png_read_row(png_, row, nullptr);
        return true;
    }

private:
    // The message is copied, cut to 199 characters if need be, since the jump leaves libpng's
    // frames behind. It must not return to libpng.
    static void OnError(png_structp png, png_const_charp message) {
        auto* self = static_cast<PngFileRows*>(png_get_error_ptr(png));
        std::snprintf(self->message_, sizeof self->message_, "%s", message);
        png_longjmp(png, 1);
    }
    static void OnWarning(png_structp, png_const_charp) {} // warnings are not shown

    bool Failed(std::string& error) {
        error = name_ + ": PNG image: " + message_;
        return false;
    }

    File file_;
    std::string name_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    std::uint32_t next_ = 0;
    char message_[200] = {};
};

} // namespace

std::unique_ptr<ImageRows> OpenImageRows(std::string_view path, std::string& error) {
    const std::string name(path);
    File file(std::fopen(name.c_str(), "rb"));
    if (!file) {
        error = "cannot open " + name + ": " + std::strerror(errno);
        return nullptr;
    }
    std::vector<std::uint8_t> head(kHeadBytes);
    // Cut to the bytes really read, so the tests below never see filler after the end of a short
    // file.
    head.resize(std::fread(head.data(), 1, head.size(), file.get()));
    RawPnmHead pnm;
    std::string why;
    if (ReadRawPnmHead(head, pnm, why)) {
        // The rows must all be there before the first is printed.
        struct stat info {};
        // The size needed is the header plus all rows: an offset of 15 and 50 rows of 300 bytes
        // ask for 15015 bytes. Longer files are accepted.
        if (fstat(fileno(file.get()), &info) != 0 ||
            static_cast<std::uint64_t>(info.st_size) < pnm.dataOffset + std::uint64_t{pnm.RowBytes()} * pnm.height) {
            error = name + ": PNM image: pixel data end early";
            return nullptr;
        }
        // Reading the head moved the file past the first rows; the reader's first batch expects it
        // at the pixel data.
        if (std::fseek(file.get(), static_cast<long>(pnm.dataOffset), SEEK_SET) != 0) {
            error = "cannot read " + name + ": " + std::strerror(errno);
            return nullptr;
        }
        return std::make_unique<RawPnmFileRows>(std::move(file), pnm, name);
    }
    // A false result with a reason ends the search; without one, the file is tried as another
    // kind.
    if (!why.empty()) {
        error = name + ": " + why;
        return nullptr;
    }
    if (StartsWith(head, kJpegSignature, sizeof kJpegSignature)) {
        // libjpeg reads from the signature on, so the bytes taken for the head are given back.
        std::rewind(file.get());
        auto rows = std::make_unique<JpegFileRows>(std::move(file), name);
        if (!rows->Start(error)) return nullptr;
        return rows;
    }
    if (StartsWith(head, kPngSignature, sizeof kPngSignature)) {
        std::rewind(file.get());
        auto rows = std::make_unique<PngFileRows>(std::move(file), name);
        const auto start = rows->Begin(error);
        if (start == PngFileRows::Start::Failed) return nullptr;
        // A result of Whole falls through to the full decoder; `rows` is destroyed at the end of
        // this block and closes the file with it.
        if (start == PngFileRows::Start::Rows) return rows;
    }
    // Closes the file before DecodeImageFile opens it again by path; after the PNG branch it is
    // already empty.
    file.reset();
    Image image;
    if (!DecodeImageFile(path, image, error)) return nullptr;
    return std::make_unique<MemoryImageRows>(std::move(image));
}

bool EncodePng(std::string_view path, const Image& image, std::string& error) {
    const std::string name(path);
    if (image.channels != 3 && image.channels != 4) {
        error = "cannot write " + name + ": images have 3 or 4 channels";
        return false;
    }
    // libpng takes the buffer's extent from width, height and format, so a shorter buffer would be
    // read past its end. 100 x 50 pixels in 3 channels must be exactly 15000 bytes.
    if (!ImageSizeAllowed(image.width, image.height) ||
        image.pixels.size() != std::size_t{image.width} * image.height * image.channels) {
        error = "cannot write " + name + ": the image size does not match its pixels";
        return false;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = image.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // The zero after the pixels is the row stride and means rows packed without padding, as the
    // size test above requires.
    if (!png_image_write_to_file(&png, name.c_str(), 0, image.pixels.data(), 0, nullptr)) {
        error = "cannot write " + name + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

} // namespace ktr::port
