#pragma once
// The state of a page that shows one place on the shared moving map (the
// address search's result, a bookmark, a track): with the haze off and in
// 2D, the marker on the place, the busy panel until the first frame is
// rendered, then the map scaler (and, where the page routes, the routing
// context menu) over the map. Taps move the marker, drags move the map,
// To map leaves for the map screen; what the page shows and what its other
// buttons do are the page's own.
//
// While the page is current it holds the map view: the anchor (saved and
// set to the middle), the haze and its node in the map drawer's
// notification chain. Leaving gives each back exactly once.
//
// Everything runs on "MainThread". The map drawer's notices that come from
// "Renderer" (a frame rendered, a zoom ended) are handed to "MainThread";
// one that arrives after the page has let go of the view is dropped.
#include <cstdint>
#include <memory>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/search/MapBrowseDrawer.h"
#include "zozodi/search/ResultMapView.h"

namespace zozodi {

class MapBrowseState : public CFrameState {
public:
    static constexpr float kCloseScale = 7500.0f;
    // Half the side of the square a tap may wander in, millimetres.
    static constexpr float kTapSlop = 1.5f;

    MapBrowseState();
    ~MapBrowseState() override;

    void leave(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;
    bool redrawOnEnter() override { return true; }

    // The map drawer's notices (CNavcoreDrawer::Code), on "MainThread".
    void onMapViewEvent(int32_t code);
    // Hands the marker's inner half to the routing context menu.
    void postCursorEvent();

    // Metres from the vehicle; 0 while no position is known.
    double distanceToPoint(double latRadians, double lonRadians) const;

    float scale() const { return m_Scale; }
    bool waiting() const { return m_bWaiting; }
    // Whether the page holds the map view (its node is in the chain).
    bool holdsView() const { return m_bHolding; }
    // The page's drawer; null while it has none.
    virtual MapBrowseDrawer* browseDrawer() const = 0;

protected:
    // Whether the routing context menu shows over the map with the scaler
    // and the marker is handed to it.
    virtual bool routes() const { return true; }
    // Whether leaving empties the renderer's highlights.
    virtual bool highlights() const { return false; }
    // The pointer went up (before the release is acted on).
    virtual void onRelease() {}
    // A press on a region of the page's own (not the marker, the top strip,
    // the bar or the map).
    virtual void onPressRegion(int32_t /*region*/) {}
    virtual void onReleaseRegion(int32_t /*region*/, CPointF /*point*/) {}
    // A bar item other than Back and To map.
    virtual void onBarItem(int32_t /*item*/) {}
    // Back: "zozodi.event.settings.back" unless the page has its own way.
    virtual void onBack();
    // A tap on the map: the marker goes there (and to the menu).
    virtual void onMapTap(CPointF point);

    // Finds the map view (and the drawer); false without either.
    bool findView();
    // Takes the view: haze off, 2D, the anchor in the middle, the node in
    // the chain, the drawer projecting through it.
    void takeView();
    void releaseView(bool clearHighlights);
    void showMapPanels(bool show, bool repaint);
    // Busy panel on, waiting for the first frame, a render asked for.
    void startWaiting();
    // A render when the map is open and neither zooming nor dragging.
    void requestRender();
    // Centres the view on a map point at a scale, the marker on the point.
    void centreOn(navcore::Map_point point, float scale, bool placeMarker);

    ResultMapSources m_Sources;
    std::shared_ptr<IResultMapView> m_View;
    float m_Scale = 0;
    bool m_bWaiting = false;

private:
    struct Link;
    void pressBar(MapBrowseDrawer& drawer, CPointF point);

    std::shared_ptr<Link> m_Link;
    MapViewNotification m_Notification;
    bool m_bHolding = false;
    // The drawer that projects through the held view.
    MapBrowseDrawer* m_pProjected = nullptr;
    int32_t m_Pressed = -1;
    CPointF m_SavedAnchor{0.5f, 0.5f};
    CPointF m_PressPoint;
    bool m_bMoved = false;
};

}  // namespace zozodi
