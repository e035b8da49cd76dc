/*
 * Turns style text into values and colours. Numbers and "x:y" point lists are parsed under the C
 * locale, and a y for a given x is interpolated from those lists. Keyword parsers cover LDP mode
 * and placement strategy. A style colour gets gamma correction of its RGB channels and an optional
 * viewport filter before it is premultiplied.
 */
#include "navcore/render/style_values.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <string>

#include "navcore/assert.h"
#include "navcore/render/display_mode_packet.h"
#include "navcore/render/font_descriptor.h"
#include "platform/log.h"

namespace navcore {
namespace {

// The "C" locale, for number texts that must not depend on the process's.
locale_t c_locale() {
    // Created once on first use and kept for the process, so parsing never follows the process
    // locale's decimal separator.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// Base 10; text without leading digits gives 0, and trailing characters are ignored.
int c_atoi(const std::string& text) { return static_cast<int>(strtol_l(text.c_str(), nullptr, 10, c_locale())); }

// Folds only ASCII letters; equals_nocase also requires equal lengths.
char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

// Scales by 256, rounds half up, and clamps to 0 to 255. For example, 0.5 gives 128, 1.0 gives
// 255, and NaN gives 0.
uint8_t channel_from_float(float v) {
    double scaled = std::trunc(static_cast<double>(v) * 256.0 + 0.5);
    if (!(scaled > 0.0)) return 0;
    return scaled >= 255.0 ? 255 : static_cast<uint8_t>(scaled);
}

}  // namespace

// "1.0" returns at once. Other texts ending in ".0" are read as the integer before it, so "12.0"
// gives 12. Texts with 'e' or '.' go through strtof, and all others through c_atoi. Empty text
// gives 0.
float parse_style_number(std::string_view text) {
    if (text == "1.0") return 1.0f;
    if (text.size() > 2 && text.substr(text.size() - 2) == ".0")
        return static_cast<float>(c_atoi(std::string(text.substr(0, text.size() - 2))));
    if (text.empty()) return 0.0f;
    std::string value(text);
    if (text.find('e') != std::string_view::npos || text.find('.') != std::string_view::npos) {
        char* end = nullptr;
        float target = strtof_l(value.c_str(), &end, c_locale());
        // As sscanf("%f") would: one value must scan from the start.
        if (end == value.c_str()) navcore_assertion_failed("sscanf(value.c_str(), NT(\"%f\"), &target) == 1", __FILE__, __LINE__);
        return target;
    }
    return static_cast<float>(c_atoi(value));
}

// Text without a colon becomes one point (v, v), which the interpolators return as a constant.
// Otherwise each space-separated token gives its first two non-empty colon pieces as x and y;
// tokens with fewer are dropped. For example, "10:1 20:2" gives (10,1) (20,2), and "5:" gives
// nothing.
void parse_style_value(std::string_view text, Style_points& points) {
    points.clear();
    if (text.find(':') == std::string_view::npos) {
        float v = parse_style_number(text);
        points.emplace_back(v, v);
        return;
    }
    size_t pos = 0;
    while (pos < text.size()) {
        size_t blank = text.find(' ', pos);
        if (blank == std::string_view::npos) blank = text.size();
        std::string_view token = text.substr(pos, blank - pos);
        pos = blank + 1;
        if (token.empty()) continue;
        std::string_view pieces[2];
        int count = 0;
        size_t p = 0;
        // Empty pieces between colons are skipped, so "a::b" still yields a and b; pieces past the
        // second are ignored.
        while (p <= token.size() && count < 2) {
            size_t colon = token.find(':', p);
            if (colon == std::string_view::npos) colon = token.size();
            if (colon > p) pieces[count++] = token.substr(p, colon - p);
            p = colon + 1;
        }
        if (count < 2) continue;  // no value for this token
        points.emplace_back(parse_style_number(pieces[0]), parse_style_number(pieces[1]));
    }
}

// Below the first x it returns the first y, and at or past the last x the last y. In between, it
// fits y = A + B/x through both neighbours. For example, (1,10) and (2,20) at 1.5 give about
// 16.67, not the linear 15.
float get_interpolated_y(std::string_view name, const Style_points& points, float cx) {
    const size_t n = points.size();
    if (n == 1 && points[0].first == points[0].second) return points[0].first;
    for (size_t i = 0; i < n; ++i) {
        const float x = points[i].first;
        const float y = points[i].second;
        if (i == 0 && cx < x) return y;
        if (i == n - 1 && cx >= x) return y;
        if (i > 0) {
            const float prev_x = points[i - 1].first;
            const float prev_y = points[i - 1].second;
            if (prev_x <= cx && cx < x) {
                NAVCORE_ASSERT(prev_x != 0);
                NAVCORE_ASSERT(prev_x - x != 0);
                NAVCORE_ASSERT(cx != 0);
                const float d = (y - prev_y) * x * prev_x / (prev_x - x);
                return prev_y - d / prev_x + d / cx;
            }
        }
    }
    // Reached only with an empty list, a NaN cx, or x values out of ascending order that leave cx
    // in no interval.
    platform::log_printf("get_interpolated_y(%.*s, %f): no match", static_cast<int>(name.size()), name.data(), cx);
    return 0.0f;
}

// Like get_interpolated_y, but it gives 0 below the first x and interpolates in a straight line;
// for example, (10,0) and (20,100) at 15 give 50.
float get_interpolated_y_linear_0(std::string_view name, const Style_points& points, float cx) {
    const size_t n = points.size();
    if (n == 1 && points[0].first == points[0].second) return points[0].first;
    for (size_t i = 0; i < n; ++i) {
        const float x = points[i].first;
        const float y = points[i].second;
        if (i == 0 && cx < x) return 0.0f;
        if (i == n - 1 && cx >= x) return y;
        if (i > 0) {
            const float prev_x = points[i - 1].first;
            const float prev_y = points[i - 1].second;
            if (prev_x <= cx && cx < x) {
                NAVCORE_ASSERT(prev_x - x != 0);
                return prev_y + (y - prev_y) * (cx - prev_x) / (x - prev_x);
            }
        }
    }
    platform::log_printf("get_interpolated_y_linear_0(%.*s, %f): no match", static_cast<int>(name.size()), name.data(),
                         cx);
    return 0.0f;
}

// Matching ignores case; any other text, empty included, gives ldp_brief.
Ldp_mode parse_ldp_mode(std::string_view text) {
    if (equals_nocase(text, "full")) return ldp_full;
    if (equals_nocase(text, "none") || equals_nocase(text, "off")) return ldp_none;
    return ldp_brief;
}

// Full names and one-letter forms match regardless of case; unknown text is logged and gives
// place_right.
int32_t get_PlaceStrategy(std::string_view text) {
    struct Row {
        const char* text;
        Place_strategy value;
    };
    static const Row rows[] = {{"center", place_center}, {"c", place_center},       {"left", place_left},
                               {"l", place_left},        {"right", place_right},    {"r", place_right},
                               {"side", place_side},     {"sideways", place_side},  {"s", place_side},
                               {"best", place_best},     {"find_best", place_best}, {"b", place_best}};
    for (const Row& row : rows)
        if (equals_nocase(text, row.text)) return row.value;
    platform::log_printf("get_PlaceStrategy(%.*s): invalid argument", static_cast<int>(text.size()), text.data());
    return place_right;
}

// A gamma within 0.001 of 1 becomes identity; any other value is a power curve over 0 to 1.
Gamma_correction gamma_correction_from_value(float gamma) {
    Gamma_correction g;
    g.mode = Gamma_correction::power;
    g.low = 0.0f;
    g.high = 1.0f;
    g.exponent = gamma;
    if (std::fabs(static_cast<double>(gamma) - 1.0) < 0.001) g.mode = Gamma_correction::identity;
    return g;
}

Gamma_correction make_gamma_correction(Display_mode_packet& packet) {
    if (packet.enable_gamma_correction.get()) return gamma_correction_from_value(packet.gamma_value.get());
    return Gamma_correction{};
}

// The result is truncated, not rounded; for example, power 2 maps 128 to 64. A linear ramp maps
// low to high onto 0 to 1 and clamps outside it. Any other mode returns the channel unchanged.
uint8_t gamma_correct_channel(const Gamma_correction& correction, uint8_t channel) {
    float x = static_cast<float>(channel) * (1.0f / 255.0f);
    switch (correction.mode) {
    case Gamma_correction::linear_ramp:
        if (x < correction.low)
            x = 0.0f;
        else if (x > correction.high)
            x = 1.0f;
        else
            x = (x - correction.low) / (correction.high - correction.low);
        break;
    case Gamma_correction::power:
        x = static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(correction.exponent)));
        break;
    default: return channel;
    }
    float scaled = x * 255.0f;
    if (!(scaled > 0.0f)) return 0;  // NaN as well
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

// The filter works in 1/256 units, so an untouched channel round-trips; for example, 200 becomes
// 0.78125 and then 200 again.
Rgba_colour apply_colour_filter(Rgba_colour colour, Viewport_colour_source* source) {
    if (!source) return colour;
    constexpr float unit = 0.00390625f;  // 1/256
    float r = colour.r * unit, g = colour.g * unit, b = colour.b * unit, a = colour.a * unit;
    source->filter_colour(r, g, b, a);
    return Rgba_colour(channel_from_float(r), channel_from_float(g), channel_from_float(b), channel_from_float(a));
}

// Gamma corrects only RGB and alpha passes through. The filter sees the corrected colour, and
// premultiplication comes last.
Rgba_colour prepare_style_colour(const Gamma_correction& correction, Viewport_colour_source* source, Rgba_colour colour) {
    colour.r = gamma_correct_channel(correction, colour.r);
    colour.g = gamma_correct_channel(correction, colour.g);
    colour.b = gamma_correct_channel(correction, colour.b);
    return premultiplied_colour(apply_colour_filter(colour, source));
}

}  // namespace navcore
