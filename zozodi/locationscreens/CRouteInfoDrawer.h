#pragma once
// "zozodi.drawer.route_info": the trip computer page. A title strip, the
// panels (compass with the heading, coordinates, speed with its bar, trip
// distance and time, current street, and while a route is planned the
// remaining route and the next two manoeuvres) and a button bar.
//
// The screen's state copies values in from the threads that produce them
// and asks for redraws of single parts; a paint of exactly one part's inner
// rectangle clears and repaints only that part's values.
//
// Threads: fix, route totals, trip record, street text, the manoeuvre
// records and the layout are written and read under the drawer's lock; a
// paint copies them under it before drawing, so that a value swapped by
// another thread (a street text in particular) is never read while it goes.
// The widgets, the bar and the route mode belong to the painting thread.
#include <atomic>
#include <functional>
#include <mutex>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/location/CLocationFix.h"
#include "zozodi/location/TripStatRecord.h"
#include "zozodi/mapscreen/CDistanceWidget.h"
#include "zozodi/mapscreen/CWideDistanceWidget.h"
#include "zozodi/route/CRouterMain.h"

namespace zozodi {

class CRouteInfoDrawer : public CDrawer, public ColorSettingsListener {
    ZOZODI_CLASS(CRouteInfoDrawer)
public:
    // The parts a point or a redraw can name, in the order of the hit test.
    enum Area : int {
        kTripValues = 0,
        kRouteValues,
        kCompassDial,
        kHeadingBox,
        kCoordinateValues,
        kSpeedValues,
        kStreetValue,
        kManoeuvres,
        kManoeuvresCopy,
        kTitle,
        kButtonBar,
        kAreaCount
    };
    // The bar's items.
    enum Item : int { itemBack = 0, itemToMap = 1, itemReset = 2, itemTracks = 3 };

    struct Layout {
        CRectF title, bar;
        CRectF compass, headingArea, headingBox, dial;
        CRectF coordinates, speed, trip, street, route;
        CRectF widget1, widget2, manoeuvres;
        CRectF coordinatesInner, speedInner, tripInner, streetInner, routeInner;
        float margin = 0;
        float titleLine = 0;
        bool routeMode = false;
        // The hit rectangles, in the order of Area.
        CRectF area(int index) const;
    };
    // For the frame rectangle and the application's screen height, with or
    // without the route column.
    static Layout computeLayout(const CRectF& frame, float screenHeight, bool routeMode);

    CRouteInfoDrawer();
    ~CRouteInfoDrawer() override;
    CRouteInfoDrawer(const CRouteInfoDrawer&) = delete;
    CRouteInfoDrawer& operator=(const CRouteInfoDrawer&) = delete;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void colorsChanged() override;

    // The first area containing the point (left and right edges as
    // CItemList cells, top edge out), -1 for none or before the first paint.
    int hitTest(CPointF point) const;
    // The area's rectangle in the last layout; empty before the first paint.
    CRectF areaRect(int area) const;
    Layout layout() const;

    // From any thread.
    void setFix(const CLocationFix& fix);
    void setRouteTotals(const RouteTotals& totals);
    void setTrip(const TripStatRecord& trip);
    void setStreetText(const CString& text);
    void setManoeuvresVisible(bool visible);
    // Kept while fewer than two are held.
    void appendManoeuvre(const RouteRecord& record);
    void clearManoeuvres();

    // Copies, for any thread.
    CLocationFix fix() const;
    RouteTotals routeTotals() const;
    TripStatRecord trip() const;
    CString streetText() const;
    int manoeuvreCount() const;
    bool manoeuvresVisible() const;

    // Painting thread: a change is laid out at the next paint.
    bool routeMode() const { return m_RouteMode; }
    void setRouteMode(bool on);
    bool needsLayout() const { return !m_LaidOut || m_Relayout; }

    CItemList& buttons() { return m_Buttons; }
    CDistanceWidget& nextManoeuvre() { return m_Widget1; }
    CWideDistanceWidget& previousManoeuvre() { return m_Widget2; }

    // Whether positions are coming in (the program's location manager
    // unless a test says otherwise).
    void setLocationRunning(std::function<bool()> running);

private:
    struct Values {
        CLocationFix fix;
        RouteTotals totals;
        TripStatRecord trip;
        CString street;
        bool manoeuvresVisible = false;
        int count = 0;
        RouteRecord records[2];
    };
    void layOut(const CRectF& frame);
    void applyWidgetColors();
    void drawTitle(CGraphContext& gc, const CRectF& panel, float width, TextId text, float size);
    void drawPanel(CGraphContext& gc, const CRectF& panel, const CRectF& inner, TextId title, const CRectF& clip,
                   float size);
    void drawCompass(CGraphContext& gc, const CRectF& clip, const Values& v, bool running, float size, float valueSize);
    void drawCoordinates(CGraphContext& gc, const CRectF& clip, const Values& v, bool running, float size,
                         float valueSize);
    void drawTrip(CGraphContext& gc, const CRectF& clip, const Values& v, float size, float valueSize);
    void drawRoute(CGraphContext& gc, const CRectF& clip, const Values& v, bool running, float size, float valueSize);
    void drawStreet(CGraphContext& gc, const CRectF& clip, const Values& v, float size, float valueSize);
    void drawSpeed(CGraphContext& gc, const CRectF& clip, const Values& v, bool running, float size);
    void drawManoeuvres(CGraphContext& gc, const CRectF& clip, const Values& v, bool running);

    mutable std::mutex m_Lock;
    // Under m_Lock.
    Values m_Values;
    Layout m_Layout;
    bool m_HasLayout = false;

    // Painting thread.
    CRectF m_Frame;
    bool m_LaidOut = false;
    bool m_RouteMode = false;
    bool m_Relayout = false;
    std::atomic<bool> m_ColorsChanged{true};
    CBackgroundPanel m_TitlePanel;
    CItemList m_Buttons;
    CDistanceWidget m_Widget1;
    CWideDistanceWidget m_Widget2;
    std::function<bool()> m_Running;

    TextId m_Sectors[8] = {};
    TextId m_Degree = nullptr;
    TextId m_SpeedTitle = nullptr;
    TextId m_CoordinatesTitle = nullptr;
    TextId m_RemainTitle = nullptr;
    TextId m_ElapsedTitle = nullptr;
    TextId m_Metre = nullptr;
    TextId m_Km = nullptr;
    TextId m_LocationTitle = nullptr;
    TextId m_CompassTitle = nullptr;
    TextId m_Minutes = nullptr;
    TextId m_Hours = nullptr;
    TextId m_Days = nullptr;
};

}  // namespace zozodi
