#pragma once
// The colours and line widths drawers take from the active colour scheme,
// already adjusted by the user's brightness. Drawers never use colour
// literals: a scheme change or a brightness change reaches every screen at
// its next drawing.
#include <cstdint>

#include "zozodi/framework/BrightnessRule.h"

namespace zozodi {

// The face every screen draws its text in.
constexpr const char* kThemeFont = "Tahoma";

ColorF theme_text_color(bool selected);
ColorF theme_frame_color(bool selected);
ColorF theme_fill_color(bool selected);
// The thick width when `thick`, else the thin one.
float theme_line_width(bool thick);
ColorF theme_haze_color();
// The ground full-screen pages are cleared with (the haze's opaque
// alternative, the splash's dark blue by default).
ColorF theme_background_color();
// The info widgets' background, frame and text (normal or selected).
ColorF theme_widget_fill_color();
ColorF theme_widget_frame_color();
ColorF theme_widget_text_color(bool selected);
// The active scheme's id: 1 day, 2 night.
int theme_scheme_id();
// Route colours are drawn as stored, whatever the brightness.
ColorF theme_route_body_color();
ColorF theme_route_frame_color();
ColorF theme_passed_route_body_color();
ColorF theme_passed_route_frame_color();
// The active scheme's brightness rule without alpha adjustment.
void adjust_color_brightness(ColorF& out, const ColorF& color);
// The same rule applied to a colour in place.
void theme_adjust_color(ColorF& color);
void theme_set_brightness(uint8_t brightness);

}  // namespace zozodi
