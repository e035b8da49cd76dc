#pragma once
// The auto-scale page ("zozodi.root.autoscale"): the speed-to-scale rules of
// the map's automatic zoom, one for the 2D and one for the 3D view, shown
// in the curve editor laid over the page's black graph area. The bar
// switches between the two rules (saving the one left), resets both to the
// built-in ones, or leaves. The map stops following the position while the
// page is shown, and the rule being edited is saved when the page goes.
#include <cstdint>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/settings/CBezierSplineControl.h"

namespace zozodi {

// "zozodi.root.autoscale"
class CAutoScaleRoot : public CRootFrame {
    ZOZODI_CLASS(CAutoScaleRoot)
};

// "zozodi.fsm.autoscalefsm"
class CAutoScaleFSM : public CFrameFSM {
    ZOZODI_CLASS(CAutoScaleFSM)
public:
    void getInitialState(CRefPtr<CFSMState>& state) override;
};

// "zozodi.drawer.autoscale"
class CAutoScaleDrawer : public CDrawer {
    ZOZODI_CLASS(CAutoScaleDrawer)
public:
    enum Item : int { itemBack = 0, itemToMap = 1, itemReset = 2, itemMode = 3 };
    enum Area : int { outside = -1, titleArea = 0, barArea = 1 };

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void layout(const CRectF& rect);
    int hitTest(CPointF point) const;

    void set3D(bool on) { m_Is3D = on; }
    bool is3D() const { return m_Is3D; }
    bool laidOut() const { return m_LaidOut; }
    CItemList& bar() { return m_Bar; }
    const CRectF& titleRect() const { return m_Title; }
    const CRectF& barRect() const { return m_BarRect; }
    const CRectF& graphRect() const { return m_Graph; }

private:
    CBackgroundPanel m_TitlePanel;
    CItemList m_Bar;
    CRectF m_Title;
    CRectF m_BarRect;
    CRectF m_Graph;
    bool m_LaidOut = false;
    bool m_Is3D = false;
};

// "zozodi.state.autoscale"
class CAutoScaleState : public CFrameState {
    ZOZODI_CLASS(CAutoScaleState)
public:
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;

    bool is3D() const { return m_Is3D; }

private:
    CAutoScaleDrawer* page() const;

    bool m_Is3D = true;
};

// The editor of the page, set by create_curve_editor_frame; empty before.
CRefPtr<CBezierSplineControlFSM>& curve_editor_fsm();

// A visible frame over `rect` running a new curve editor, which becomes
// the page's editor.
CRefPtr<CFrame> create_curve_editor_frame(const CRectF& rect);

}  // namespace zozodi
