/*
 * Tests CString, a UTF-8 string that counts characters apart from bytes and shares its buffer
 * between copies until one is changed. Malformed input leaves a string empty, and those empty
 * strings share one buffer. Construction from UTF-8, UTF-16 and single code points is checked
 * against length, byteSize (bytes including the NUL) and capacity. The remaining tests cover
 * in-place modifiers, search, ordering, case mapping, formatting and reference counts under
 * threads. UTF-16 decoding errors go to the log observer, which CapturedLog collects.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "zozodi/base/CString.h"

using zozodi::CString;

namespace {

constexpr size_t npos = CString::npos;

// Installs a log observer for its lifetime and stores every line; the destructor clears the
// observer so that no later log line writes into a destroyed vector.
struct CapturedLog {
    std::vector<std::string> lines;
    CapturedLog() {
        platform::set_log_observer([this](std::string_view l) { lines.emplace_back(l); });
    }
    ~CapturedLog() { platform::set_log_observer({}); }
};

TEST(CString, ConstructionFromUtf8) {
    struct Case {
        const char* text;
        size_t limit;
        const char* kept;
        // chars is the character count, used is the bytes including the NUL, and capacity is the
        // buffer size.
        size_t chars, used, capacity;
    };
    // The limit is a byte budget that counts the NUL. Only whole characters are kept: with a limit
    // of 3, a plus the NUL take 2 bytes, the 2-byte character after it would need 4, so only a is
    // kept while capacity stays 3. Any invalid byte inside the scanned range empties the whole
    // string.
    const Case cases[] = {
        {nullptr, npos, "", 0, 1, 1},
        {"", npos, "", 0, 1, 1},
        {"abc", npos, "abc", 3, 4, 4},
        {"abc", 3, "ab", 2, 3, 3},                 // two bytes plus the NUL fill the buffer
        {"a\xC3\xA9", 3, "a", 1, 2, 3},            // the 2-byte character does not fit after a
        {"a\xC3\xA9", 4, "a\xC3\xA9", 2, 4, 4},
        {"", 64, "", 0, 1, 64},                    // a reservation
        {"\x80" "abc", npos, "", 0, 1, 1},         // continuation byte in lead position
        {"\x80" "abc", 10, "", 0, 1, 1},
        {"ab\xF8", npos, "", 0, 1, 1},             // no lead byte
        {"ab\xC3", npos, "", 0, 1, 1},             // sequence cut by the NUL
        {"\xC3" "A", npos, "", 0, 1, 1},           // missing continuation byte
        {"ab\xC3", 3, "ab", 2, 3, 3},              // the bad byte lies beyond the limit
        {"\xD0\x9C\xD0\xB8\xD1\x80", npos, "\xD0\x9C\xD0\xB8\xD1\x80", 3, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : "(null)") << " limit " << c.limit);
        CString s(c.text, c.limit);
        EXPECT_STREQ(s.c_str(), c.kept);
        EXPECT_EQ(s.length(), c.chars);
        EXPECT_EQ(s.byteSize(), c.used);
        EXPECT_EQ(s.capacity(), c.capacity);
        // endPtr points at the NUL, one byte before used.
        EXPECT_EQ(s.endPtr(), s.c_str() + c.used - 1);
        // The unsigned-char constructor must give an equal string in every case.
        CString u(reinterpret_cast<const unsigned char*>(c.text), c.limit);
        EXPECT_EQ(u, s);
    }
}

TEST(CString, FailedConstructionsShareTheEmptyBuffer) {
    // Empty, invalid UTF-8 and null UTF-16 input all end on the same buffer.
    CString a, b(""), c("\x80"), d(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.c_str(), c.c_str());
    EXPECT_EQ(a.c_str(), d.c_str());
}

TEST(CString, ConstructionFromUtf16) {
    CapturedLog log;
    // The surrogate pair becomes one 4-byte character, so length is 2 and byteSize is 1 + 4 + 1 =
    // 6.
    const char16_t withPair[] = {u'A', 0xD83D, 0xDE00, 0};
    CString s(withPair);
    EXPECT_EQ(s.length(), 2u);
    EXPECT_EQ(s.byteSize(), 6u);
    EXPECT_EQ(s.charAt(1), 0x1F600u);
    // A limit of 5 holds A and the NUL in 2 bytes; adding the 4-byte character would need 6.
    EXPECT_STREQ(CString(withPair, 5).c_str(), "A");  // the 4-byte character does not fit
    EXPECT_TRUE(log.lines.empty());

    // A high surrogate followed by an ordinary unit is invalid; the constructor logs the error and
    // leaves the string empty instead of throwing.
    const char16_t unpaired[] = {u'A', 0xD83D, u'B', 0};
    EXPECT_TRUE(CString(unpaired).empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "CString::CString(): std::exception (Invalid UTF-16)");
}

TEST(CString, ConstructionFromCodePoint) {
    struct Case {
        char32_t cp;
        const char* text;
        size_t chars;
    };
    // Code point 0 gives an empty string, and a value past the Unicode range becomes a 3-byte
    // substitute.
    const Case cases[] = {
        {U'a', "a", 1}, {0x416, "\xD0\x96", 1}, {0x1F600, "\xF0\x9F\x98\x80", 1},
        {0, "", 0}, {0x110000, "\xEF\xBF\xBD", 1},
    };
    for (const Case& c : cases) {
        CString s(c.cp);
        EXPECT_STREQ(s.c_str(), c.text) << std::hex << uint32_t(c.cp);
        EXPECT_EQ(s.length(), c.chars);
        // A string built from one code point has no spare room: capacity equals byteSize.
        EXPECT_EQ(s.capacity(), s.byteSize());
    }
}

TEST(CString, ToWideWritesOnlyWholeCharactersAndTheTerminatorWhenRoom) {
    struct Case {
        const char* text;
        size_t units;
        std::u16string written;
        bool terminated;
    };
    const Case cases[] = {
        {"abc", 2, u"ab", false},
        {"abc", 3, u"abc", false},
        {"abc", 4, u"abc", true},
        {"a\xF0\x9F\x98\x80", 2, u"a", true},  // the pair does not fit; the unit left takes the 0
        {"a\xF0\x9F\x98\x80", 4, u"a\U0001F600", true},
        {"", 1, u"", true},
        {"", 0, u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " into " << c.units);
        // The buffer is prefilled with '#' so that any unit left unwritten shows.
        std::u16string buf(8, u'#');
        // units is the buffer size in UTF-16 units, and n is how many were written. With 3 units,
        // "abc" fills them and no terminator fits; with 4 it does.
        size_t n = CString(c.text).toWide(buf.data(), c.units);
        EXPECT_EQ(buf.substr(0, n), c.written);
        EXPECT_EQ(buf[n], c.terminated ? u'\0' : u'#');
    }
    const char16_t withPair[] = {u'A', 0xD83D, 0xDE00, 0};
    // The no-argument toWide turns the pair back into the same units.
    EXPECT_EQ(CString(withPair).toWide(), std::u16string(withPair));
}

TEST(CString, CopiesShareUntilModified) {
    CString a("abc");
    CString b = a;
    EXPECT_EQ(a.c_str(), b.c_str());
    b.setAt(1, 'x');  // same encoded length: still copied
    EXPECT_STREQ(a.c_str(), "abc");
    EXPECT_STREQ(b.c_str(), "axc");
    EXPECT_NE(a.c_str(), b.c_str());

    CString c = a;
    // Appending to, erasing from and inserting into copies of a leave a's text as it was.
    c += "d";
    c.erase(0, 1);
    CString d = a;
    d.insert(0, CString("z"));
    EXPECT_STREQ(a.c_str(), "abc");
    EXPECT_STREQ(c.c_str(), "bcd");
    EXPECT_STREQ(d.c_str(), "zabc");
}

TEST(CString, ModifiersOnUnsharedBuffersWorkInPlace) {
    // A 32-byte reservation that nothing shares: every change below stays in that buffer, with the
    // same pointer and capacity.
    CString s("", 32);
    const char* buffer = s.c_str();
    for (const char* piece : {"ab", "\xD0\x96", "cd"}) s += piece;
    s.appendChar(0x1F600);
    EXPECT_STREQ(s.c_str(), "ab\xD0\x96" "cd\xF0\x9F\x98\x80");
    EXPECT_EQ(s.length(), 6u);
    // setAt takes a character index: index 2 holds the 2-byte character, and one byte replaces it
    // while the buffer stays the same.
    s.setAt(2, 'x');
    s.erase(0, 1);
    s.insert(0, CString("\xD0\x96"));
    EXPECT_STREQ(s.c_str(), "\xD0\x96" "bxcd\xF0\x9F\x98\x80");
    EXPECT_EQ(s.length(), 6u);
    EXPECT_EQ(s.c_str(), buffer);
    EXPECT_EQ(s.capacity(), 32u);
}

TEST(CString, SelfAppendDoubles) {
    for (size_t reserve : {npos, size_t(64)}) {
        // Appending a string to itself gives the same result with and without a reservation: 6
        // characters in 4 + 4 + 1 = 9 bytes.
        CString s("ab\xD0\x96", reserve);
        s += s;
        EXPECT_STREQ(s.c_str(), "ab\xD0\x96" "ab\xD0\x96");
        EXPECT_EQ(s.length(), 6u);
        EXPECT_EQ(s.byteSize(), 9u);
    }
}

TEST(CString, InsertEraseAndTrim) {
    CString s("abc");
    // Index 3 equals the length, and insert takes only positions inside the string.
    s.insert(3, CString("x"));  // never appends
    EXPECT_STREQ(s.c_str(), "abc");
    s.insert(1, s);  // a string never inserts itself
    EXPECT_STREQ(s.c_str(), "abc");
    s.insert(1, CString("\xD0\x96"));
    EXPECT_STREQ(s.c_str(), "a\xD0\x96" "bc");

    CString e("abc");
    // An erase count past the end stops at the end, and an erase that starts at or past the end
    // does nothing.
    e.erase(1, 99);
    EXPECT_STREQ(e.c_str(), "a");
    e.erase(1, 1);
    e.erase(5);
    EXPECT_STREQ(e.c_str(), "a");

    struct Trim {
        const char* text;
        bool left;
        const char* result;
    };
    // Trimming a string made only of slashes keeps one of them; for example, "///" gives "/".
    const Trim trims[] = {
        {"///", false, "/"}, {"a//", false, "a"}, {"///", true, "/"}, {"//a/", true, "a/"},
        {"", true, ""},      {"/", false, "/"},  {"a", true, "a"},
    };
    for (const Trim& t : trims) {
        CString x(t.text);
        if (t.left)
            x.trimLeft('/');
        else
            x.trimRight('/');
        EXPECT_STREQ(x.c_str(), t.result) << t.text << (t.left ? " left" : " right");
        // The character count must follow the trim as well as the bytes.
        EXPECT_EQ(x.length(), CString(t.result).length());
    }
}

TEST(CString, Searches) {
    // Indices count characters, not bytes: character 5 starts at byte 6.
    CString s("a\xD0\x96" "bca\xD0\x96" "b");  // a Ж b c a Ж b
    EXPECT_EQ(s.find(CString("\xD0\x96" "b")), 1u);
    EXPECT_EQ(s.find(CString("\xD0\x96" "b"), 2), 5u);
    // With 7 characters and a 2-character needle, the last possible start is 5, so a search from 6
    // fails.
    EXPECT_EQ(s.find(CString("\xD0\x96" "b"), 6), npos);  // start beyond count - other's count
    // An empty needle is never found.
    EXPECT_EQ(s.find(CString("")), npos);
    EXPECT_EQ(s.find(CString("x")), npos);
    EXPECT_EQ(s.find(CString("a"), 7), npos);
    EXPECT_EQ(s.findChar(0x416), 1u);
    EXPECT_EQ(s.reverseFind(0x416), 5u);
    // The second argument is an exclusive upper bound, so a search from 5 skips index 5 and finds
    // 1; likewise 'c' with bound 2 in "abc" is not found.
    EXPECT_EQ(s.reverseFind(0x416, 5), 1u);
    EXPECT_EQ(s.charAt(5), 0x416u);
    // charAt past the end returns 0.
    EXPECT_EQ(s.charAt(7), 0u);

    EXPECT_EQ(CString("\\abc").reverseFind('\\'), 0u);
    EXPECT_EQ(CString("abc").reverseFind('\\'), npos);
    EXPECT_EQ(CString("abc").reverseFind('c', 10), 2u);
    EXPECT_EQ(CString("abc").reverseFind('c', 2), npos);
    EXPECT_EQ(CString("abc").reverseFind('a', npos), npos);

    EXPECT_STREQ(s.substr(5).c_str(), "\xD0\x96" "b");
    EXPECT_STREQ(s.substr(1, 2).c_str(), "\xD0\x96" "b");
    // substr clamps the count at the end of the string.
    EXPECT_STREQ(s.substr(6, 10).c_str(), "b");
    EXPECT_TRUE(s.substr(7).empty());
}

TEST(CString, EqualityAndOrder) {
    EXPECT_EQ(CString("abc"), CString("abc"));
    EXPECT_NE(CString("abc"), CString("abd"));
    EXPECT_EQ(CString("abc"), "abc");
    EXPECT_EQ(CString(), static_cast<const char*>(nullptr));
    EXPECT_TRUE(CString("ab") < CString("abc"));  // a proper prefix sorts first
    EXPECT_FALSE(CString("abc") < CString("ab"));
    // Bytes compare unsigned, so a lead byte of 0xD0 sorts after every ASCII byte.
    EXPECT_TRUE(CString("abc") < CString("\xD0\x96"));  // bytes compare unsigned
    EXPECT_FALSE(CString("abc") < CString("abc"));

    // CString works as a std::map key, and the empty string sorts first.
    std::map<CString, int> m{{CString("b"), 2}, {CString("a"), 1}, {CString(""), 0}};
    std::vector<std::string> keys;
    for (auto& [k, v] : m) keys.push_back(k.str());
    EXPECT_EQ(keys, (std::vector<std::string>{"", "a", "b"}));

    EXPECT_STREQ((CString("ab") + "cd").c_str(), "abcd");
    EXPECT_STREQ(("x" + CString("y")).c_str(), "xy");
    EXPECT_EQ((CString("ab") + CString("\xD0\x96")).length(), 3u);
}

TEST(CString, ReplaceAndCase) {
    CString s("a/b/\xD0\x96/");
    s.replace('/', '\\');
    EXPECT_STREQ(s.c_str(), "a\\b\\\xD0\x96\\");
    // A 1-byte character can be replaced by a 4-byte one, and replacing with 0 removes every
    // match.
    s.replace('\\', 0x1F600);
    EXPECT_EQ(s.length(), 6u);
    s.replace(0x1F600, 0);
    EXPECT_STREQ(s.c_str(), "ab\xD0\x96");

    struct Case {
        const char* text;
        const char* lower;
        const char* upper;
    };
    // Mapping the case of these multibyte letters keeps the character count of the original.
    const Case cases[] = {
        {"MaP.NDB", "map.ndb", "MAP.NDB"},
        {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",  // Москва
         "\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90"},
        {"\xD0\x81\xD0\xB6", "\xD1\x91\xD0\xB6", "\xD0\x81\xD0\x96"},  // Ёж
        {"\xC3\x84pfel 7", "\xC3\xA4pfel 7", "\xC3\x84PFEL 7"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        CString lower(c.text), upper(c.text);
        lower.makeLower();
        upper.makeUpper();
        EXPECT_STREQ(lower.c_str(), c.lower);
        EXPECT_STREQ(upper.c_str(), c.upper);
        EXPECT_EQ(lower.length(), CString(c.text).length());
    }
}

TEST(CString, Format) {
    CString s;
    // The 2-byte character counts once, so the output has 25 characters.
    s.format("%s: %d %05.1f %lld", "\xD0\x96", 42, 3.14159, static_cast<long long>(1) << 40);
    EXPECT_STREQ(s.c_str(), "\xD0\x96: 42 003.1 1099511627776");
    EXPECT_EQ(s.length(), 25u);

    std::string longText(6000, 'x');
    // Output longer than any small buffer is kept whole: 6000 + 2 brackets + the NUL = 6003.
    // format returns the string, so its size can be read on the same line.
    EXPECT_EQ(s.format("[%s]", longText.c_str()).byteSize(), 6003u);

    // Wide output, including a character beyond 16 bits, is converted to UTF-8.
    s.formatWide(L"%ls=%d", L"\x416\x1F600", 7);
    EXPECT_STREQ(s.c_str(), "\xD0\x96\xF0\x9F\x98\x80=7");
}

TEST(CString, CopiesAcrossThreadsKeepTheCountRight) {
    CString shared("shared text");
    std::vector<std::thread> threads;
    // Four threads each copy and release the shared string 10000 times; afterwards a fresh copy
    // must still detach on setAt and leave shared unchanged.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 10000; ++i) {
                CString copy = shared;
                CString other = copy;
                other = CString();
            }
        });
    for (auto& t : threads) t.join();
    CString last = shared;
    last.setAt(0, 'S');
    EXPECT_STREQ(shared.c_str(), "shared text");
    EXPECT_STREQ(last.c_str(), "Shared text");
}

}  // namespace
