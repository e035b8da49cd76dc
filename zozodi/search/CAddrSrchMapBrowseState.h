#pragma once
// "zozodi.addrsrch_map.browse": the address search's result on the map. It
// shows one place on the shared moving map with the haze off and in 2D: a
// found object (centred on its box at a scale that shows it), a house of a
// street or a typed coordinate (both at 1:7500). It highlights the object's
// paths, marks the place with a pulsing marker, shows the map scaler and the
// routing context menu over the map and hands the marked point to the menu
// with an on-map cursor event, so that a route can be made to it.
//
// While the page is current it holds the map view: the anchor (saved and
// set to the middle), the haze, its node in the map drawer's notification
// chain and the renderer's highlights. Leaving and suspending give each back
// exactly once, whatever the order of enter, leave, suspend and resume.
//
// Everything runs on "MainThread". The map drawer's notices that come from
// "Renderer" (a frame rendered, a zoom ended) are handed to "MainThread";
// one that arrives after the page has let go of the view is dropped.
#include <cstdint>
#include <memory>

#include "navcore/store2/obj_id.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/search/ResultMapView.h"

namespace zozodi {

class CAddrSrchMapDrawer;

class CAddrSrchMapBrowseState : public CFrameState {
    ZOZODI_CLASS(CAddrSrchMapBrowseState)
public:
    static constexpr float kCloseScale = 7500.0f;
    static constexpr float kMinObjectScale = 10000.0f;
    static constexpr float kFitMargin = 1.5f;
    // Half the side of the square a tap may wander in, millimetres.
    static constexpr float kTapSlop = 1.5f;

    CAddrSrchMapBrowseState();
    ~CAddrSrchMapBrowseState() override;

    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;
    bool redrawOnEnter() override { return true; }

    // The map drawer's notices (CNavcoreDrawer::Code), on "MainThread".
    void onMapViewEvent(int32_t code);
    // Hands the marker's inner half to the routing context menu.
    void postCursorEvent();

    // Metres from the vehicle; 0 while no position is known.
    double distanceToPoint(double latRadians, double lonRadians) const;
    double distanceToBox(const navcore::Map_rect& box) const;

    float scale() const { return m_Scale; }
    navcore::obj_id objectId() const { return m_Object; }
    navcore::obj_id itemId() const { return m_Item; }
    bool waiting() const { return m_bWaiting; }
    // Whether the page holds the map view (its node is in the chain).
    bool holdsView() const { return m_bHolding; }
    CAddrSrchMapDrawer* drawer() const;

private:
    struct Link;
    bool findView();
    void takeView();
    void releaseView(bool clearHighlights);
    void placeOnResult(bool highlight);
    void showMapPanels(bool show, bool repaint);
    void startWaiting();
    void setTargetTexts(const CString& name, const CString& detail);
    void pressBar(CAddrSrchMapDrawer& drawer, CPointF point);

    ResultMapSources m_Sources;
    std::shared_ptr<Link> m_Link;
    std::shared_ptr<IResultMapView> m_View;
    MapViewNotification m_Notification;
    bool m_bHolding = false;
    int32_t m_Pressed = -1;
    float m_Scale = 0;
    CPointF m_SavedAnchor{0.5f, 0.5f};
    navcore::obj_id m_Object = navcore::invalid_obj_id;
    navcore::obj_id m_Item = navcore::invalid_obj_id;
    bool m_bWaiting = false;
    CPointF m_PressPoint;
    bool m_bMoved = false;
};

}  // namespace zozodi
