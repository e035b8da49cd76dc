#pragma once
// "zozodi.framedrawer.route.restore": the banner over the top of the map
// that asks whether to route the last route again, with a yes button at its
// left end and a no button at its right end. The buttons are laid out from
// the frame's rectangle at the first draw (or the first press before it).
#include <cstdint>

#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CStrResMgr.h"

namespace zozodi {

class CRouteRestoreDrawer : public CDrawer {
    ZOZODI_CLASS(CRouteRestoreDrawer)
public:
    enum Button : int32_t { None = -1, Yes = 0, No = 1 };

    CRouteRestoreDrawer();
    ~CRouteRestoreDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;

    // Lays the buttons and the question out in `rect` unless done already.
    void layout(const CRectF& rect);
    bool isLaidOut() const { return m_bLayoutDone; }
    const CRectF& yesRect() const { return m_Yes; }
    const CRectF& noRect() const { return m_No; }
    const CRectF& buttonRect(int32_t button) const { return button == No ? m_No : m_Yes; }
    int32_t questionWidth() const { return m_QuestionWidth; }

    int32_t pressed() const { return m_Pressed; }
    void setPressed(int32_t button) { m_Pressed = button; }
    int32_t focused() const { return m_Focused; }

private:
    void drawButton(CGraphContext& gc, int32_t button, TextId text);

    CRectF m_Yes;
    CRectF m_No;
    bool m_bLayoutDone = false;
    int32_t m_Pressed = None;
    int32_t m_Focused = Yes;
    TextId m_Question = nullptr;
    TextId m_YesText = nullptr;
    TextId m_NoText = nullptr;
    int32_t m_QuestionWidth = 0;
};

}  // namespace zozodi
