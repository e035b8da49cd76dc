/*
 * Free functions that read colours and line widths from whichever colour scheme ColorSettingsList
 * reports active at the moment of the call, so nothing is cached between calls. The brightness
 * setter and the two adjust functions go to the list itself rather than to a scheme.
 */
#include "zozodi/framework/Theme.h"

#include "zozodi/framework/ColorSettings.h"

namespace zozodi {
namespace {

// Dereferences getActive() on every call, so a scheme switch shows at the next query; the pointer
// is not checked, so an active scheme must exist before any theme function runs.
ColorSettings& active() { return *ColorSettingsList::instance().getActive(); }

}  // namespace

ColorF theme_text_color(bool selected) { return active().getTextColor(selected); }
ColorF theme_frame_color(bool selected) { return active().getFrameColor(selected); }
ColorF theme_fill_color(bool selected) { return active().getFillColor(selected); }
float theme_line_width(bool thick) { return thick ? active().getThickLineWidth() : active().getThinLineWidth(); }
ColorF theme_haze_color() { return active().getHazeColor(); }
ColorF theme_background_color() { return active().getHazeAltColor(); }
ColorF theme_widget_fill_color() { return active().getWidgetFillColor(); }
ColorF theme_widget_frame_color() { return active().getWidgetFrameColor(); }
ColorF theme_widget_text_color(bool selected) { return active().getWidgetTextColor(selected); }
int theme_scheme_id() { return active().m_SchemeId.get(); }
ColorF theme_route_body_color() { return active().getRouteBodyColor(); }
ColorF theme_route_frame_color() { return active().getRouteFrameColor(); }
ColorF theme_passed_route_body_color() { return active().getPassedRouteBodyColor(); }
ColorF theme_passed_route_frame_color() { return active().getPassedRouteFrameColor(); }

// Copies first so the source colour stays untouched; out and color may be the same object, since
// self-assignment is harmless here.
void adjust_color_brightness(ColorF& out, const ColorF& color) {
    out = color;
    ColorSettingsList::instance().adjustColor(out.r, out.g, out.b, out.a);
}

void theme_adjust_color(ColorF& color) {
    ColorSettingsList::instance().adjustColor(color.r, color.g, color.b, color.a);
}

void theme_set_brightness(uint8_t brightness) { ColorSettingsList::instance().setBrightness(brightness); }

}  // namespace zozodi
