// The property-sheet context: everything one open sheet shares between its
// pages. It lives from the sheet's start reason to its destroy reason and
// sits in a thread-local slot, because every page of the sheet runs on the
// sheet's thread and finds it there.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/library.h"
#include "platform/property_sheet.h"
#include "platform/spooler.h"
#include "ui/core/records.h"

namespace ktr {

inline constexpr std::size_t kMaxSheetPages = 6;

struct PropertySheetContext {
    port::LibraryHandle resources = nullptr; // ZRT45RD
    port::LibraryHandle colour = nullptr;    // ZRT45CC (document sheet)
    port::LibraryHandle status = nullptr;    // ZRT45GS (printer sheet)
    bool statusLoaded = false;

    port::PrinterHandle printer = nullptr; // opened here, use access
    port::PrinterHandle callerPrinter = nullptr;
    std::uint64_t model = 0;
    std::u16string printerName;
    std::u16string helpPath;
    std::u16string driverDirectory;

    DevMode working{};
    bool fromCaller = false;
    DevMode callerCopy{};

    std::vector<PaperRecord> papers;
    std::vector<MediaRecord> media;
    bool readOnly = false;

    std::array<port::SheetPageHandle, kMaxSheetPages> pages{};
    std::array<std::uint32_t, kMaxSheetPages> pageTemplates{};
    std::size_t pageCount = 0;
    void* sheet = nullptr;
    port::PropertySheetCallback callback = nullptr;

    // Releases everything it holds.
    ~PropertySheetContext();
};

// The context of the sheet open on this thread; null when none is.
PropertySheetContext* CurrentSheet();
// Puts a new, zero-filled context into this thread's slot (freeing one
// left there) and returns it.
PropertySheetContext& StartSheetContext();
// Frees this thread's context.
void EndSheetContext();

} // namespace ktr
