// A printer in a fresh store and a helper that runs a print job through the
// command library's entry points, the way the rendering driver does, and
// returns the bytes that reached the printer's port.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gd/device_record.h"
#include "tests/support/temp_store.h"

namespace ktr::gd::test {

// One command of a stream: its letter, where it starts, its data.
struct Record {
    char letter;
    std::size_t offset;
    std::vector<std::uint8_t> data; // for "K" and "s": the four data bytes
};
std::vector<Record> SplitStream(const std::vector<std::uint8_t>& stream);
std::string Letters(const std::vector<Record>& records);

struct BandSpec {
    std::uint32_t pixels = 64; // W0, pixels per page line
    std::uint32_t pageLines = 8;
    std::uint32_t bandLines = 8; // L
    bool rotated = false;
    // Fills the source of band n (from 1) of `lines` lines; the buffer is
    // pre-filled white.
    std::function<void(std::uint32_t band, std::uint32_t lines, std::uint8_t* bits)> fill{};
    // Called with the open context after each band.
    std::function<void(void* context, std::uint32_t band)> afterBand{};
    // Called with the open context after the start of the document.
    std::function<void(void* context)> afterStart{};
};

class PrintJobFixture {
public:
    PrintJobFixture();
    ~PrintJobFixture();

    port::PrinterHandle printer() const { return printer_; }
    DevMode& devMode() { return record_->devMode; }
    DeviceRecord& record() { return *record_; }

    // Runs a job of `pages` pages; empty when any channel fails.
    std::vector<std::uint8_t> Run(const BandSpec& spec, int pages = 1);
    // The bytes of one band's source for the current device mode.
    std::size_t SourceBytes(const BandSpec& spec) const;
    // What the printer's port holds: the last document's bytes.
    std::vector<std::uint8_t> PortOutput() const;
    const std::string& portPath() const { return portPath_; }

private:
    ktr::test::TempStore store_;
    port::PrinterHandle printer_ = nullptr;
    std::unique_ptr<DeviceRecord> record_;
    std::string portPath_;
};

} // namespace ktr::gd::test
