/*
 * Tests the navcore BOCU-1 codec against ICU's BOCU-1 converter, both ways, on fixed and seeded
 * random texts. It also checks known byte sequences, the state reset at control characters, error
 * reasons for malformed input, lone surrogates and output lengths around a buffer size. encode and
 * decode wrap the navcore functions over standard containers. Icu_bocu1 passes through UTF-16 with
 * utfcpp because ICU's converter works on UTF-16 units.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <unicode/ucnv.h>
#include <utf8.h>

#include "navcore/errors.h"
#include "navcore/store2/bocu1.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes encode(const std::string& utf8) {
    Bytes out;
    navcore::navcore_Bocu1FromUnicode(utf8.data(), utf8.data() + utf8.size(), out);
    return out;
}

std::string decode(const Bytes& bocu1) {
    navcore::String out;
    navcore::bocu1_to_utf8(bocu1.data(), bocu1.data() + bocu1.size(), out);
    return std::string(out);
}

// ICU's converter, written independently of ours from the same published
// algorithm.
class Icu_bocu1 {
public:
    // If ucnv_open fails, converter_ stays null; ok() reports that, and the test asserts it before
    // any conversion.
    Icu_bocu1() {
        UErrorCode error = U_ZERO_ERROR;
        converter_ = ucnv_open("BOCU-1", &error);
        if (U_FAILURE(error)) converter_ = nullptr;
    }
    ~Icu_bocu1() {
        if (converter_) ucnv_close(converter_);
    }
    bool ok() const { return converter_ != nullptr; }

    Bytes encode(const std::string& utf8) {
        std::u16string units;
        utf8::utf8to16(utf8.begin(), utf8.end(), std::back_inserter(units));
        // Allows 4 bytes per UTF-16 unit plus 16; if ICU still runs out of room it reports an
        // error, which the EXPECT below turns into a failure.
        Bytes out(units.size() * 4 + 16);
        UErrorCode error = U_ZERO_ERROR;
        int32_t n = ucnv_fromUChars(converter_, reinterpret_cast<char*>(out.data()), int32_t(out.size()),
                                    units.data(), int32_t(units.size()), &error);
        EXPECT_TRUE(U_SUCCESS(error)) << u_errorName(error);
        out.resize(std::size_t(n));
        return out;
    }

    std::string decode(const Bytes& bocu1) {
        // Allows two UTF-16 units per input byte plus 16, then shrinks to the count ICU returns.
        std::u16string units(bocu1.size() * 2 + 16, u'\0');
        UErrorCode error = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(converter_, units.data(), int32_t(units.size()),
                                  reinterpret_cast<const char*>(bocu1.data()), int32_t(bocu1.size()), &error);
        EXPECT_TRUE(U_SUCCESS(error)) << u_errorName(error);
        units.resize(std::size_t(n));
        std::string out;
        utf8::utf16to8(units.begin(), units.end(), std::back_inserter(out));
        return out;
    }

private:
    UConverter* converter_ = nullptr;
};

// Builds UTF-8 from code points, so texts can name supplementary characters directly.
std::string utf8_of(std::initializer_list<char32_t> code_points) {
    std::string out;
    for (char32_t c : code_points) utf8::append(c, std::back_inserter(out));
    return out;
}

// Built once; the NUL-containing entry is constructed with an explicit length, so the NUL and the
// bytes after it are kept.
const std::vector<std::string>& sample_texts() {
    static const std::vector<std::string> texts = {
        "",
        "Main Street 12",
        "\xD0\xA3\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0 \xD0\x9B\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xBD\xD0\xB0, 15",  // Cyrillic
        "\xE5\x8C\x97\xE4\xBA\xAC\xE5\xB8\x82\xE6\x9C\x9D\xE9\x98\xB3\xE5\x8C\xBA",                      // CJK
        "\xEC\x84\x9C\xEC\x9A\xB8\xED\x8A\xB9\xEB\xB3\x84\xEC\x8B\x9C",                                  // Hangul
        "\xE3\x81\xB2\xE3\x82\x89\xE3\x81\x8C\xE3\x81\xAA",                                              // Hiragana
        "Tokyo \xE6\x9D\xB1\xE4\xBA\xAC \xE3\x81\xA8\xE3\x81\x86\xE3\x81\x8D\xE3\x82\x87\xE3\x81\x86",
        utf8_of({0x1D11E, 0x20000, 0x10348, ' ', 0x1F600, 'x', 0x10FFFF}),  // surrogate pairs in UTF-16
        "line1\nline2\ttab\x01\x1F end\r\n",                                  // controls
        std::string("nul\0inside", 10),
        utf8_of({'a', 0x4E2D, 'b', 0x1D11E, 'c', 0xAC00, 'd', 0x10FFFF, 'e', 0x80}),  // far apart
        "Stra\xC3\x9F" "e \xC3\x86r\xC3\xB8 \xC5\x81\xC3\xB3\x64\xC5\xBA",
        utf8_of({0x05E9, 0x05DC, 0x05D5, 0x05DD, ' ', 0x0645, 0x0631, 0x062D, 0x0628, 0x0627, ' ', 0x0E2A, 0x0E27,
                 0x0E31, 0x0E2A, ' ', 0x0928, 0x092E, 0x0938, 0x094D, 0x0924, 0x0947}),
        utf8_of({0xE000, 0xFFFD, 0xFFFF, 0x3040, 0x309F, 0x30A0, 0x4DFF, 0x9FA6, 0xABFF, 0xD7A4}),  // block edges
    };
    return texts;
}

// Texts whose characters jump between the ranges the state rule treats
// apart, from a fixed seed.
std::vector<std::string> random_texts() {
    // Each pair is an inclusive lower and upper code-point bound.
    static const char32_t ranges[][2] = {{0x00, 0x7F},     {0x80, 0x7FF},     {0x0400, 0x04FF}, {0x3040, 0x309F},
                                         {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3},  {0xE000, 0xFFFD}, {0x10000, 0x10FFFF}};
    // The fixed seed makes all 300 texts identical on every run, so a failure can be reproduced.
    std::mt19937 rng(20261213);
    std::vector<std::string> texts;
    for (int t = 0; t < 300; ++t) {
        std::string text;
        // Lengths run from 0 to 39, so some texts are empty.
        int length = int(rng() % 40);
        auto& range = ranges[rng() % 8];
        for (int i = 0; i < length; ++i) {
            // About one character in four comes from a randomly chosen range instead of the text's
            // main range, forcing jumps.
            auto& r = rng() % 4 == 0 ? ranges[rng() % 8] : range;
            // The +1 makes the upper bound reachable, e.g. r = {0x00, 0x7F} yields one of 128
            // values.
            utf8::append(char32_t(r[0] + rng() % (r[1] - r[0] + 1)), std::back_inserter(text));
        }
        texts.push_back(text);
    }
    return texts;
}

TEST(Bocu1, AgreesWithIcuBothWays) {
    Icu_bocu1 icu;
    ASSERT_TRUE(icu.ok());
    // Copies the shared sample list so the 300 random texts can be appended: 314 texts in all.
    auto texts = sample_texts();
    auto more = random_texts();
    texts.insert(texts.end(), more.begin(), more.end());
    for (const std::string& text : texts) {
        Bytes ours = encode(text);
        // Our encoder must produce ICU's bytes exactly, not merely bytes that decode alike.
        EXPECT_EQ(ours, icu.encode(text)) << text;
        EXPECT_LE(ours.size(), 2 * text.size());  // the encoder's one reservation
        // Both decoders read our bytes, so a fault shared by our encoder and decoder cannot pass.
        EXPECT_EQ(decode(ours), text);
        EXPECT_EQ(icu.decode(ours), text);
    }
}

TEST(Bocu1, KnownBytes) {
    EXPECT_EQ(encode("Abc"), (Bytes{0x91, 0xB2, 0xB3}));
    EXPECT_EQ(decode({0x91, 0xB2, 0xB3}), "Abc");
    // A leading reset byte, even a repeated one, yields no character of its own.
    EXPECT_EQ(decode({0xFF, 0x20}), " ");
    EXPECT_EQ(decode({0xFF, 0xFF, 0x91}), "A");
    // A reset byte at the very end leaves nothing to decode.
    EXPECT_EQ(decode({0x91, 0xFF}), "A");
    EXPECT_EQ(decode({0xFF}), "");
    EXPECT_EQ(decode({}), "");
}

TEST(Bocu1, ControlCharacterResetsTheState) {
    // Whatever came before the line feed, the bytes after it decode alike.
    Bytes tail = encode("\nAbc");
    for (const char* head : {"x", "\xD0\x96", "\xE5\x8C\x97", "\xF0\x9D\x84\x9E"}) {
        Bytes bytes = encode(head);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        EXPECT_EQ(decode(bytes), std::string(head) + "\nAbc");
        // The tail's bytes are identical whatever precedes them, so the encoder resets its state
        // at the line feed.
        EXPECT_EQ(Bytes(bytes.end() - tail.size(), bytes.end()), tail);
    }
    // A space does not reset it: Cyrillic after a space stays one byte each.
    EXPECT_EQ(encode("\xD0\x96 \xD0\x96").size(), 4u);
}

TEST(Bocu1, BadInputRaisesWithItsReason) {
    struct Case {
        Bytes bytes;
        const char* reason;
    };
    const Case cases[] = {
        {{0xD0}, "truncated sequence"},                     // two-byte lead at the end
        {{0x25}, "truncated sequence"},
        {{0xFB, 0x30}, "truncated sequence"},               // three-byte lead, one trail
        {{0x21, 0x30, 0x30}, "truncated sequence"},         // four-byte lead, two trails
        {{0x91, 0xD0, 0x00}, "illegal char"},               // NUL is no trail byte
        {{0xFB, 0x30, 0x07}, "illegal char"},               // nor is BEL
        {{0xFE, 0x0A, 0x30, 0x30}, "illegal char"},         // nor LF
        {{0x25, 0x30}, "illegal char"},                     // two-byte result below 0
        {{0xFE, 0xFF, 0xFF, 0xFF}, "invalid codepoint"},    // far above U+10FFFF
        {{0x21, 0x01, 0x01, 0x01}, "invalid codepoint"},    // far below 0
    };
    for (const Case& c : cases) {
        // Preset so the check below can show that a failing decode leaves the output untouched,
        // with no partial text.
        navcore::String out = "kept";
        try {
            navcore::bocu1_to_utf8(c.bytes.data(), c.bytes.data() + c.bytes.size(), out);
            // The pointer difference gives the index of the case that failed to throw.
            ADD_FAILURE() << "no error for case " << &c - cases;
        } catch (const navcore::E_bocu1_error& e) {
            // The message must be the prefix, the reason and " (0)" exactly.
            EXPECT_EQ(std::string(e.what()), std::string("bocu1-error: ") + c.reason + " (0)");
        }
        EXPECT_EQ(out, "kept");
    }
}

TEST(Bocu1, LoneSurrogateDecodesToReplacementCharacter) {
    // FB C5 11 is U+D800 from the initial state; UTF-8 has no form for it.
    EXPECT_EQ(decode({0xFB, 0xC5, 0x11, 0x0A, 0x91}), "\xEF\xBF\xBD\nA");
    // 70 leading characters push the replacement past the 64-byte mark that the next test probes.
    std::string long_text = decode([] {
        Bytes b(70, 0x91);
        b.insert(b.end(), {0xFB, 0xC5, 0x11});
        return b;
    }());
    EXPECT_EQ(long_text, std::string(70, 'A') + "\xEF\xBF\xBD");
}

TEST(Bocu1, ShortAndLongTextsDecodeAlike) {
    // Around the 64-byte stack buffer, in input and in output length.
    for (std::size_t n : {1, 21, 22, 63, 64, 65, 200, 1000}) {
        std::string ascii(n, 'q');
        std::string cyrillic, cjk;
        for (std::size_t i = 0; i < n; ++i) {
            utf8::append(char32_t(0x0430 + i % 32), std::back_inserter(cyrillic));
            // Steps of 37 modulo 20000 keep code points from 0x4E00 to 0x9C1F while jumping far
            // between neighbours.
            utf8::append(char32_t(0x4E00 + i * 37 % 20000), std::back_inserter(cjk));
        }
        for (const std::string& text : {ascii, cyrillic, cjk}) EXPECT_EQ(decode(encode(text)), text) << n;
    }
}

// utfcpp's exceptions reach the caller: a truncated sequence, a byte that cannot start one, and an
// encoded surrogate.
TEST(Bocu1, EncoderRejectsInvalidUtf8) {
    EXPECT_THROW(encode("ab\xC3"), utf8::not_enough_room);
    EXPECT_THROW(encode("\xFF"), utf8::invalid_utf8);
    EXPECT_THROW(encode("\xED\xA0\x80"), utf8::invalid_code_point);  // an encoded surrogate
}

}  // namespace
