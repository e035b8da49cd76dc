/*
 * Checks how style text becomes numbers, point lists, interpolated values, modes and colours.
 * parse_style_number must read the same in a comma-decimal locale as in the C locale.
 * parse_style_value turns one number, or "x:y" tokens, into points, which get_interpolated_y and
 * get_interpolated_y_linear_0 then interpolate over the display scale. The colour tests take a
 * colour through gamma correction, an optional viewport filter and premultiplication by alpha.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "navcore/errors.h"
#include "navcore/render/display_mode_packet.h"
#include "navcore/render/style_values.h"
#include "support/log_capture.h"

namespace {

using navcore::Rgba_colour;
using navcore::Style_points;

TEST(StyleValues, NumbersReadAsTheCLibraryReadsThemInAnyLocale) {
    struct Row {
        const char* text;
        float value;
    } rows[] = {{"1.0", 1.0f}, {"11.0", 11.0f}, {"-3.0", -3.0f}, {"0.5", 0.5f}, {"3e2", 300.0f}, {"", 0.0f},
                {"abc", 0.0f}, {"12abc", 12.0f}, {"7", 7.0f},    {" 2.25", 2.25f}, {"1.5mm", 1.5f}};
    // A locale whose decimal point is a comma, when the system has one.
    std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // The current locale name is copied first because setlocale may overwrite the string it
    // returned. If neither name exists, both passes run in the C locale.
    const bool comma_locale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE");
    for (int pass = 0; pass < 2; ++pass) {
        for (const Row& row : rows) EXPECT_EQ(navcore::parse_style_number(row.text), row.value) << row.text;
        // The first pass runs in whatever locale was set above; the second always runs in C.
        std::setlocale(LC_NUMERIC, "C");
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!comma_locale) GTEST_LOG_(INFO) << "no comma-decimal locale here; read in the C locale twice";

    try {
        // Texts without a number, such as "abc", read as 0 above, but this text with a point fails
        // an assertion instead.
        navcore::parse_style_number(".x");
        FAIL() << "a text with a point that does not scan must fail";
    } catch (const navcore::E_assertion_failed& e) {
        EXPECT_NE(std::string(e.what()).find("sscanf(value.c_str(), NT(\"%f\"), &target) == 1"), std::string::npos);
    }
}

TEST(StyleValues, ParsesOneNumberOrAListOfPoints) {
    struct Row {
        const char* text;
        Style_points points;
    } rows[] = {
        {"2.5", {{2.5f, 2.5f}}},
        {"", {{0.0f, 0.0f}}},
        {"1000:1.0 5000:3.0", {{1000.0f, 1.0f}, {5000.0f, 3.0f}}},
        {"  5000:2.5  20000:1.5 ", {{5000.0f, 2.5f}, {20000.0f, 1.5f}}},
        {"1000:2 5 :7 8:", {{1000.0f, 2.0f}}},      // tokens without two numbers are skipped
        {"100:5:9", {{100.0f, 5.0f}}},              // pieces after the second are ignored
    };
    for (const auto& row : rows) {
        // Seeded with a stale point to show that parsing replaces the list rather than appending
        // to it.
        Style_points points = {{9.0f, 9.0f}};
        navcore::parse_style_value(row.text, points);
        EXPECT_EQ(points, row.points) << row.text;
    }
}

TEST(StyleValues, InterpolatesOverTheDisplayScale) {
    struct Row {
        const char* text;
        float x;
        float inverse;   // get_interpolated_y
        float linear_0;  // get_interpolated_y_linear_0
    } rows[] = {
        {"1000:2 5000:1", 500, 2.0f, 0.0f},    {"1000:2 5000:1", 1000, 2.0f, 2.0f},
        {"1000:2 5000:1", 2500, 1.25f, 1.625f}, {"1000:2 5000:1", 5000, 1.0f, 1.0f},
        {"1000:2 5000:1", 90000, 1.0f, 1.0f},  {"5", 1, 5.0f, 5.0f},
        {"5", 1e9f, 5.0f, 5.0f},               {"100:5", 50, 5.0f, 0.0f},
        {"100:5", 100, 5.0f, 5.0f},            {"100:5", 5000, 5.0f, 5.0f},
    };
    // Between 1000:2 and 5000:1 at 2500, the expected 1.25 matches interpolating in 1/x: (1/1000 -
    // 1/2500) / (1/1000 - 1/5000) = 0.75, and 2 - 0.75 = 1.25. The linear form takes (2500 - 1000)
    // / 4000 = 0.375, giving 1.625. Below the first point the first form keeps that point's y and
    // the second gives 0; a single number is constant at every scale.
    for (const auto& row : rows) {
        Style_points points;
        navcore::parse_style_value(row.text, points);
        EXPECT_FLOAT_EQ(navcore::get_interpolated_y(row.text, points, row.x), row.inverse) << row.text << " at " << row.x;
        EXPECT_FLOAT_EQ(navcore::get_interpolated_y_linear_0(row.text, points, row.x), row.linear_0)
            << row.text << " at " << row.x;
    }
}

TEST(StyleValues, InterpolationFailuresAndGaps) {
    Style_points points;
    navcore::parse_style_value("0:1 1000:2", points);
    try {
        // Interpolating in 1/x cannot start from a point at scale 0, so this asserts, while the
        // linear form gives 1.5 halfway between 0:1 and 1000:2.
        navcore::get_interpolated_y("0:1 1000:2", points, 500);
        FAIL() << "a point at scale 0 before the query must fail";
    } catch (const navcore::E_assertion_failed& e) {
        EXPECT_NE(std::string(e.what()).find("prev_x != 0"), std::string::npos) << e.what();
    }
    EXPECT_FLOAT_EQ(navcore::get_interpolated_y_linear_0("0:1 1000:2", points, 500), 1.5f);

    // No points: nothing to interpolate.
    navtest::LogCapture log;
    // An empty list yields 0 and logs the text and the scale, with the scale printed to six
    // decimals.
    EXPECT_EQ(navcore::get_interpolated_y("none", Style_points{}, 3000), 0.0f);
    EXPECT_TRUE(log.contains("get_interpolated_y(none, 3000.000000): no match"));
    EXPECT_EQ(navcore::get_interpolated_y_linear_0("none", Style_points{}, 1), 0.0f);
    EXPECT_TRUE(log.contains("get_interpolated_y_linear_0(none, 1.000000): no match"));
}

TEST(StyleValues, LegendNameFormatsAndPlaceStrategies) {
    // Mode names are read in any case, and an empty name gives brief.
    EXPECT_EQ(navcore::parse_ldp_mode("Brief"), navcore::ldp_brief);
    EXPECT_EQ(navcore::parse_ldp_mode("OFF"), navcore::ldp_none);
    EXPECT_EQ(navcore::parse_ldp_mode("none"), navcore::ldp_none);
    EXPECT_EQ(navcore::parse_ldp_mode("full"), navcore::ldp_full);
    EXPECT_EQ(navcore::parse_ldp_mode(""), navcore::ldp_brief);

    struct Row {
        const char* text;
        int32_t value;
        bool logged;
    } rows[] = {{"center", 0, false}, {"C", 0, false},       {"left", 1, false},     {"Right", 2, false},
                {"sideways", 3, false}, {"S", 3, false},     {"side", 3, false},     {"find_best", 4, false},
                {"B", 4, false},        {"middle", 2, true}, {"", 2, true}};
    // Strategies match full names or some short forms in any case; an unknown or empty name is
    // logged and falls back to 2, the value for right.
    for (const auto& row : rows) {
        navtest::LogCapture log;
        EXPECT_EQ(navcore::get_PlaceStrategy(row.text), row.value) << row.text;
        EXPECT_EQ(log.contains("get_PlaceStrategy(" + std::string(row.text) + "): invalid argument"), row.logged)
            << row.text;
    }
}

struct Keeps_colour : navcore::Viewport_colour_source {
    void filter_colour(float&, float&, float&, float&) override {}
};
struct Inverts_red : navcore::Viewport_colour_source {
    // The filter sees channels divided by 256, so red 0 becomes 255/256 and comes back as 255.
    void filter_colour(float& r, float&, float&, float&) override { r = 255.0f / 256.0f - r; }
};

TEST(StyleValues, StyleColoursAreGammaCorrectedFilteredAndPremultiplied) {
    navcore::Gamma_correction identity;
    struct Row {
        Rgba_colour in, out;
    } rows[] = {
        {{10, 20, 30, 255}, {10, 20, 30, 255}},
        {{10, 20, 30, 0}, {0, 0, 0, 0}},
        {{200, 100, 255, 128}, {100, 50, 127, 128}},
    };
    // Premultiplying by alpha 128 halves the channels, 200 → 100 and 255 → 127; alpha 0 clears
    // them and alpha 255 keeps them.
    for (const auto& row : rows) EXPECT_EQ(navcore::prepare_style_colour(identity, nullptr, row.in), row.out);

    Keeps_colour keep;
    // A filter that changes nothing must give back every channel value unchanged, so the float
    // round trip loses nothing.
    for (int v = 0; v < 256; ++v) {
        Rgba_colour c(uint8_t(v), uint8_t(255 - v), uint8_t(v / 2), uint8_t(v));
        EXPECT_EQ(navcore::apply_colour_filter(c, &keep), c) << v;
    }
    Inverts_red invert;
    EXPECT_EQ(navcore::apply_colour_filter(Rgba_colour(0, 1, 2, 255), &invert), Rgba_colour(255, 1, 2, 255));
    // Gamma 2 turns red 128 into 64 before the filter and premultiplication, which leave an opaque
    // colour as it is.
    EXPECT_EQ(navcore::prepare_style_colour(navcore::gamma_correction_from_value(2.0f), &keep,
                                            Rgba_colour(128, 255, 0, 255)),
              Rgba_colour(64, 255, 0, 255));
}

TEST(StyleValues, GammaCorrection) {
    navcore::Gamma_correction identity;
    for (int c = 0; c < 256; ++c) EXPECT_EQ(navcore::gamma_correct_channel(identity, uint8_t(c)), c);

    navcore::Gamma_correction square = navcore::gamma_correction_from_value(2.0f);
    EXPECT_EQ(square.mode, navcore::Gamma_correction::power);
    EXPECT_EQ(navcore::gamma_correct_channel(square, 255), 255);
    EXPECT_EQ(navcore::gamma_correct_channel(square, 128), 64);
    EXPECT_EQ(navcore::gamma_correct_channel(square, 0), 0);

    // A value 0.0009 from 1 counts as 1 and gives identity; a value 0.002 away does not.
    EXPECT_EQ(navcore::gamma_correction_from_value(1.0009f).mode, navcore::Gamma_correction::identity);
    EXPECT_EQ(navcore::gamma_correction_from_value(0.998f).mode, navcore::Gamma_correction::power);

    navcore::Gamma_correction ramp{navcore::Gamma_correction::linear_ramp, 0.25f, 0.75f, 1.0f};
    // The ramp sends inputs below its low end to 0 and inputs above its high end to 255.
    EXPECT_EQ(navcore::gamma_correct_channel(ramp, 20), 0);
    EXPECT_EQ(navcore::gamma_correct_channel(ramp, 250), 255);
    EXPECT_EQ(navcore::gamma_correct_channel(ramp, 128), 128);  // (0.502 - 0.25) / 0.5 x 255, truncated

    navcore::Display_mode_packet dm;
    // A default packet leaves gamma correction off, giving identity; enabling it with 2.2 gives a
    // power curve with that exponent.
    EXPECT_EQ(navcore::make_gamma_correction(dm).mode, navcore::Gamma_correction::identity);
    dm.enable_gamma_correction.get() = true;
    dm.gamma_value.get() = 2.2f;
    navcore::Gamma_correction made = navcore::make_gamma_correction(dm);
    EXPECT_EQ(made.mode, navcore::Gamma_correction::power);
    EXPECT_EQ(made.exponent, 2.2f);
}

}  // namespace
