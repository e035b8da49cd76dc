#pragma once
// The page-scroll button of list screens: a quarter disc in the top-right
// (backward) or bottom-right (forward) corner of its rectangle with an arrow
// in it; any other direction draws a plain rounded button.
#include <cstdint>

#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class CScrollButton {
public:
    enum Direction : int32_t { up = 0, down = 1 };

    explicit CScrollButton(int32_t direction) : m_Direction(direction) {}

    // Also places the arrow box: a square of side 0.707 of the height at the
    // right edge, at the top for up and at the bottom for down.
    void setRect(const CRectF& rect);
    const CRectF& getRect() const { return m_Rect; }
    const CRectF& arrowBox() const { return m_ArrowBox; }

    // A change asks for a repaint when pressing, or with `force`.
    void setPressed(bool on, bool force);
    bool isPressed() const { return m_Pressed; }
    void setEnabled(bool on) { m_Enabled = on; }
    bool isEnabled() const { return m_Enabled; }
    void setVisible(bool on) { m_Visible = on; }
    bool isVisible() const { return m_Visible; }
    int32_t direction() const { return m_Direction; }

    void draw(CGraphContext& gc) const;

private:
    CRectF m_Rect;
    bool m_Pressed = false;
    bool m_Enabled = true;
    bool m_Visible = true;
    CRectF m_ArrowBox;
    int32_t m_Direction;
};

// The repaint a pressed-state change of a button asks for: its rectangle
// grown by the thick theme line width, rounded to whole millimetres.
void request_button_redraw(const CRectF& rect);

}  // namespace zozodi
