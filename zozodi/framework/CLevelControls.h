#pragma once
// The vertical level controls of the main settings page: a rounded body
// with a caption at the top and a ladder of lines that lights up from the
// bottom to the level (0..255, 255 at the top). CSliderButton adds a button
// below its ladder (sound on/off, 2D/3D). Plain records kept by value; the
// owner lays them out, sets their looks and forwards the pointer.
#include <cstdint>

#include "zozodi/base/CString.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class CLevelSlider {
public:
    void setRect(const CRectF& rect) { m_Rect = rect; }
    // The level at the point's height: 255 at the top of the ladder, 0 at
    // its bottom, clamped beyond them.
    uint8_t valueAt(CPointF point) const;
    // Asks for a repaint of the rectangle grown by the thick theme line
    // width plus a half, truncated to whole millimetres.
    void invalidate() const;
    // Only when the rectangle meets the context's clip rectangle.
    void draw(CGraphContext& gc) const;

    CString m_Caption;
    uint8_t m_Level = 0;
    bool m_bSelected = false;
    bool m_bEnabled = true;
    CRectF m_Rect;
};

class CSliderButton {
public:
    // Takes the rectangle; the button is the bottom band, inset by 0.07 of
    // the width.
    void layout(const CRectF& rect);
    uint8_t valueAt(CPointF point) const;
    void invalidate() const;
    void draw(CGraphContext& gc) const;

    CString m_Caption;
    uint8_t m_Level = 0;
    bool m_bSelected = false;
    bool m_bEnabled = true;
    CRectF m_Rect;
    CString m_ButtonText;
    CRectF m_ButtonRect;
    bool m_bButtonEnabled = true;
    bool m_bButtonPressed = false;
};

}  // namespace zozodi
