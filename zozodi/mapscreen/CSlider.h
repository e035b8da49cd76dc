#pragma once
// The vertical 0..255 control of the colour settings pages: a rounded body,
// an optional caption, the colour bar (SliderSpectrum.h) and a marker at the
// value, 255 at the top of the bar.
#include <cstdint>

#include "zozodi/base/CString.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class CSlider {
public:
    void setRect(const CRectF& rect) { m_Rect = rect; }
    const CRectF& rect() const { return m_Rect; }
    void setCaption(const CString& caption) { m_Caption = caption; }
    const CString& caption() const { return m_Caption; }
    void setValue(uint8_t value) { m_Value = value; }
    uint8_t value() const { return m_Value; }
    void setSelected(bool on) { m_bSelected = on; }
    bool isSelected() const { return m_bSelected; }
    void setEnabled(bool on) { m_bEnabled = on; }
    bool isEnabled() const { return m_bEnabled; }

    // The colour bar: the middle 0.4 of the width and 0.75 of the height
    // from 0.125 down, moved further down when there is a caption above it.
    CRectF barRect() const;

    // Asks for a repaint of the rectangle grown by the thick theme line
    // width plus a half, truncated to whole millimetres.
    void invalidate() const;
    // The value at a point: 255 at and above the bar's top, 0 at and below
    // its bottom.
    uint8_t valueAt(const CPointF& point) const;
    // Only when the rectangle meets the context's clip rectangle.
    void draw(CGraphContext& gc) const;

private:
    CString m_Caption;
    uint8_t m_Value = 0;
    bool m_bSelected = false;
    bool m_bEnabled = true;
    CRectF m_Rect;
};

}  // namespace zozodi
