#pragma once
// One line of text in a box, with an optional rounded frame: the text is
// shrunk to fit the box (never below 1 mm) and placed by the alignment bits.
#include <cstdint>

#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

// Alignment bits; without a horizontal bit the text is at the left, without
// a vertical one its baseline is at the top of the inner box.
enum TextBoxAlign : uint32_t {
    kAlignRight = 0x02,     // used when kAlignCentreX is clear
    kAlignCentreX = 0x04,
    kAlignBottom = 0x10,    // baseline at the bottom; used when kAlignCentreY is clear
    kAlignCentreY = 0x20,
};

// The text of a text id (the empty text for a null handle) in the theme's
// text colour (its selected form with `selected`), at half the inner box's
// height, at most a 18th of the screen's height. The frame takes the
// theme's line width and colours.
void draw_text_id_box(const CRectF& rect, CGraphContext& gc, TextId text, uint32_t alignment, bool frame,
                      bool selected);
// A UTF-8 text (null: only the frame) at 0.6 of the box's height, at most a
// 16th of the screen's height; a thin frame.
void draw_text_box(const CRectF& rect, CGraphContext& gc, const char* text, uint32_t alignment, bool frame);

}  // namespace zozodi
