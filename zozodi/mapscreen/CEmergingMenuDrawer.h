#pragma once
// "zozodi.drawer.panel.emergingmenu": the three stacked buttons of the
// emerging menu (view mode, sound, routing strategy), each with its icon
// at the left. The view-mode and sound labels follow the main settings at
// every paint; the strategy label is set by the menu's machine.
#include <cstdint>
#include <memory>

#include "zozodi/framework/CButton.h"
#include "zozodi/framework/CDrawer.h"

namespace zozodi {

class CEmergingMenuDrawer : public CDrawer {
    ZOZODI_CLASS(CEmergingMenuDrawer)
public:
    enum Button : int32_t { kNone = -1, kViewMode = 0, kSound = 1, kStrategy = 2 };

    CEmergingMenuDrawer();
    ~CEmergingMenuDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    // Lays the buttons out in the panel rectangle (done once at the first
    // paint).
    void layoutButtons(const CRectF& rect);
    // Index -1 reads the view-mode and sound labels from the main settings;
    // 0 to 2 gives that button `text`.
    void updateLabels(int index, const CString& text = CString());
    void setPressedButton(int index);
    int pressedButton() const { return m_Pressed; }
    // The pressed button's rectangle; {0, 0, -0, -0} when none is pressed.
    CRectF pressedButtonRect() const;
    // The button under the point; -1 when none.
    int hitTest(CPointF point) const;

    bool laidOut() const { return m_bLaidOut; }
    const CRectF& buttonRect(int index) const { return m_Rects[index]; }
    CButton& button(int index) { return *m_Buttons[index]; }

private:
    bool m_bLaidOut = false;
    CRectF m_Rects[3];
    CRectF m_Panel;
    bool m_bRefreshLabels = true;
    std::unique_ptr<CButton> m_Buttons[3];
    int32_t m_Pressed = kNone;
};

// The icons at the left of the menu's buttons. Without a context each
// answers the icon's rectangle at the left of the button rectangle `rect`;
// with one it draws the icon into `rect` (the icon's rectangle) and
// answers it.
void drawViewModeIcon(CRectF& out, CGraphContext* gc, const CRectF& rect);
void drawSoundIcon(CRectF& out, CGraphContext* gc, const CRectF& rect);
void drawStrategyIcon(CRectF& out, CGraphContext* gc, const CRectF& rect);

}  // namespace zozodi
