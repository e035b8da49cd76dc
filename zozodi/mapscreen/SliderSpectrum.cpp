/*
 * The three spectrum functions map a place on the bar to channel shares, band by band.
 * slider_value_of_color goes the other way: channels that are nearly equal count as grey, and any
 * other colour picks a hue band by its largest channel and is interpolated inside that band.
 */
#include "zozodi/mapscreen/SliderSpectrum.h"

#include <cmath>

namespace zozodi {
namespace {

// The band edges, as fractions of the bar. The two near 2/3 differ on
// purpose: the red band starts a little before the green one ends.
constexpr float kSixth = 0.1667f;
constexpr float kThird = 0.333f;
constexpr float kHalf = 0.5f;
constexpr float kRedRise = 0.6667f;
constexpr float kGreenEnd = 0.667f;
constexpr float kGrey = 0.833f;

struct Bar {
    float pos, length, p;
    // With length 0 every in() test fails, because pos cannot be both at least 0 and below 0, so
    // every share is 0.
    Bar(float pos_, float length_) : pos(pos_), length(length_), p(length_ != 0 ? pos_ / length_ : 0.0f) {}
    // [from, to) of the bar.
    bool in(float from, float to) const { return pos >= from * length && pos < to * length; }
};

uint8_t clampToByte(double value) {
    if (!(value > 0)) return 0;  // also NaN
    if (value >= 255) return 255;
    return static_cast<uint8_t>(value);
}

}  // namespace

float spectrum_red(float pos, float length) {
    const Bar bar(pos, length);
    if (bar.in(0, kSixth)) return 1;
    if (bar.in(kSixth, kThird)) return 2 - 6 * bar.p;
    // Red rises from 0 near 2/3 to 1 near 5/6. Example: p = 0.75 gives 0.5.
    if (bar.in(kRedRise, kGrey)) return 6 * bar.p - 4;
    // All three channels share this ramp in the last band, so it runs through greys from 1 down to
    // 0 at the end of the bar.
    if (bar.in(kGrey, 1)) return 6 - 6 * bar.p;
    return 0;
}

float spectrum_green(float pos, float length) {
    const Bar bar(pos, length);
    if (bar.in(0, kSixth)) return 6 * bar.p;
    if (bar.in(kSixth, kHalf)) return 1;
    if (bar.in(kHalf, kGreenEnd)) return 4 - 6 * bar.p;
    if (bar.in(kGrey, 1)) return 6 - 6 * bar.p;
    return 0;
}

float spectrum_blue(float pos, float length) {
    const Bar bar(pos, length);
    if (bar.in(kThird, kHalf)) return 6 * bar.p - 2;
    if (bar.in(kHalf, kGrey)) return 1;
    if (bar.in(kGrey, 1)) return 6 - 6 * bar.p;
    return 0;
}

uint8_t slider_value_of_color(float r, float g, float b) {
    constexpr float kSame = 0.00001f;
    if (std::fabs(r - g) < kSame && std::fabs(r - b) < kSame && std::fabs(b - g) < kSame)
        return clampToByte(std::trunc(r * 42.666668f));
    constexpr double k = 42.6752;
    const double mx = std::fmax(r, std::fmax(g, b));
    const double mn = std::fmin(r, std::fmin(g, b));
    const bool magenta = r == b && b > g;
    if (r >= g && r >= b && !magenta) {
        // Red is largest and blue is above green: this is the part of the bar that is not shown,
        // so the result is 0.
        if (g < b) return 0;
        if (mx - mn == 0) return 255;
        // Example: r 1, g 0.5, b 0 gives 255 - 21.34 = 233.66, truncated to 233.
        return clampToByte(std::trunc(255 + k * (double(b) - g) / (mx - mn)));
    }
    if ((r >= g && r <= b) || g < b) return clampToByte(std::trunc(85.3504 + k * (double(g) - r) / (b - mn)));
    return clampToByte(std::trunc(170.7008 + k * (double(r) - b) / (g - mn)));
}

}  // namespace zozodi
