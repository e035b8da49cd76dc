// Positions typed as text: decimal degrees, degrees and minutes, degrees,
// minutes and seconds, with signs or hemisphere letters, and everything
// that is not one.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "zozodi/search/CCoordinateParser.h"

namespace {

using zozodi::CCoordinateParser;

constexpr float kMinute = 1.0f / 60.0f;
constexpr float kSecond = 1.0f / 3600.0f;

struct Position {
    float lat, lon;
};

std::optional<Position> parsed(const char* text) {
    CCoordinateParser parser;
    parser.parse(text);
    Position p{};
    if (!parser.finish(p.lat, p.lon)) return std::nullopt;
    return p;
}

TEST(CoordinateParser, TypedTexts) {
    struct Case {
        const char* text;
        std::optional<Position> want;
    };
    const float dms1 = 55 + 45 * kMinute + 20.9f * kSecond, dms2 = 37 + 37 * kMinute + 2.3f * kSecond;
    const Case cases[] = {
        {"55.7558 37.6173", Position{55.7558f, 37.6173f}},
        {"-33.87 151.21", Position{-33.87f, 151.21f}},
        {"N55.7558 E37.6173", Position{55.7558f, 37.6173f}},
        {"S33.87 E151.21", Position{-33.87f, 151.21f}},
        {"E37.6173 N55.7558", Position{55.7558f, 37.6173f}},  // swapped
        {"55 45.35 37 37.04", Position{55 + 45.35f * kMinute, 37 + 37.04f * kMinute}},
        {"55 45 20.9 37 37 2.3", Position{dms1, dms2}},
        {"55.7558 37 37 2.3", Position{55.7558f, dms2}},
        {"55 45 20.9 E37.6173", Position{dms1, 37.6173f}},
        {"S33 52 10 E151 12 30", Position{-(33 + 52 * kMinute + 10 * kSecond), 151 + 12 * kMinute + 30 * kSecond}},
        // The point ends the first coordinate only one space before the
        // next digit.
        {"55.5 37 30", Position{55.5f, 37.5f}},
        {"55.5  37 30", Position{55.5f + 37 * kMinute, 30}},
        // The degrees' sign covers the minutes, minus zero too.
        {"S0 30 E0", Position{-0.5f, 0}},
        {"-0 30 0", Position{-0.5f, 0}},
        {"55 37   ", Position{55, 37}},
        {"12. 5", Position{12, 5}},
        {"55 59.99 37 0", Position{55 + 59.99f * kMinute, 37}},
        {"89.9999 179.9999", Position{89.9999f, 179.9999f}},
        {"-123.4567890 5", std::nullopt},  // beyond -90
        {"-12.45678901 5", Position{-12.45678901f, 5}},  // twelve characters
        // Out of range: the bounds are strict.
        {"90 0", std::nullopt},
        {"90.1 0", std::nullopt},
        {"0 180", std::nullopt},
        {"55 60 37 0", std::nullopt},
        // Not a position.
        {"", std::nullopt},
        {"55.75", std::nullopt},
        {"1234 5", std::nullopt},
        {"-12.456789012 5", std::nullopt},  // a thirteenth character
        {" 55 37", std::nullopt},
        {"55N 37E", std::nullopt},
        {"n55 e37", std::nullopt},
        {"55 E37 N10", std::nullopt},
        {"55.5.5 37", std::nullopt},
        {"55,5 37", std::nullopt},
        {"1 2 3 4 5 6 7", std::nullopt},  // a seventh group
        {"1.5 2 3 4 5", std::nullopt},    // five groups split after the first
        {"55\xc2\xb0 37", std::nullopt},  // a degree sign
        {"Мира 5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const std::optional<Position> got = parsed(c.text);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (!got) continue;
        EXPECT_EQ(got->lat, c.want->lat);
        EXPECT_EQ(got->lon, c.want->lon);
        // Signs kept bit for bit.
        EXPECT_EQ(std::signbit(got->lat), std::signbit(c.want->lat));
    }
}

TEST(CoordinateParser, FedOneCharacterAtATime) {
    CCoordinateParser parser;
    float lat = 1, lon = 1;
    // Nothing fed: no position, and both outputs cleared.
    EXPECT_FALSE(parser.finish(lat, lon));
    EXPECT_EQ(lat, 0);
    EXPECT_EQ(lon, 0);
    EXPECT_TRUE(parser.parse(nullptr));
    EXPECT_FALSE(parser.finish(lat, lon));

    parser.reset();
    for (char c : std::string("N55.7 E37.6")) {
        parser.feed(uint32_t(c));
        EXPECT_NE(parser.state(), CCoordinateParser::error) << c;
    }
    ASSERT_TRUE(parser.finish(lat, lon));
    EXPECT_EQ(lat, 55.7f);
    EXPECT_EQ(lon, 37.6f);

    // An error stays until the parser is reset.
    parser.reset();
    for (uint32_t c : {uint32_t('5'), uint32_t(0x0439), uint32_t('5')}) parser.feed(c);
    EXPECT_EQ(parser.state(), CCoordinateParser::error);
    parser.reset();
    parser.feed('5');
    EXPECT_EQ(parser.state(), CCoordinateParser::inNumber);

    // A seventh group is never made: the text errs when it would be, and
    // the six groups before stay.
    EXPECT_FALSE(parser.parse("1 2 3 4 5 6 7 8"));
    EXPECT_EQ(parser.groupCount(), 6);
    EXPECT_FALSE(parser.finish(lat, lon));
    EXPECT_TRUE(parser.parse("1 2 3 4 5 6 7"));
    EXPECT_FALSE(parser.finish(lat, lon));
    EXPECT_EQ(parser.groupCount(), 6);
}

}  // namespace
