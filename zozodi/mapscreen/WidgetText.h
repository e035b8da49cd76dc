#pragma once
// Drawing shared by the guidance widgets. Every text is drawn in "Tahoma",
// sized as a fraction of the widget's height and, where it must fit, fitted
// to a width.
#include "zozodi/base/CString.h"
#include "zozodi/framework/BrightnessRule.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

// Selects "Tahoma" at a size lowered from `size` until the text is
// narrower than `maximum` (never below 1 mm) and answers its width; `size`
// keeps the size chosen. A size of 1 mm or less is used as it is.
float fit_widget_text(CGraphContext& gc, const CString& text, float& size, float maximum);
// Selects "Tahoma" at `size` and answers the text's width.
float measure_widget_text(CGraphContext& gc, const CString& text, float size);
// Draws the text with the left end of its baseline at (x, baseline).
void draw_widget_text(CGraphContext& gc, const CString& text, float x, float baseline);
void set_fill(CGraphContext& gc, const ColorF& color);
void set_stroke(CGraphContext& gc, const ColorF& color);
// A colour of the active scheme's brightness.
ColorF adjusted_color(ColorF color);
// The centred square of a rectangle: its longer side shrunk equally at
// both ends.
CRectF centred_square(CRectF rect);
// Every '.' of a formatted number becomes ','.
CString with_decimal_comma(CString number);

}  // namespace zozodi
