#pragma once
// Choosing a font size so that a text fits a width. Both routines select the
// face "Tahoma" on the context; on success the context is left at the chosen
// size, ready for showText, and `size` holds it.
//
// From `size` they step down by 0.1 mm until the text is narrower than
// `maximum`; a text far too wide (over 1.4 times) first jumps close to the
// fitting size. They answer the text's width at the last size tried; when
// no size above `minimum` fits, `size` keeps its value.
#include "zozodi/base/CString.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

// The width of a whole string at the context's current font.
inline float text_width(CGraphContext& gc, const CString& text) {
    return gc.getTextWidth(text.c_str(), text.byteSize() - 1);
}

// Both answer 0 and touch nothing when `size` is not above `minimum`; a
// jump only ever lowers the size. This one jumps only from above the
// minimum and never below it (it lands just above it).
float fit_font_size_to_width(CGraphContext& gc, const CString& text, float& size, float maximum, float minimum);
// Jumps whatever the size; a jump never goes below 1.1 mm.
float shrink_font_to_width(CGraphContext& gc, const CString& text, float& size, float maximum, float minimum);

// The text as it fits `width` at the context's current font: unchanged when
// it fits; otherwise the whole words (split at ' ') that fit the width less
// that of "...", then as many code points of the next word as still fit,
// trailing blanks trimmed, and "..." after them. A cut never falls inside a
// UTF-8 sequence.
CString fit_text_to_width(const CString& text, CGraphContext& gc, float width);

// Shows the text at the context's text position, painting nothing outside
// `box` (nor outside the context's clip, which it leaves as it found it):
// a glyph that reaches past the box's edge is cut there.
void show_text_within(CGraphContext& gc, const CString& text, const CRectF& box);

}  // namespace zozodi
