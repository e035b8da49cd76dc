/*
 * Tests for the UTF-8 helpers, UTF-8/UTF-16 conversion and printf-style formatting, comma
 * splitting, CDynArray growth and element ownership, and CPath's backslash path editing. Each test
 * builds its own values, and the last one changes the program folder only through a guard that
 * puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <utf8.h>

#include "navcore/engine_string.h"
#include "navcore/utf8.h"
#include "platform/paths.h"
#include "zozodi/base/CDynArray.h"
#include "zozodi/base/CPath.h"
#include "zozodi/base/StringSplit.h"
#include "support/app_directory_guard.h"

using zozodi::CDynArray;
using zozodi::CPath;
using zozodi::CString;

namespace {

TEST(Utf8Helpers, LengthsAndSearches) {
    // Expected lengths by lead byte: ASCII gives 1, continuation bytes 0x80–0xBF and every byte
    // from 0xF8 give 0, and the ranges starting at 0xC0, 0xE0 and 0xF0 give 2, 3 and 4.
    const std::pair<unsigned char, size_t> leads[] = {{0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 2},
                                                      {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4},
                                                      {0xF8, 0}, {0xFF, 0}};
    for (auto [lead, len] : leads) EXPECT_EQ(navcore::utf8_sequence_length(lead), len) << int(lead);
    // Each pair sits on an encoding-length boundary; 0x110000 lies past the last Unicode code
    // point, so its expected length is 0.
    const std::pair<uint32_t, size_t> cps[] = {{0x7F, 1}, {0x80, 2}, {0x7FF, 2}, {0x800, 3},
                                               {0xFFFF, 3}, {0x10000, 4}, {0x10FFFF, 4}, {0x110000, 0}};
    for (auto [cp, len] : cps) EXPECT_EQ(navcore::utf8_encoded_length(cp), len) << cp;

    const char* text = "a,b,c";
    EXPECT_STREQ(navcore::utf8_find_after(text, 'b'), ",c");
    EXPECT_EQ(navcore::utf8_find_after(text, 'x'), nullptr);
    // Searching for 0 is expected to return the start pointer itself, unlike utf8_strrchr, which
    // returns the terminating NUL.
    EXPECT_EQ(navcore::utf8_find_after(text, 0), text);
    EXPECT_EQ(navcore::utf8_find_after("a\x80" "b", 'b'), nullptr);  // invalid sequence first
    EXPECT_EQ(navcore::utf8_find_after("a\xC3", 'b'), nullptr);       // cut by the NUL

    // Each "\xD0\x96" is U+0416 in two bytes, so the bytes are Ж(0–1), x(2), Ж(3–4), y(5), NUL(6);
    // the last Ж therefore starts at cyr + 3.
    const char* cyr = "\xD0\x96x\xD0\x96y";
    EXPECT_EQ(navcore::utf8_strrchr(cyr, 0x416), cyr + 3);
    EXPECT_EQ(navcore::utf8_strrchr(cyr, 0), cyr + 6);
    EXPECT_EQ(navcore::utf8_strrchr(cyr, 'z'), nullptr);
    // The string opens with continuation bytes, so the search is expected to find nothing rather
    // than skip them.
    EXPECT_EQ(navcore::utf8_strrchr("\x96\x96", 'z'), nullptr);  // starts mid-sequence

    const char* p = cyr;
    EXPECT_EQ(navcore::utf8_decode_next(p), 0x416u);
    EXPECT_EQ(p, cyr + 2);
    // Starting at 'y' (offset 5), decode_prev steps back over both bytes of the second Ж, leaving
    // p at offset 3.
    p = cyr + 5;
    EXPECT_EQ(navcore::utf8_decode_prev(p), 0x416u);
    EXPECT_EQ(p, cyr + 3);
}

TEST(EngineString, Conversions) {
    // 0xD83D 0xDE00 is a surrogate pair that must become one 4-byte sequence, and the round trip
    // back must rebuild the same pair.
    const char16_t withPair[] = {u'A', 0xD83D, 0xDE00, 0x416, 0};
    navcore::String utf8 = navcore::utf8_from_utf16(withPair);
    EXPECT_EQ(utf8, "A\xF0\x9F\x98\x80\xD0\x96");
    EXPECT_EQ(navcore::utf16_from_utf8(utf8), navcore::Wide_string(withPair));
    EXPECT_TRUE(navcore::utf16_from_utf8(static_cast<const char*>(nullptr)).empty());

    // A lone low surrogate, a lead byte cut off by the NUL and a stray continuation byte each
    // throw a different utf8 library exception.
    const char16_t unpaired[] = {0xDE00, u'x', 0};
    EXPECT_THROW(navcore::utf8_from_utf16(unpaired), utf8::invalid_utf16);
    EXPECT_THROW(navcore::utf16_from_utf8("a\xC3"), utf8::not_enough_room);
    EXPECT_THROW(navcore::utf16_from_utf8("a\x80"), utf8::invalid_utf8);
}

// Results of 600 and 140000 bytes are expected at full length, so long output comes back whole.
TEST(EngineString, PrintfKeepsLongResults) {
    std::string six_hundred(600, 'q');
    EXPECT_EQ(navcore::string_printf("%s", six_hundred.c_str()).size(), 600u);
    EXPECT_EQ(navcore::string_printf("%d-%s", 7, "\xD0\x96"), "7-\xD0\x96");
    std::string big(70000, 'z');
    EXPECT_EQ(navcore::string_printf("%s%s", big.c_str(), big.c_str()).size(), 140000u);
}

TEST(EngineString, ToLower) {
    EXPECT_EQ(navcore::to_lower_utf8("Maps\\Town.NDB"), "maps\\town.ndb");
    EXPECT_EQ(navcore::to_lower_utf8("\xD0\x9C\xD0\x98\xD0\xA0 Ok"), "\xD0\xBC\xD0\xB8\xD1\x80 ok");  // МИР
    // An invalid sequence makes the whole result empty rather than a partial lowercase copy.
    EXPECT_EQ(navcore::to_lower_utf8("A\x80"), "");
    EXPECT_EQ(navcore::to_lower_string(navcore::String("XY")), "xy");
}

TEST(SplitAfterChar, KeepsSeparatorsAndTheRest) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    // Each separator stays on the end of its piece; a trailing comma yields an empty last piece,
    // and empty text yields no pieces at all.
    const Case cases[] = {
        {"a,b,", {"a,", "b,", ""}},
        {"a,b", {"a,", "b"}},
        {"abc", {"abc"}},
        {"", {}},
        {",", {",", ""}},
    };
    for (const Case& c : cases) {
        std::vector<CString> out;
        zozodi::split_after_char(CString(c.text), ',', out);
        std::vector<std::string> got;
        for (const CString& s : out) got.push_back(s.str());
        EXPECT_EQ(got, c.pieces) << c.text;
    }
}

// pushBack returns the new element's index; capacity stays 0 until the first push, then is 8, 16
// from the ninth element and 32 from the seventeenth.
TEST(CDynArray, GrowsFromEightByDoubling) {
    CDynArray<int> ints;
    EXPECT_EQ(ints.capacity(), 0u);
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(ints.pushBack(i * 3), size_t(i));
        EXPECT_EQ(ints.capacity(), i < 8 ? 8u : i < 16 ? 16u : 32u);
    }
    for (int i = 0; i < 17; ++i) EXPECT_EQ(ints[i], i * 3);
    ints.freeStorage();
    EXPECT_EQ(ints.size(), 0u);
    EXPECT_EQ(ints.begin(), nullptr);
}

TEST(CDynArray, AppendOfManyBytesKeepsTheDoublingRule) {
    struct Case {
        size_t before, added, capacity;
    } cases[] = {{0, 0, 0}, {0, 1, 8}, {0, 8, 8}, {0, 9, 16}, {7, 2, 16}, {8, 100, 128}, {3, 5, 8}};
    for (const Case& c : cases) {
        CDynArray<uint8_t> bytes;
        for (size_t i = 0; i < c.before; ++i) bytes.pushBack(static_cast<uint8_t>(i));
        std::vector<uint8_t> more(c.added);
        for (size_t i = 0; i < c.added; ++i) more[i] = static_cast<uint8_t>(200 + i);
        bytes.append(more.data(), more.size());
        ASSERT_EQ(bytes.size(), c.before + c.added) << c.before << "+" << c.added;
        EXPECT_EQ(bytes.capacity(), c.capacity) << c.before << "+" << c.added;
        for (size_t i = 0; i < bytes.size(); ++i)
            EXPECT_EQ(bytes[i], i < c.before ? uint8_t(i) : uint8_t(200 + i - c.before));
    }
}

TEST(CDynArray, StringsSurviveGrowthAndAreReleasedOnce) {
    // ASan reports a leak or double release of the buffers.
    auto* strings = new CDynArray<CString>;
    CString shared("shared");
    for (int i = 0; i < 9; ++i) strings->pushBack(i % 2 ? shared : CString(std::to_string(i).c_str()));
    strings->pushBack((*strings)[0]);  // an element of the array itself, pushed while full
    EXPECT_EQ(strings->capacity(), 16u);
    ASSERT_EQ(strings->size(), 10u);
    EXPECT_STREQ((*strings)[8].c_str(), "8");
    EXPECT_STREQ((*strings)[9].c_str(), "0");
    // Odd indices hold copies of shared, and the test expects them to point at the same characters
    // as shared itself.
    EXPECT_EQ((*strings)[1].c_str(), shared.c_str());

    CDynArray<CString> copy = *strings;
    delete strings;
    EXPECT_STREQ(copy[3].c_str(), "shared");
    CString last = copy[9];
    copy.freeStorage();
    EXPECT_STREQ(last.c_str(), "0");
}

TEST(CDynArray, StringsInsertEraseAndShrinkInPlace) {
    // ASan reports a string moved over without release or released twice.
    CDynArray<CString> strings;
    for (const char* s : {"a", "b", "c", "d", "e", "f", "g", "h"}) strings.pushBack(CString(s));
    // Trace: h a b c d e f g h; inserting at 4 gives h a b c x d e f g h; an index past the end
    // (99) appends "end"; erasing index 2 drops "b", giving "hacxdefghend".
    strings.insertAt(0, strings[7]);  // an element of the array itself, inserted while full
    strings.insertAt(4, CString("x"));
    strings.insertAt(99, CString("end"));
    strings.eraseAt(2);
    std::string joined;
    for (const CString& s : strings) joined += s.str();
    EXPECT_EQ(joined, "hacxdefghend");
    EXPECT_EQ(strings.capacity(), 16u);
    while (strings.size() > 3) strings.eraseAt(strings.size() - 1);
    strings.shrinkTo(2);  // below the size: nothing
    EXPECT_EQ(strings.capacity(), 16u);
    // shrinkTo only lowers capacity to a value at or above the current size of 3.
    strings.shrinkTo(4);
    EXPECT_EQ(strings.capacity(), 4u);
    joined.clear();
    for (const CString& s : strings) joined += s.str();
    EXPECT_EQ(joined, "hac");
    strings.reserve(2);  // never shrinks
    EXPECT_EQ(strings.capacity(), 4u);
}

TEST(CPath, Operations) {
    struct Case {
        const char* path;
        const char* fileName;
        const char* directory;
        const char* extension;
    };
    // The directory never keeps a trailing backslash, a file in the root gives an empty directory,
    // and the extension comes only from the part after the last backslash, so "dir.d" adds
    // nothing.
    const Case cases[] = {
        {"\\folder\\file.txt", "file.txt", "\\folder", "txt"},
        {"file.txt", "file.txt", "", "txt"},
        {"\\file.txt", "file.txt", "", "txt"},
        {"\\dir.d\\file", "file", "\\dir.d", ""},
        {"archive.tar.gz", "archive.tar.gz", "", "gz"},
        {"/maps/Town.ndb", "Town.ndb", "\\maps", "ndb"},  // '/' turned by the constructor
        {"dir\\", "", "dir", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        CPath p(c.path);
        EXPECT_STREQ(p.getFileName().c_str(), c.fileName) << c.path;
        EXPECT_STREQ(p.getDirectory().c_str(), c.directory) << c.path;
        EXPECT_STREQ(p.getExtension().c_str(), c.extension) << c.path;
    }

    struct Join {
        const char* path;
        const char* component;
        const char* result;
    };
    // A backslash is inserted only when neither side has one, so "dir\\" plus "\\x" keeps both; an
    // empty component leaves the path as it was.
    const Join joins[] = {
        {"dir", "\\x", "dir\\x"}, {"dir\\", "\\x", "dir\\\\x"}, {"dir", "x", "dir\\x"},
        {"dir\\", "x", "dir\\x"}, {"", "a/b", "a\\b"},          {"dir", "", "dir"},
        {"d", "e/f", "d\\e\\f"},
    };
    for (const Join& j : joins) {
        CPath p(j.path);
        p.append(CString(j.component));
        EXPECT_STREQ(p.c_str(), j.result) << j.path << " + " << j.component;
    }

    // A leading backslash on the new name is dropped, and an empty name removes the separator too,
    // leaving "a".
    const Join names[] = {
        {"a\\b\\old.txt", "new.txt", "a\\b\\new.txt"}, {"a\\old", "\\new", "a\\new"},
        {"a\\old", "", "a"},                          {"old", "x/y", "x\\y"},
    };
    for (const Join& n : names) {
        CPath p(n.path);
        p.setFileName(CString(n.component));
        EXPECT_STREQ(p.c_str(), n.result) << n.path << " name " << n.component;
    }

    CPath p("\\a\\b.txt");
    p.removeFileName();
    EXPECT_STREQ(p.c_str(), "\\a");
    CPath bare("b.txt");
    bare.removeFileName();
    EXPECT_TRUE(bare.empty());
    // An empty extension adds nothing; "bak" is added with its dot.
    p.addExtension(CString(""));
    p.addExtension(CString("bak"));
    EXPECT_STREQ(p.c_str(), "\\a.bak");
    p = CString("x/y");
    EXPECT_STREQ(p.c_str(), "x\\y");
}

TEST(CPath, MakeAbsoluteUsesTheProgramFolder) {
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    platform::set_app_directory("/opt/nav");
    struct Case {
        const char* path;
        const char* absolute;
    };
    // A relative path is put under the program folder with its slashes turned; an empty one gives
    // the folder with a trailing backslash, and a path that starts with a backslash stays
    // unchanged.
    const Case cases[] = {{"maps\\a.ndb", "\\opt\\nav\\maps\\a.ndb"}, {"", "\\opt\\nav\\"}, {"\\x", "\\x"}};
    for (const Case& c : cases) {
        CPath p(c.path);
        p.makeAbsolute();
        EXPECT_STREQ(p.c_str(), c.absolute) << c.path;
    }
}

}  // namespace
