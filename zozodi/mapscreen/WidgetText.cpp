/*
 * Thin helpers over the graphics context that keep the guidance widgets' text in one face and
 * their colours in the active theme. Measuring always selects the face and size first, so a width
 * always matches the size just set, and fitting is handed to the shared fitter with a floor of 1.
 */
#include "zozodi/mapscreen/WidgetText.h"

#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {
namespace {

constexpr const char* kFace = "Tahoma";
constexpr float kMinimumFontSize = 1.0f;

}  // namespace

float measure_widget_text(CGraphContext& gc, const CString& text, float size) {
    gc.setFontSize(kFace, size);
    return gc.getTextWidth(text.c_str(), text.byteSize() - 1);
}

float fit_widget_text(CGraphContext& gc, const CString& text, float& size, float maximum) {
    // Fitting leaves the context untouched at or below the minimum size: a
    // widget that small still shows its text at the size it has.
    if (!(size > kMinimumFontSize)) return measure_widget_text(gc, text, size);
    return fit_font_size_to_width(gc, text, size, maximum, kMinimumFontSize);
}

void draw_widget_text(CGraphContext& gc, const CString& text, float x, float baseline) {
    gc.setTextPosition(x, baseline);
    show_text(gc, text);
}

void set_fill(CGraphContext& gc, const ColorF& color) { gc.setFillColor(color.r, color.g, color.b, color.a); }

void set_stroke(CGraphContext& gc, const ColorF& color) { gc.setStrokeColor(color.r, color.g, color.b, color.a); }

ColorF adjusted_color(ColorF color) {
    theme_adjust_color(color);
    return color;
}

// E.g. 100 x 40: d = 30, so x moves 30 right and width becomes 40; for 40 x 100, d = -30, so y
// moves 30 down and height becomes 40.
CRectF centred_square(CRectF r) {
    const float d = (r.width - r.height) / 2;
    if (d > 0) {
        r.x += d;
        r.width -= 2 * d;
    } else if (d < 0) {
        r.y -= d;
        r.height += 2 * d;
    }
    return r;
}

// E.g. "12.5" becomes "12,5".
CString with_decimal_comma(CString number) {
    number.replace('.', ',');
    return number;
}

}  // namespace zozodi
