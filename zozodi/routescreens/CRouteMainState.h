#pragma once
// "zozodi.state.route.main": the route screen's map. While it is current it
// takes the map over (2D, unturned, anchored in the middle, no haze), keeps
// a cursor that a tap places and shows the plan's flags; "T_ID_ROUTE_TO"
// adds the cursor's point to the route in pick mode. Its mode comes with
// "zozodi.event.route.showonmap": 0 the map with the cursor, 1 the route
// plan beside the route tab, 2 picking a point for the add-point menu.
//
// The map drawer tells the state about zooms, drags and finished images
// through a node of its chain. Starts come from the pointer handling on
// the screen's thread and are handled at once; the others mostly come from
// "Renderer" and are carried to the route screen's queue, so that the view
// and the drawers are only changed on the thread that runs the screen.
#include <cstdint>
#include <memory>
#include <mutex>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/mapscreen/MapViewProjection.h"
#include "zozodi/search/IPointTarget.h"

namespace zozodi {

class CHazeDrawer;
class CRouteMainDrawer;

class CRouteMainState : public CFrameState, public IPointTarget {
    ZOZODI_CLASS(CRouteMainState)
public:
    CRouteMainState();
    ~CRouteMainState() override;

    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;
    bool redrawOnEnter() override { return true; }

    CString getTitle() override { return CString("T_ID_USE"); }
    // The point joins the plan, the search is left and the map centres on it.
    void usePoint(RoutePoint point) override;

    // A code of the map drawer's chain, on the screen's thread; also
    // kRouteFinished when a route has been computed.
    static constexpr int32_t kRouteFinished = 100;
    void onMapViewEvent(int32_t code);

    // The conversions between the screen and the map the cursor uses; by
    // default the map view's renderer (a test hands in its own).
    void setProjection(IMapViewProjection* projection) { m_pProjection = projection; }

    bool nodeLinked() const { return m_LinkedTo != nullptr; }
    const MapViewNotification& node() const { return m_Node; }
    bool waitingForMap() const { return m_bWaitingForMap; }
    // One flag for every route map: a drag has started since the press.
    static bool dragging();

private:
    struct Link;
    struct RouteWatch;
    CRouteMainDrawer* mainDrawer() const;
    CHazeDrawer* hazeDrawer() const;
    CNavcoreDrawer* mapDrawer() const;
    // The drawer, the haze and the map under it, or false.
    bool parts(CRouteMainDrawer*& drawer, CHazeDrawer*& haze, CNavcoreDrawer*& map) const;
    void mapModeOn(bool moveCursor);
    void mapModeOff();
    void centreOn(RoutePoint point);
    void renderWhenIdle(CNavcoreDrawer& map);
    void linkNode();
    void unlinkNode();
    void pushTitle(const char* title);
    void popTitle();
    void addPoint(RoutePoint point);

    std::shared_ptr<Link> m_Link;
    // Hears routes finished while the node is linked, so that the map
    // shows the new route.
    std::unique_ptr<RouteWatch> m_RouteWatch;
    bool m_bWatching = false;
    MapViewNotification m_Node;
    CNavcoreDrawer* m_LinkedTo = nullptr;
    std::unique_ptr<CRenderViewProjection> m_Projection;
    IMapViewProjection* m_pProjection = nullptr;
    int32_t m_PressZone = -1;
    bool m_bSaved3D = false;
    bool m_bSavedView = false;
    CPointF m_SavedAnchor{0.5f, 0.5f};
    CPointF m_PressPoint;
    CRectF m_SavedDrawRect;
    bool m_bWaitingForMap = false;
    bool m_bTitlePushed = false;
};

}  // namespace zozodi
