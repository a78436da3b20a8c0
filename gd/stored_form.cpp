/*
 * Writes a job into a form file through the state in `c.form` and the dot counters in
 * `c.formBlock`. BeginRegistration comes first: it opens the file, zeroes the counters and writes
 * the header. Page set-ups then take their numbers from PatchStoredPage, CountFormDots sums the
 * dots of plane-bands, and WriteFormCounters writes the sums out as one block. A failed write
 * closes the file, and further writes return false until a registration opens one again.
 */
#include "gd/stored_form.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "gd/command_context.h"
#include "gd/dot_counter.h"
#include "gd/stream/form_file.h"
#include "ui/paper/stored_form_check.h"

namespace ktr::gd {

namespace {

constexpr std::size_t kStoredPageOffset = 32; // of the page set-up command, 16 bits little-endian
constexpr std::uint16_t kCounterLimit = 0xFFFF;

std::filesystem::path FormPath(const DevMode& dm) {
    // A path that fills the array has no terminator; `n` is then the array's full length.
    const std::size_t n = std::find(std::begin(dm.formPath), std::end(dm.formPath), u'\0') - std::begin(dm.formPath);
    return std::filesystem::path(std::u16string(dm.formPath, n));
}

void PutLe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

} // namespace

FormState::~FormState() { (void)CloseFile(); }

// A file that is not open counts as closed well, so a write failure that already closed it shows
// only in that write's own result.
bool FormState::CloseFile() {
    if (!file.is_open()) return true;
    file.close();
    const bool closed = !file.fail();
    file.clear();
    return closed;
}

FormKind RequestedFormKind(const DevMode& dm) {
    if ((dm.formMode & kFormOn) == 0) return FormKind::None;
    switch (dm.formMode & kFormKindMask) {
    case kFormRegister: return FormKind::Register;
    case kFormPrint:
    case kFormPrintOver: return FormKind::Overlay;
    default: return FormKind::None;
    }
}

bool WriteFormBytes(FormState& form, std::span<const std::uint8_t> bytes) {
    if (!form.file.is_open()) return false;
    form.file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (form.file) return true;
    (void)form.CloseFile();
    return false;
}

bool BeginRegistration(CommandContext& c) {
    const DevMode& dm = *c.devMode;
    FormState& form = c.form;
    form.kind = FormKind::Register;
    form.bandByBand = true;
    if ((CheckStoredForm(dm) & kFormCheckValid) == 0) return false;
    (void)form.CloseFile();
    form.file.open(FormPath(dm), std::ios::binary | std::ios::trunc);
    if (!form.file.is_open()) return false;

    std::array<std::uint8_t, stream::kFormHeaderBytes> head{};
    for (std::size_t i = 0; i < 4; ++i) PutLe16(head.data() + 2 * i, stream::kFormMagicWords[i]);
    // A name of 32 characters fills the field without a terminator; a shorter one is zero-padded
    // by `head{}`.
    for (std::size_t i = 0; i < stream::kFormNameBytes / 2 && dm.formName[i] != 0; ++i) {
        PutLe16(head.data() + stream::kFormNameOffset + 2 * i, dm.formName[i]);
    }
    // Only the low half of the 32-bit field is written, the rest stays zero from `head{}`: 5124 is
    // 0x1404, stored as 04 14 00 00.
    PutLe16(head.data() + stream::kFormCounterCountOffset, stream::kFormCounters);
    form.nextPage = static_cast<std::uint16_t>(dm.formPage);
    std::fill_n(c.formBlock.get(), kFormBlockBytes, 0);
    return WriteFormBytes(form, head);
}

void CountFormDots(CommandContext& c, const std::uint8_t* planeBand, std::size_t lines, std::uint32_t startColumn) {
    std::array<std::uint32_t, kHeadColumns> dots{};
    CountDots(planeBand, c.geometry.bytesPerLine, lines, startColumn, dots.data());
    std::uint8_t* block = c.formBlock.get();
    for (std::size_t column = 0; column < kHeadColumns; ++column) {
        if (dots[column] == 0) continue;
        std::uint8_t* p = block + 2 * column;
        // The sum stops at the limit instead of wrapping: 65000 + 1000 gives 65535, not 464.
        const std::uint32_t sum = std::min<std::uint32_t>(p[0] + (p[1] << 8) + dots[column], kCounterLimit);
        PutLe16(p, sum);
    }
}

bool WriteFormCounters(CommandContext& c) {
    const bool written = WriteFormBytes(c.form, {c.formBlock.get(), kFormBlockBytes});
    // Cleared even after a failed write, so that the next block counts from zero.
    std::fill_n(c.formBlock.get(), kFormBlockBytes, 0);
    return written;
}

void PatchStoredPage(CommandContext& c, std::uint8_t* pageSetup) {
    if (c.form.kind != FormKind::Register) return;
    PutLe16(pageSetup + kStoredPageOffset, c.form.nextPage);
    ++c.form.nextPage;
}

bool EndRegistration(CommandContext& c) {
    c.form.kind = FormKind::None;
    return c.form.CloseFile();
}

} // namespace ktr::gd
