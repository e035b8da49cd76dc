#pragma once
// A street-name line over the map: a text in a light plate whose width
// follows the text, centred on a given x and optionally docked to a screen
// edge like the info widgets. It keeps no layer and is drawn straight onto
// the screen at every paint, on the thread that paints the screen.
//
// Plates by alignment: 0 all corners rounded, 1 square left side, 2 square
// right side, 3 square top (hanging from the top edge), 4 square bottom;
// any other value draws the text without a plate.
#include "zozodi/base/CString.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

struct CInfoLabel {
    // The area available to the label.
    CRectF rect;
    // x of the plate's centre: the middle of the last rectangle set.
    float centre = 0;
    CString text;
    int alignment = 0;

    void setRect(const CRectF& area, int plateAlignment);
    // The label's rectangle with the x and width of the plate the text
    // needs (font 0.8 of the height fitted to 0.9 of the width, margins of
    // 0.05 of the width on both sides).
    CRectF measure(CGraphContext& gc) const;
    // `area` (normally the label's own rectangle) gives the height the font
    // is taken from; its x and width become the plate's. Then the plate and
    // the text are drawn.
    void draw(CGraphContext& gc, CRectF& area) const;

private:
    // The plate's width for a font taken from `height`; the context is left
    // at the fitted size.
    float plateWidth(CGraphContext& gc, float height) const;
};

}  // namespace zozodi
