#pragma once
// The busy panel that covers a list while it loads: a haze over the list
// and, in its middle third, three rotating arms of dots.
#include <cstdint>

#include "zozodi/framework/BrightnessRule.h"
#include "zozodi/framework/GenericDrawers.h"

namespace zozodi {

class CBusyIndicator {
public:
    CBusyIndicator();

    // Three arms, a third of a turn apart, each a head dot with a trail of
    // fainter dots behind it. Drawing never moves the start angle.
    void draw(CGraphContext& gc, const CRectF& rect) const;
    // One tick of an animation: turns by 5 degrees and grows the trail by
    // one dot up to five.
    void step() {
        m_StartAngle += 0.08727f;
        if (m_TrailCount < 5) ++m_TrailCount;
    }

    float m_StartAngle = 0;  // radians
    int32_t m_TrailCount = 3;
    ColorF m_HeadColor;
    ColorF m_EdgeColor;
};

// A fill drawer without a class record of its own: it answers as
// "zozodi.drawer.fillcontrol".
class CBusyPanel : public CFillControlDrawer {
public:
    // Draws nothing, not even the haze, while not active.
    void draw(const CRectF& rect, CGraphContext& gc) override;

    void setActive(bool on) { m_Active = on; }
    bool isActive() const { return m_Active; }
    CBusyIndicator& indicator() { return m_Indicator; }
    // The indicator's place is fixed at the first active draw; an owner that
    // moves the panel resets it.
    void resetIndicatorRect() { m_IndicatorRectSet = false; }
    // An owner whose indicator does not sit in the middle of the hazed
    // area places it itself; later draws keep it there.
    void setIndicatorRect(const CRectF& rect) {
        m_IndicatorRect = rect;
        m_IndicatorRectSet = true;
    }
    const CRectF& indicatorRect() const { return m_IndicatorRect; }

private:
    bool m_Active = false;
    CBusyIndicator m_Indicator;
    CRectF m_IndicatorRect;
    bool m_IndicatorRectSet = false;
};

}  // namespace zozodi
