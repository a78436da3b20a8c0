// Loading a library of the package by name and finding its entry points.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/library.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "tests/support/bin_dir.h"

namespace ktr::test {
namespace {

std::u16string BinFolder() { return FromUtf8(ktr::test::BinDirText()); }

TEST(Library, LoadsFindsAndFrees) {
    // The file name is the plain name with ".so" added, without the usual "lib" in front.
    EXPECT_EQ(port::LibraryFileName(u"ZRT45CC"), u"ZRT45CC.so");
    auto library = port::LoadLibraryFrom(BinFolder(), u"ktr_test_plugin");
    ASSERT_NE(library, nullptr) << port::LastError();
    // The entry point comes back untyped, so the signature in this cast must match the plugin's
    // function; nothing checks it.
    auto answer = reinterpret_cast<int (*)()>(port::FindEntryPoint(library, "KtrTestAnswer"));
    ASSERT_NE(answer, nullptr) << port::LastError();
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(port::FindEntryPoint(library, "NoSuchEntry"), nullptr);
    EXPECT_NE(port::LastError().find("NoSuchEntry"), std::string::npos);
    EXPECT_TRUE(port::FreeLibrary(library));
}

TEST(Library, RefusesMissingLibrariesAndPathsInNames) {
    EXPECT_EQ(port::LoadLibraryFrom(BinFolder(), u"ZRT45XX"), nullptr);
    EXPECT_NE(port::LastError().find("ZRT45XX.so"), std::string::npos);
    // A name holding a path is refused, so a library can come only from the folder given.
    EXPECT_EQ(port::LoadLibraryFrom(BinFolder(), u"../bin/ktr_test_plugin"), nullptr);
    // An empty folder is refused even for a library that loads in the test above.
    EXPECT_EQ(port::LoadLibraryFrom(u"", u"ktr_test_plugin"), nullptr);
}

} // namespace
} // namespace ktr::test
