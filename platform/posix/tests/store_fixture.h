// A fresh store with one printer whose port is a file in the store's
// temporary folder, and small helpers the adapter's tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform/text.h"
#include "tests/support/add_printer.h"
#include "tests/support/temp_store.h"

namespace ktr::test {

// Closes the printer handle at the end of a scope.
class Printer {
public:
    // A failed open does not throw; it leaves a null handle, so test the object before using
    // get().
    Printer(std::u16string_view name, port::PrinterAccess access) : handle_(port::OpenPrinter(name, access)) {}
    ~Printer() {
        if (handle_) port::ClosePrinter(handle_);
    }
    // A copy would close the same handle a second time.
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;
    port::PrinterHandle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    port::PrinterHandle handle_;
};

// Takes ints so that tests can write plain numbers in braces; the cast keeps the low eight bits,
// so 256 would become 0.
inline std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content. The stream closes on return, so the bytes can be read back at
// once; a failed write is not reported.
inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The whole value, read in the two calls the driver uses.
struct StoredValue {
    std::uint32_t result = 0;
    port::DataType type{};
    std::vector<std::uint8_t> bytes;
};

// The first call passes no buffer and learns the size: for a four-byte value it returns
// kErrorMoreData with `needed` at 4, and the second call fills the four bytes. Any other first
// result is returned as it is, with `bytes` empty.
inline StoredValue ReadValue(port::PrinterHandle printer, std::u16string_view name) {
    StoredValue value;
    std::uint32_t needed = 0;
    value.result = port::GetPrinterData(printer, name, &value.type, nullptr, 0, &needed);
    if (value.result == port::kErrorMoreData) {
        value.bytes.resize(needed);
        value.result = port::GetPrinterData(printer, name, &value.type, value.bytes.data(), needed, &needed);
    }
    return value;
}

class StoreTest : public ::testing::Test {
public:
    static constexpr char16_t kPrinter[] = u"KTR Test";

protected:
    // A fatal failure here makes gtest skip the test body, so tests may rely on the printer being
    // there.
    void SetUp() override { ASSERT_TRUE(AddPrinterOn(kPrinter, FromPath(output()))) << port::LastError(); }

    std::filesystem::path output() const { return store_.folder() / "label.prn"; }

    static std::u16string FromPath(const std::filesystem::path& path) { return FromUtf8(path.string()); }

    // GoogleTest builds a new fixture object for each test, so each gets its own store, ready
    // before SetUp runs.
    TempStore store_;
};

} // namespace ktr::test
