/*
 * Converts the colour from RGB to HSV, moves value and saturation by the distance of the
 * brightness from neutral, clamps, and converts back.
 */
#include "zozodi/framework/BrightnessRule.h"

#include <algorithm>
#include <cmath>

namespace zozodi {
namespace {

constexpr int kNeutral = 150;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

ColorF adjust_brightness(ColorF color, int brightness, bool nightScheme, bool adjustAlpha) {
    if (brightness == kNeutral) return color;
    float r = color.r, g = color.g, b = color.b, alpha = color.a;

    // Hue in degrees from the largest channel. For (1, 0.5, 0): v=1, m=0, red is largest, so hue =
    // 60·0.5/1 = 30.
    float v = std::max({r, g, b});
    float m = std::min({r, g, b});
    float hue = 0;
    if (v - m > 0) {
        if (r >= g && r >= b) {
            hue = 60 * (g - b) / (v - m);
            if (g < b) hue += 360;
        } else if (g >= b) {
            hue = 60 * (b - r) / (v - m) + 120;
        } else {
            hue = 60 * (r - g) / (v - m) + 240;
        }
    }
    // Black gets saturation 0, which also avoids dividing by zero.
    float s = v < 0.00001f ? 0.0f : 1 - m / v;

    float d = static_cast<float>(brightness - kNeutral);
    // When brightening, dim colours (v·alpha below 0.55) still take the darkening branch's
    // condition, so they are not pushed lighter.
    bool towardsDark = brightness < kNeutral || v * alpha < 0.55f;
    if ((towardsDark && v > 0) || (!towardsDark && v < 1)) {
        if (brightness < kNeutral) {
            // For brightness 100, d = -50, so v is scaled by 1 - 50/255 ≈ 0.80.
            v = v * (1 + d / 255);
        } else {
            if (nightScheme) d = -d;
            // The sine term is zero at v = 0, 0.5 and 1 and largest at v = 0.25 and 0.75. For
            // brightness 255 (d = 105), v = 0.25 drops by 0.15 and v = 0.75 rises by 0.15.
            v = static_cast<float>(v - (0.15 * d * std::sin(2 * M_PI * v)) / 105);
        }
        s = s * (1 + d / 255);
    } else if (adjustAlpha) {
        alpha = alpha * (1 + d / 255);
    }

    alpha = clamp01(alpha);
    s = clamp01(s);
    v = std::clamp(v, 0.0f, 0.99f);

    float h = hue / 60;
    float whole = std::floor(h);
    // A hue of exactly 360 gives 6, which % 6 folds back to sector 0.
    int i = static_cast<int>(whole) % 6;
    if (i < 0) i += 6;
    float f = h - whole;
    float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0: return {v, t, p, alpha};
        case 1: return {q, v, p, alpha};
        case 2: return {p, v, t, alpha};
        case 3: return {p, q, v, alpha};
        case 4: return {t, p, v, alpha};
        default: return {v, p, q, alpha};
    }
}

}  // namespace zozodi
