#pragma once
// "zozodi.drawer.navmode2d": what the navigation view paints over the map.
// The vehicle marker at the view's anchor (or where the last quick position
// update put it), the route point flags, the next two manoeuvres, speed,
// remaining route, trip, a compass, a banner at the top and a text line at
// the bottom, both fed by route guidance.
//
// Threads: painting, the pointer and the setters of the widgets run on the
// main thread. The marker (place, heading, whether it sits at the anchor)
// and the anchor are written by the GPS thread too; they are written and
// read as one value under a small lock, so a paint never mixes two updates.
// The manoeuvre list, its count and the two label texts come from guidance's
// notifications and are kept under GuidanceDisplay's lock; a paint takes a
// copy of them. The map drawer is a
// counted reference set on the main thread and read under its own lock.
#include <functional>
#include <mutex>

#include "zozodi/base/CRefPtr.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/mapscreen/CCompassWidget.h"
#include "zozodi/mapscreen/CDistanceWidget.h"
#include "zozodi/mapscreen/CInfoLabel.h"
#include "zozodi/mapscreen/CRouteRemainWidget.h"
#include "zozodi/mapscreen/CSpeedWidget.h"
#include "zozodi/mapscreen/CTripWidget.h"
#include "zozodi/mapscreen/CWideDistanceWidget.h"
#include "zozodi/mapscreen/GuidanceDisplay.h"
#include "zozodi/mapscreen/NavModeLayout.h"
#include "zozodi/mapscreen/WidgetValueSource.h"
#include "zozodi/route/CRouterMain.h"

namespace zozodi {

class CNavcoreDrawer;

class CNavMode2DDrawer : public CDrawer, public GuidanceDisplay {
    ZOZODI_CLASS(CNavMode2DDrawer)
public:
    // Pressed items; also the hit test's targets.
    enum Target { kTargetMarker = 0, kTargetMap = 1, kTargetCompass = 2 };

    CNavMode2DDrawer();
    explicit CNavMode2DDrawer(IWidgetValueSource& values);
    ~CNavMode2DDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;

    // The map drawer whose view the marker and the flags are drawn over.
    void setMapDrawer(const CRefPtr<CNavcoreDrawer>& drawer);
    CRefPtr<CNavcoreDrawer> mapDrawer();

    // The item rectangles of the last layout (NavModeLayout::Item).
    CRectF itemRect(int item);
    float bannerRightLimit();

    // The marker as one value.
    struct Marker {
        CRectF rect;
        float heading = 0;  // radians, as drawn
        bool atAnchor = true;
    };
    Marker marker();
    // Moves the marker off the anchor, centred on `centre`; answers the old
    // and the new rectangle's union.
    CRectF moveMarker(CPointF centre, float heading);
    // Puts the marker back at the anchor.
    void snapMarkerToAnchor(float heading);
    // Fractions of the frame's width and height.
    void setAnchor(CPointF anchor);
    CPointF anchor();

    // An emerging panel over `rect` (hidden clear) hides the banner and the
    // compass where they meet it.
    void setPanel(bool hidden, const CRectF& rect);
    bool panelHidden() const { return m_bPanelHidden; }
    // Whether the panel rectangle covers the item.
    bool coveredByPanel(const CRectF& item) const;

    // 0 marker, 2 compass (only with a running provider and not under the
    // panel), else 1.
    int hitTest(CPointF point);
    // Shows the press of a target; the map shows none.
    void showPressed(int target);
    // Back to no item pressed; true when the compass was the pressed item.
    bool releasePressed();
    int pressedItem() const { return m_PressedItem; }

    // Where the drawing reads the world; tests put their own.
    std::function<bool()> providerRunning;  // the location manager runs
    std::function<bool()> hasFix;           // the engine host saw a valid fix
    // The latest fix came within kCurrentFixMs: the speed it carries is the
    // vehicle's now. A drive that ended (the replay over, the receiver
    // silent) shows no speed rather than its last one.
    std::function<bool()> fixCurrent;
    static constexpr int64_t kCurrentFixMs = 5000;
    std::function<size_t()> routePointCount;
    std::function<bool()> transferRunning;  // the traffic service transfers
    std::function<bool()> view3D;           // the map view is 3D

    CDistanceWidget& nextManeuverWidget() { return m_NextManeuver; }
    CWideDistanceWidget& secondManeuverWidget() { return m_SecondManeuver; }
    CSpeedWidget& speedWidget() { return m_Speed; }
    CTripWidget& tripWidget() { return m_Trip; }
    CRouteRemainWidget& routeRemainWidget() { return m_RouteRemain; }
    CCompassWidget& compassWidget() { return m_Compass; }
    IWidgetValueSource& values() { return *m_pValues; }

    // The item's rectangle grown by the whole part of (thick line + 0.5).
    CRectF grownItem(int item);

private:
    void layout(const CRectF& rect, float unit);
    // Tells the map drawer where the view's widgets cover the map, when the
    // layout changed or another view told it last.
    void reportKeepOut(CNavcoreDrawer& map);
    bool m_bKeepOutStale = true;
    void drawMarker(CGraphContext& gc, const CRectF& frame);
    void drawManeuvers(CGraphContext& gc);
    void drawLabels(CGraphContext& gc, float unit);

    IWidgetValueSource* m_pValues;
    std::mutex m_LayoutLock;  // the layout; read by the state's handlers
    NavModeLayout m_Layout;
    int m_PressedItem = kTargetMap;

    std::mutex m_MarkerLock;  // the marker and the anchor
    Marker m_Marker;
    CPointF m_Anchor{0.5f, 0.75f};

    std::mutex m_MapLock;
    CRefPtr<CNavcoreDrawer> m_MapDrawer;

    CDistanceWidget m_NextManeuver;
    CWideDistanceWidget m_SecondManeuver;
    // Painted with guidance's texts of the moment.
    CInfoLabel m_BottomLabel;
    CInfoLabel m_TopLabel;
    bool m_bDrawRouteFlags = true;
    CRouteRemainWidget m_RouteRemain;
    CSpeedWidget m_Speed;
    CCompassWidget m_Compass;
    CTripWidget m_Trip;
    bool m_bPanelHidden = true;
    CRectF m_PanelRect;
};

}  // namespace zozodi
