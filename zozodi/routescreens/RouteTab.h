#pragma once
// The route tab: the panel right of the route screen's map with three
// pages, the route plan's points (four to a page, each with its badge and
// its coordinates, a tap centres the map on it), the ways of adding a point
// (the coordinate source page) and a settings page with its placeholder.
//
// The plan page reads the plan from the routing controller at every paint
// and every hit test: the controller hands out copies, and another screen
// (the map's context menu, the remote control) may change the plan while
// the page is up, so a row never names a point that is gone.
//
// A strip of three tab buttons along the tab's top (a tenth of its
// height) switches the pages and marks the one shown; the pages lie below
// it. The strip belongs to the route tab: it is drawn and takes taps only
// while the route screen asks for the tab ("zozodi.event.route.tab.show"),
// not while the screen's other modes show the frame's machines over the
// map.
//
// Everything runs on "MainThread".
#include <array>
#include <cstdint>
#include <vector>

#include "zozodi/framework/CButton.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CListLayout.h"
#include "zozodi/framework/CScrollButton.h"
#include "zozodi/framework/CSpinSelector.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/route/CRoutePlan.h"

namespace zozodi {

class CFrame;

// Where the pages lie in the tab's rectangle: below the strip.
CRectF route_tab_page_rect(const CRectF& tab);

// "zozodi.drawer.route.tab.plan"
class CRoutePlanTabDrawer : public CDrawer {
    ZOZODI_CLASS(CRoutePlanTabDrawer)
public:
    static constexpr int32_t kRowsPerPage = 4;
    enum Scroll : int32_t { none = -1, up = 0, down = 1 };

    CRoutePlanTabDrawer();
    ~CRoutePlanTabDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void layout(const CRectF& rect);
    bool laidOut() const { return m_bLaidOut; }
    void setVisible(bool on) { m_bVisible = on; }
    bool visible() const { return m_bVisible; }

    // The plan as the controller has it now; the first row is pulled back
    // onto the last page when the plan has shrunk below it.
    CRoutePlan currentPlan();
    // The scroll button whose hit rectangle holds the point while it is
    // enabled: down first, then up.
    int32_t scrollAt(CPointF point) const;
    // The plan's point index of the row under the point, -1 for none.
    int32_t rowAt(CPointF point, size_t pointCount) const;
    void pageDown(size_t pointCount);
    void pageUp();
    CScrollButton& scrollButton(int32_t which) { return which == up ? m_Up : m_Down; }
    CListLayout& list() { return m_List; }

    // "S" for the first point, "F" for the last of two or more, else the
    // index.
    static CString badge(size_t index, size_t count);
    // "N 55.75000°  E 37.62500°" whatever the signs.
    static CString coordinates(RoutePoint point);

private:
    void drawList(CGraphContext& gc, const CRoutePlan& plan);
    void drawRow(CGraphContext& gc, const CRectF& row, size_t index, const CRoutePlan& plan);
    void setPaging(size_t pointCount);

    CListLayout m_List;
    TextId m_Empty = nullptr;
    CScrollButton m_Up{CScrollButton::up};
    CScrollButton m_Down{CScrollButton::down};
    CRectF m_DownHit, m_UpHit;
    bool m_bDownEnabled = false, m_bUpEnabled = false;
    bool m_bLaidOut = false;
    bool m_bVisible = true;
};

// "zozodi.state.route.tab.plan"
class CRoutePlanTabState : public CFrameState {
    ZOZODI_CLASS(CRoutePlanTabState)
public:
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    // "zozodi.event.route.tab.show" shows or hides the tab.
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;
    CRoutePlanTabDrawer* planDrawer() const;

private:
    int32_t m_PressedScroll = CRoutePlanTabDrawer::none;
    bool m_bPressed = false;
};

// "zozodi.drawer.route.tab.settings": one placeholder entry.
class CRouteTabSettingsDrawer : public CDrawer {
    ZOZODI_CLASS(CRouteTabSettingsDrawer)
public:
    CRouteTabSettingsDrawer();
    ~CRouteTabSettingsDrawer() override;
    void draw(const CRectF& rect, CGraphContext& gc) override;
    void layout(const CRectF& rect);
    CSpinSelector& selector() { return m_Selector; }

private:
    bool m_bLaidOut = false;
    CSpinSelector m_Selector;
    TextId m_Empty = nullptr;
};

// "zozodi.state.route.tab.settings": takes nothing.
class CRouteTabSettingsState : public CFrameState {
    ZOZODI_CLASS(CRouteTabSettingsState)
public:
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
    bool onMouse(int32_t, CPointF) override { return false; }
};

// The tab buttons: plan, coordinate source, settings.
class CRouteTabStrip {
public:
    enum Tab : int32_t { plan = 0, source = 1, settings = 2, count = 3 };
    CRouteTabStrip();
    ~CRouteTabStrip();
    void layout(const CRectF& tab);
    bool laidOut() const { return m_bLaidOut; }
    const CRectF& rect() const { return m_Rect; }
    // The tab button under the point, -1 for none.
    int32_t tabAt(CPointF point) const;
    void press(int32_t tab);
    int32_t pressed() const { return m_Pressed; }
    // Marks the page shown; a change asks for the strip's repaint.
    void setActive(int32_t tab);
    int32_t active() const { return m_Active; }
    CButton& button(int32_t tab) { return m_Buttons[size_t(tab)]; }
    void draw(CGraphContext& gc);

private:
    std::array<TextId, count> m_Texts{};
    std::vector<CButton> m_Buttons;
    CRectF m_Rect;
    bool m_bLaidOut = false;
    int32_t m_Pressed = -1;
    int32_t m_Active = plan;
};

// "zozodi.fsm.route.tab": the plan page first. It keeps the strip and takes
// the taps on it.
class CRouteTabFSM : public CFrameFSM {
    ZOZODI_CLASS(CRouteTabFSM)
public:
    CRouteTabFSM();
    void getInitialState(CRefPtr<CFSMState>& state) override;
    // Remembers the last "zozodi.event.route.tab.show" on every page, and
    // keeps the frame hidden while the tab is not asked for.
    void handle(CRefPtr<CEvent>& event) override;
    // Whether the route screen asks for the tab; so it does at first, as
    // the plan page is visible at first.
    bool tabShown() const { return m_bTabShown; }
    void stateChanged(CFSMState* state) override;
    bool onMouse(int32_t kind, CPointF point) override;
    CFrameState* planPage() const { return static_cast<CFrameState*>(m_Plan.get()); }
    CFrameState* sourcePage() const { return static_cast<CFrameState*>(m_Source.get()); }
    CFrameState* settingsPage() const { return static_cast<CFrameState*>(m_Settings.get()); }
    CRouteTabStrip& strip() { return m_Strip; }

private:
    CRefPtr<CFSMState> m_Plan, m_Source, m_Settings;
    CRouteTabStrip m_Strip;
    bool m_bTabShown = true;
};

// The tab frame over `rect` with its machine started.
CRefPtr<CFrame> createRouteTab(const CRectF& rect);

}  // namespace zozodi
