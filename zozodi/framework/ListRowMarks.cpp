/*
 * Draws the list row marks using the theme's normal text colour: a translucent fill for striped
 * rows and a rounded outline for the pressed row.
 */
#include "zozodi/framework/ListRowMarks.h"

#include "zozodi/framework/Theme.h"

namespace zozodi {

void draw_list_row_stripe(CGraphContext& gc, const CRectF& row) {
    const ColorF c = theme_text_color(false);
    gc.setFillColor(c.r, c.g, c.b, 0.15f);
    gc.fillRect(row);
}

void draw_list_row_frame(CGraphContext& gc, const CRectF& row) {
    const ColorF c = theme_text_color(false);
    const float lw = theme_line_width(true);
    gc.setStrokeColor(c.r, c.g, c.b, 1.0f);
    gc.setLineWidth(lw);
    CRectF inset = row;
    // Inset by the line width so the stroke stays inside the row and does not touch its
    // neighbours.
    CRectF::inflate(inset, -lw, -lw);
    gc.beginPath();
    gc.addRoundedRect(inset, 0.1f, 0.3f);
    gc.drawCurrentPath(kDrawStroke);
}

void draw_list_row_marks(CGraphContext& gc, const CRectF& row, int32_t i, bool pressed) {
    // Rows 0, 2, 4 … are striped.
    if (i % 2 == 0) draw_list_row_stripe(gc, row);
    if (pressed) draw_list_row_frame(gc, row);
}

}  // namespace zozodi
