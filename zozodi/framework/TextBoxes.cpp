/*
 * Draws one line of text in a box. An optional rounded frame takes the theme's width and colours,
 * and the font size is capped by the screen's height, then shrunk to the inner width and placed by
 * the alignment bits. Both public routines go through drawFrame and showAligned; they differ in
 * inset, size fraction and selected theming.
 */
#include "zozodi/framework/TextBoxes.h"

#include <algorithm>

#include "zozodi/framework/AppRootHelpers.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {
namespace {

// The screen's height caps the font; without an application there is no
// screen to cap by.
float capped(float size, float screenFraction) {
    const float screen = app_screen_size().y;
    // Without a screen, 0 leaves the size alone; with a 90 mm screen and a fraction of 1/18, a
    // requested 6 mm becomes 5 mm.
    return screen > 0 ? std::min(size, screen * screenFraction) : size;
}

// `rect` is the whole box (its height sets the vertical offsets), `inner`
// the box the text goes in.
void showAligned(CGraphContext& gc, const CString& text, float size, const CRectF& rect, const CRectF& inner,
                 uint32_t alignment) {
    // `size` is this function's own copy: the shrink lowers it, and the vertical centring below
    // uses the lowered size. An answer of 0 means the requested size was not above 1 mm, so the
    // font is set and measured here instead.
    float width = shrink_font_to_width(gc, text, size, inner.width, 1.0f);
    if (width <= 0) {
        gc.setFontSize("Tahoma", size);
        width = gc.getTextWidth(text.c_str(), text.byteSize() - 1);
    }
    float x = inner.x;
    if (alignment & kAlignCentreX)
        x = inner.x + (inner.width - width) / 2;
    else if (alignment & kAlignRight)
        x = inner.x + inner.width - width;
    float y = inner.y;
    if (alignment & kAlignCentreY)
        y = inner.y + (inner.height + size) / 2 - 0.05f * rect.height;
    else if (alignment & kAlignBottom)
        y = inner.y + inner.height - 0.05f * rect.height;
    gc.setTextPosition(x, y);
    show_text(gc, text);
}

void drawFrame(CGraphContext& gc, const CRectF& rect, float lineWidth, const ColorF& frame, const ColorF& fill) {
    gc.setLineWidth(lineWidth);
    setStroke(gc, frame);
    setFill(gc, fill);
    gc.beginPath();
    gc.addRoundedRect(rect, 0.1f, 0.4f);
    gc.drawCurrentPath(kDrawFillStroke);
}

}  // namespace

void draw_text_id_box(const CRectF& rect, CGraphContext& gc, TextId text, uint32_t alignment, bool frame,
                      bool selected) {
    // The inset is 5% of the height on all four sides, so a 20 x 10 box gets a 19 x 9 inner box.
    const float inset = 0.05f * rect.height;
    const CRectF inner{rect.x + inset, rect.y + inset, rect.width - 2 * inset, rect.height - 2 * inset};
    if (frame)
        drawFrame(gc, rect, theme_line_width(selected), theme_frame_color(selected), theme_fill_color(selected));
    setFill(gc, theme_text_color(selected));
    // Half the inner height, at most 1/18 of the screen's height.
    showAligned(gc, text_id_string(text), capped(inner.height * 0.5f, 1.0f / 18.0f), rect, inner, alignment);
}

void draw_text_box(const CRectF& rect, CGraphContext& gc, const char* text, uint32_t alignment, bool frame) {
    // Here the sides are inset by 2% of the width and the top and bottom by 5% of the height.
    const CRectF inner{rect.x + 0.02f * rect.width, rect.y + 0.05f * rect.height, rect.width - 0.04f * rect.width,
                       rect.height - 0.1f * rect.height};
    if (frame) drawFrame(gc, rect, theme_line_width(false), theme_frame_color(false), theme_fill_color(false));
    // The frame is drawn before this test, so a null text still gets its frame.
    if (!text) return;
    setFill(gc, theme_text_color(false));
    showAligned(gc, CString(text), capped(rect.height * 0.6f, 0.0625f), rect, inner, alignment);
}

}  // namespace zozodi
