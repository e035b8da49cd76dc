#pragma once
// The marks list screens put on their rows: every second row shaded with
// the text colour, the pressed row framed.
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

// Fills the row with the normal text colour at alpha 0.15.
void draw_list_row_stripe(CGraphContext& gc, const CRectF& row);
// A rounded frame in the normal text colour, the thick line width inside
// the row.
void draw_list_row_frame(CGraphContext& gc, const CRectF& row);
// Both as a list's row `i` (from the top of the page) needs them: the stripe
// on even rows, the frame when `pressed`.
void draw_list_row_marks(CGraphContext& gc, const CRectF& row, int32_t i, bool pressed);

}  // namespace zozodi
