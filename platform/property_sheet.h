// Pages handed to the common property-sheet host: a page is described in
// portable terms and the platform turns the description into what its host
// takes (a PROPSHEETPAGEW on Windows; the description itself here).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dialog_controller.h"
#include "platform/library.h"

namespace ktr::port {

// The host's callback: (sheet, function, first argument, second argument).
using PropertySheetCallback = std::intptr_t (*)(void* sheet, std::uint32_t function, std::intptr_t first,
                                                std::intptr_t second);
using SheetPageHandle = void*;

// Functions of the host's callback: add a page; report a page's result.
inline constexpr std::uint32_t kAddSheetPage = 1;
inline constexpr std::uint32_t kSetSheetResult = 9;
inline constexpr std::intptr_t kSheetResultOk = 1;

// Page flags: use icon, use title, has help, use the activation context;
// and created with the sheet instead of when first shown.
inline constexpr std::uint32_t kPageFlags = 0x402A;
inline constexpr std::uint32_t kPagePremature = 0x0400;

struct SheetPage {
    const DialogTemplate* dialog = nullptr; // its id is the template's number
    std::u16string title;
    LibraryHandle iconLibrary = nullptr;
    std::uint32_t iconId = 0;
    Size iconSize; // zero: natural size
    std::uint32_t flags = kPageFlags;
    // Makes the page's controller when its window is created.
    std::unique_ptr<DialogController> (*makeController)() = nullptr;
};

// Adds a page through the host; null when the host refuses it.
KTR_PORT_API SheetPageHandle AddSheetPage(PropertySheetCallback callback, void* sheet, const SheetPage& page);

} // namespace ktr::port
