#pragma once
// The screen size page: the diagonal in inches and centimetres and a 30 mm
// ruler drawn at the current density; four arrows change the diagonal by
// 0.1 and 1.0 inch, each step taking effect on the whole screen at once.
// It serves the start-up wizard (Quit / Next) and the settings screen
// (Cancel / Apply, the change confirmed on the apply page).
#include <array>
#include <cstdint>

#include "zozodi/base/CString.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

// "zozodi.drawer.wzd.diagset"
class CScreenSizeDrawer : public CDrawer {
    ZOZODI_CLASS(CScreenSizeDrawer)
public:
    enum Rect : int32_t { stepDown = 0, stepUp = 1, bigDown = 2, bigUp = 3, titleBar = 4, bottomBar = 5, content = 6 };
    enum BarButton : int32_t { leftButton = 4, rightButton = 5 };
    static constexpr float minimum = 1.8f;
    static constexpr float maximum = 52.0f;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void layout(const CRectF& rect);
    int32_t hitTest(CPointF point) const;
    int32_t hitBarButton(CPointF point) const;
    void setPressed(int32_t id, int32_t rectIndex);
    void setFirstRun(bool on) { m_bFirstRun = on; }
    bool firstRun() const { return m_bFirstRun; }
    void invalidateLayers() { m_bLayersValid = false; }
    int32_t pressed() const { return m_Pressed; }
    const CRectF& rect(int32_t index) const { return m_Rects[size_t(index)]; }
    const CRectF& leftButtonRect() const { return m_LeftButton; }
    CRectF rightButtonRect() const;

private:
    void paintTitle(CGraphContext& gc, const CRectF& bar);
    void paintBottomBar(CGraphContext& gc);
    void paintArrow(CGraphContext& gc, int32_t arrow, const CRectF& r, bool pressed) const;
    void paintRuler(CGraphContext& gc);

    std::array<CRectF, 7> m_Rects{};
    bool m_bLayersValid = false;
    int32_t m_Pressed = -1;
    int32_t m_PressedRect = -1;
    CRectF m_LeftButton;
    bool m_bFirstRun = true;
    CRefPtr<CGraphLayer> m_TitleLayer;
    // Per arrow (in rectangle order), normal and pressed.
    std::array<std::array<CRefPtr<CGraphLayer>, 2>, 4> m_ArrowLayers;
};

// "zozodi.state.frame.wzd.diagset"
class CScreenSizeState : public CFrameState {
    ZOZODI_CLASS(CScreenSizeState)
public:
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;

    bool firstRun() const { return m_bFirstRun; }
    float diagonalAtEntry() const { return m_DiagonalAtEntry; }

private:
    CScreenSizeDrawer* sizeDrawer() const;
    // Step 1 of an entry: the mode from the opening event.
    void takeOpening(CRefPtr<CEvent>& event);
    // Step 3: in the wizard, stored densities are applied and the page
    // passes on by itself.
    void passOnWithStoredDensities();
    void hideFrameDrawer();
    void release(CScreenSizeDrawer& d, CPointF point);

    int32_t m_Pressed = -1;
    int32_t m_DownIndex = -1;
    bool m_bFirstRun = true;
    float m_DiagonalAtEntry = -1.0f;
    CRefPtr<CDrawer> m_SavedDrawer;
};

// The apply page's answer for a changed density: confirmed, the current
// densities are stored; declined, the stored ones (when both are set) are
// applied again.
void applyScreenDpi(bool confirmed);
// "  3.5\" /   8.9 " and the centimetre text.
CString screen_size_value_text(float inches);

}  // namespace zozodi
