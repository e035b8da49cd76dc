/*
 * Checks that fopen_utf8 creates a file from a UTF-8 path with non-ASCII characters, returns null
 * for a missing file, and throws utf8::invalid_utf8 for a malformed name.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <utf8.h>

#include "navcore/store2/utf8_file.h"
#include "support/temp_dir.h"

namespace {

TEST(Utf8File, OpensFilesByNonAsciiName) {
    navtest::TempDir dir;
    const std::string name = "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0 \xE5\x9C\xB0\xE5\x9B\xBE.log";
    const std::string path = (dir.path() / name).string();

    std::FILE* out = navcore::fopen_utf8(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs("crash", out);
    std::fclose(out);

    // Reads the file back through std::filesystem, independently of fopen_utf8.
    std::ifstream in(dir.path() / name);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "crash");

    EXPECT_EQ(navcore::fopen_utf8((dir.str() + "/missing.log").c_str(), "r"), nullptr);
    EXPECT_THROW(navcore::fopen_utf8((dir.str() + "/bad\xFF.log").c_str(), "w"), utf8::invalid_utf8);
}

}  // namespace
