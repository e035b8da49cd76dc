#pragma once
// The route screen's menus: the route menu ("zozodi.frame.state.route.
// general": remove the route, show it on the map or as a plan, add a point)
// and the add-point menu ("zozodi.frame.state.route.addpoint": a point from
// the search, the map or typed coordinates). While its root is active the
// route menu is the route screen's point target for the address search
// ("Use"), and the menus keep the map screen from following the position.
#include <cstdint>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/search/IPointTarget.h"

namespace zozodi {

class CRouteMenuDrawer;

// Press and release on a menu's buttons and bar; the subclasses act.
class CRouteMenuState : public CFrameState {
public:
    bool onMouse(int32_t kind, CPointF point) override;
    bool redrawOnEnter() override { return true; }

protected:
    CRouteMenuDrawer* menuDrawer() const;
    // A release on the zone that was pressed; `barItem` is the bar's item
    // under the point for the bar zone.
    virtual void act(CRouteMenuDrawer& drawer, int32_t zone, int32_t barItem) = 0;

private:
    int32_t m_PressZone = -1;
};

// "zozodi.frame.state.route.general"
class CRouteGeneralState : public CRouteMenuState, public IPointTarget {
    ZOZODI_CLASS(CRouteGeneralState)
public:
    ~CRouteGeneralState() override;
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;

    // "T_ID_USE": the point joins the route and the search is left.
    CString getTitle() override { return CString("T_ID_USE"); }
    void usePoint(RoutePoint point) override;

protected:
    void act(CRouteMenuDrawer& drawer, int32_t zone, int32_t barItem) override;
};

// "zozodi.frame.state.route.addpoint"
class CRouteAddPointState : public CRouteMenuState {
    ZOZODI_CLASS(CRouteAddPointState)
public:
    void enter(CRefPtr<CEvent>& event) override { onReenter(event); }
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>& event) override;
    bool titleShown() const { return m_bShown; }

protected:
    void act(CRouteMenuDrawer& drawer, int32_t zone, int32_t barItem) override;

private:
    // The title is pushed and the dispatch paused once per showing.
    bool m_bShown = false;
};

// Slot 1 of the point targets: the route screen's while its root is
// active; cleared when it goes.
void publish_route_point_target(IPointTarget* target);
void clear_route_point_target();

}  // namespace zozodi
