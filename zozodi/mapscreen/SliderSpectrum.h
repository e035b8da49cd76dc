#pragma once
// The colour bar of the colour slider: from the top, red, yellow, green,
// cyan, blue and magenta, then from white down to black in its last sixth;
// and the way back from a colour to its place (0..255, 255 at the top).
#include <cstdint>

namespace zozodi {

// The channel shares (0..1) at `pos` along a bar of `length`. Each band of
// the bar includes its lower bound and excludes its upper one; outside the
// bar every share is 0.
float spectrum_red(float pos, float length);
float spectrum_green(float pos, float length);
float spectrum_blue(float pos, float length);

// The slider value of a colour (channels 0..1). Greys map onto the grey
// part of the bar (white 42, black 0); other colours onto the hue bands by
// their largest and smallest channel. Colours of the red-to-magenta side
// that the bar does not show (red largest, blue above green) give 0, except
// a red and blue equal and above green (magenta), which sits with blue.
uint8_t slider_value_of_color(float r, float g, float b);

}  // namespace zozodi
