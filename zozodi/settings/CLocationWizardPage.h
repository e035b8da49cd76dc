#pragma once
// The start-up wizard's position-source page: a title bar, a bottom bar
// with Skip on the left and, on the right, Next once the location manager
// runs or Providers while a provider is chosen but not running; between
// the bars the provider management frame, embedded while the page is
// current. A provider that runs (or starts) on entry moves the wizard on
// before the page is ever painted.
#include <cstdint>

#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CStrResMgr.h"

namespace zozodi {

// "zozodi.drawer.wzd.locationmanager"
class CLocationWizardDrawer : public CDrawer {
    ZOZODI_CLASS(CLocationWizardDrawer)
public:
    enum Button : int32_t { none = -1, left = 0, right = 1 };

    CLocationWizardDrawer();
    ~CLocationWizardDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    // Lays the bars and buttons out in `rect` (every draw does).
    void layout(const CRectF& rect);
    // -1 outside the bottom bar, 0 in the left button, 1 in the right
    // button's rectangle, -1 elsewhere in the bar.
    int32_t hitTest(CPointF point) const;

    const CRectF& bottomBar() const { return m_BottomBar; }
    const CRectF& leftButton() const { return m_LeftButton; }
    CRectF rightButton() const;
    const CRectF& titleBar() const { return m_TitleBar; }

    int32_t pressed = none;

private:
    void paintButton(CGraphContext& gc, const CRectF& box, bool down, TextId label);

    CRectF m_BottomBar;
    CRectF m_LeftButton;
    CRectF m_TitleBar;
    float m_Margin = 0;
    TextId m_Skip = nullptr;
    TextId m_Next = nullptr;
    TextId m_Providers = nullptr;
};

// "zozodi.state.frame.wzd.locationmanager"
class CLocationWizardState : public CFrameState {
    ZOZODI_CLASS(CLocationWizardState)
public:
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>&) override {}
    bool onMouse(int32_t type, CPointF point) override;

private:
    CLocationWizardDrawer* pageDrawer() const;
    // Hands "zozodi.event.next_dlg" to the machine at once, not through the
    // queue, so that the page is left before anything paints it.
    void passOn();
    void embedProviderFrame();
    void release(int32_t button);

    int32_t m_Pressed = CLocationWizardDrawer::none;
};

}  // namespace zozodi
