/*
 * Table-driven checks for the navcore text helpers: wildcard matching with and without ASCII case
 * folding, natural ordering of strings with digit runs, and base64 decoding into a caller's
 * buffer. Each row holds inputs and the expected result, and each failure message names the row's
 * inputs, so one bad row does not hide the others. The last test checks that decoding into too
 * little room throws E_assertion_failed before any byte past that room is written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "navcore/base64.h"
#include "navcore/errors.h"
#include "navcore/text_match.h"

namespace {

using namespace navcore;

TEST(Wildcard, MatchTable) {
    struct Case {
        const char* text;
        const char* pattern;
        // exact is the expected result of wildcard_match and nocase that of wildcard_match_nocase
        // for the same pair; "aaa" against "a*a*a*a" is false in both because the pattern needs
        // four a's and the text has three.
        bool exact, nocase;
    } cases[] = {
        {"file.txt", "*.txt", true, true},
        {"file.txt", "*.TXT", false, true},
        {"ab", "??", true, true},
        {"a", "??", false, false},
        {"a.c", "a?c", false, false},  // '?' never matches a dot
        {"abc", "a?c", true, true},
        {"", "", true, true},
        {"a", "", false, false},
        {"", "*", true, true},
        {"anything.at.all", "*", true, true},
        {"admin:city", "admin:*", true, true},
        {"ADMIN:city", "admin:*", false, true},
        {"admin", "admin:*", false, false},
        {"abcabd", "*abd", true, true},     // the last segment must end the text
        {"abcabc", "*ab?*c", true, true},
        {"mississippi", "m*iss*ppi", true, true},
        {"mississippi", "m*iss*x", false, false},
        {"aaa", "a*a*a*a", false, false},
        {"xyz", "x**z", true, true},
        {"\xc3\xa9t\xc3\xa9", "\xc3\x89*", false, false},  // only ASCII letters fold
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wildcard_match(c.text, c.pattern), c.exact) << c.text << " ~ " << c.pattern;
        EXPECT_EQ(wildcard_match_nocase(c.text, c.pattern), c.nocase) << c.text << " ~ " << c.pattern;
    }
}

TEST(NaturalOrder, CompareTable) {
    struct Case {
        const char* a;
        const char* b;
        bool fold;
        int sign;
    } cases[] = {
        {"x2", "x10", false, -1},
        {"x10", "x2", false, 1},
        {"x01", "x1", false, -1},    // left-aligned: 0 < 1
        {"x1", "x1a", false, -1},
        {"a 1", "a1", false, 0},     // spaces are skipped
        {"  ", "", false, 0},
        {"x12y3", "x12y10", false, -1},  // comparison goes on after equal runs
        {"x007", "x07", false, -1},  // 0 < 7 at the second digit
        {"x10", "x10", false, 0},
        {"abc", "ABC", false, 1},
        {"abc", "ABC", true, 0},
        {"\xff", "a", false, 1},      // bytes compare unsigned
        {"", "a", false, -1},
    };
    for (const Case& c : cases) {
        int r = natural_compare(c.a, c.b, c.fold);
        // The magnitude of natural_compare's result is not fixed, so only its sign is compared: r
        // = 7 folds to 1 and r = -3 folds to -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
    }
    std::vector<std::string> names{"road 10", "road 2", "road 1a", "road 1", "road 01"};
    // "road 01" comes before "road 1" because the runs compare left-aligned as in the x01 row,
    // "road 1" before "road 1a" as the shorter text, and "road 2" before "road 10" because the run
    // 2 is less than 10.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return natural_less(a, b); });
    EXPECT_EQ(names, (std::vector<std::string>{"road 01", "road 1", "road 1a", "road 2", "road 10"}));
}

TEST(Base64, DecodeTable) {
    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TWE", "Ma"},          // padding is optional
        {"TQ==", "M"},
        {"TWFuTWFu", "ManMan"},
        {"", ""},
        {"T", ""},              // a lone final character carries no byte
        {"TWFu=TWFu", "Man"},   // everything after the first '=' is ignored
        {"TW@u", "M"},          // and after the first byte outside the alphabet
        {"TW Fu", "M"},
        {"+/+/", "\xfb\xff\xbf"},
    };
    for (const Case& c : cases) {
        uint8_t buffer[16] = {};
        // n counts the bytes written into buffer; 16 bytes is more than any row decodes to, so
        // these rows never reach the overrun check.
        size_t n = base64_decode(c.text, buffer, sizeof buffer);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), n), c.bytes) << c.text;
    }
}

TEST(Base64, RefusesToOverrunTheBuffer) {
    struct Case {
        const char* text;
        size_t room;
    } cases[] = {{"TWFu", 2}, {"TWE=", 1}, {"TWFuTQ", 3}, {"TQ", 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> buffer(c.room + 1, 0xAA);  // one guard byte
        try {
            base64_decode(c.text, buffer.data(), c.room);
            ADD_FAILURE() << c.text << " into " << c.room << " bytes did not fail";
        } catch (const E_assertion_failed& e) {
            EXPECT_NE(std::string(e.what()).find("\"p != buffer + buf_len\""), std::string::npos);
        }
        // The guard byte at index room must still hold 0xAA, so the decoder stopped before it
        // wrote past its room.
        EXPECT_EQ(buffer[c.room], 0xAA) << c.text;
    }
    uint8_t exact[3];
    // With exactly 3 bytes of room the same four characters decode fully, so the check fires only
    // when the room is really exceeded.
    EXPECT_EQ(base64_decode("TWFu", exact, 3), 3u);
}

}  // namespace
