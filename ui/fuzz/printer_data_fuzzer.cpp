// The printer's stored tables as another program (or a damaged store) may
// have left them: the input is cut into the values of the paper list, the
// media list, the favourites and the receipt colours, with their counts,
// and every reader of the driver reads them. A table is given only when it
// covers its count; no reader reads past a value.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/spooler.h"
#include "platform/text.h"
#include "ui/colour/receipt_colours.h"
#include "ui/core/printer_settings.h"
#include "ui/paper/favourites.h"
#include "ui/paper/user_papers.h"

namespace {

ktr::port::PrinterHandle gPrinter = nullptr;
std::filesystem::path gFolder;

// The next value of the input: a 16-bit length, then that many bytes (as
// many as are left).
std::vector<std::uint8_t> Take(const std::uint8_t*& data, std::size_t& size) {
    if (size < 2) return {};
    std::size_t length = std::size_t{data[0]} | std::size_t{data[1]} << 8;
    data += 2;
    size -= 2;
    length = std::min(length, size);
    std::vector<std::uint8_t> value(data, data + length);
    data += length;
    size -= length;
    return value;
}

std::uint32_t TakeDword(const std::uint8_t*& data, std::size_t& size) {
    std::uint32_t v = 0;
    const std::size_t n = std::min<std::size_t>(size, 4);
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = std::filesystem::temp_directory_path() / ("ktr-printer-data-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(gFolder);
    if (!ktr::port::SelectStore((gFolder / "store.db").string())) std::abort();
    ktr::port::NewPrinter printer;
    printer.name = u"Fuzz";
    printer.portName = u"FILE:";
    if (!ktr::port::AddPrinter(printer)) std::abort();
    gPrinter = ktr::port::OpenPrinter(u"Fuzz", ktr::port::PrinterAccess::Administer);
    if (!gPrinter) std::abort();
    // Registered after the store's own objects were made, so it runs
    // before they are gone.
    std::atexit([] {
        ktr::port::ClosePrinter(gPrinter);
        std::error_code ec;
        std::filesystem::remove_all(gFolder, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ktr;
    const PrinterSettings settings(gPrinter);
    {
        // Written as one edit, as the driver writes them.
        PrinterDataUnit unit(gPrinter, port::DataUnit::Edit);
        if (!unit.began()) std::abort();
        for (const char16_t* name : {pd::APUI_PAPERINFO, pd::APUI_MEDIADATA, pd::APUI_ENTRYSET, pd::APGD_RECEIPTCOL,
                                     pd::APGD_RECEIPTCOLMSG, pd::APGD_RECEIPTCOLDEVMODE}) {
            settings.WriteBinary(name, Take(data, size));
        }
        for (const char16_t* name :
             {pd::APUI_PAPERNUM, pd::APUI_MEDIADATACOUNT, pd::APUI_ENTRYSETNUM, pd::APUI_ENTRYSETDEFNUM,
              pd::APUI_ENTRYSETMAXNUM, pd::APUI_PAPERSUPCOUNT, pd::APUI_PAPERUSERMAX}) {
            settings.WriteDword(name, TakeDword(data, size));
        }
        if (!unit.End(true)) std::abort();
    }

    if (const auto papers = settings.PaperTable()) {
        const auto bytes = settings.Bytes(pd::APUI_PAPERINFO);
        if (!bytes || bytes->size() < papers->size() * sizeof(PaperRecord)) std::abort();
        for (const auto& p : *papers) (void)FieldText(p.paperName);
    }
    if (const auto media = settings.MediaTable()) {
        const auto bytes = settings.Bytes(pd::APUI_MEDIADATA);
        if (!bytes || bytes->size() < media->size() * sizeof(MediaRecord)) std::abort();
    }
    std::string error;
    if (const auto f = ReadFavourites(settings, error)) {
        if (f->count > favourites::kSlots || f->maximum > favourites::kSlots) std::abort();
        for (std::size_t i = 0; i < f->count; ++i) (void)f->Name(i);
    } else if (error.empty()) {
        std::abort();
    }
    const ReceiptColourTable table = ReadReceiptColours(settings);
    if (table.names.size() != table.entries.size() || table.settings.size() != table.entries.size()) std::abort();
    for (std::size_t i = 0; i < table.size(); ++i) (void)table.NameOf(i);
    (void)table.Listed();
    (void)table.NextIdentifier();
    PaperListState state;
    if (ReadPaperListState(settings, false, state)) {
        if (state.presetCount > state.papers.size()) std::abort();
        (void)CustomSizeEntry(state);
    }
    return 0;
}
