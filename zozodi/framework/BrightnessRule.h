#pragma once
// How the user's brightness (0 to 255, 150 neutral) changes a colour of the
// active scheme before it is drawn. Above 150 the day scheme gains contrast
// (dark values darker, light ones lighter, by at most 0.15 of value) and
// saturation, the night scheme the opposite; below 150 colours darken and
// lose saturation. Any change caps the value at 0.99.
namespace zozodi {

struct ColorF {
    float r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const ColorF&, const ColorF&) = default;
};

// `nightScheme` inverts the contrast change; `adjustAlpha` lets colours whose
// value cannot change (black when darkening, white when brightening) change
// their alpha instead.
ColorF adjust_brightness(ColorF color, int brightness, bool nightScheme, bool adjustAlpha);

}  // namespace zozodi
