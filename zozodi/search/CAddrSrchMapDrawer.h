#pragma once
// "zozodi.addrsrch_map.drawer": the panels of the result-on-the-map page
// over the moving map: the top strip, the information strip (distance, two
// lines, the Houses button), the button bar (Back, To map, Tips off, Add
// bookmark), the pulsing marker with the route's flags, and the busy panel
// that spins until the first map frame is rendered. It keeps the marker's
// place on the earth and its square on the screen and tells which region a
// point lies in.
//
// Every operation runs on "MainThread" but the timer's tick, which runs on
// the drawer's "TimerSync" thread and only turns the busy indicator or
// advances the pulse, asking for a repaint of that part alone; what the
// tick touches is guarded by the drawer's lock. The state of the page
// starts and suspends the timer; the drawer stops it when it goes and
// waits for the tick in progress.
#include <cstdint>
#include <mutex>

#include "navcore/geo_math.h"
#include "zozodi/base/CFunctionTimer.h"
#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CBusyPanel.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/graphics/CGraphLayer.h"
#include "zozodi/host/CMapDataset.h"

namespace zozodi {

class IMapViewProjection;

class CAddrSrchMapDrawer : public CDrawer {
    ZOZODI_CLASS(CAddrSrchMapDrawer)
public:
    enum Region : int32_t { none = -1, marker = 0, topStrip = 1, buttonBar = 2, housesButton = 3, infoStrip = 4, mapArea = 5 };
    enum BarItem : int32_t { back = 0, toMap = 1, tips = 2, addBookmark = 3 };
    static constexpr int kIdlePeriodMs = 200;
    static constexpr int kBusyPeriodMs = 100;
    static constexpr float kMarkerSide = 10.0f;  // millimetres

    CAddrSrchMapDrawer();
    ~CAddrSrchMapDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    // The regions for the frame rectangle; the first draw does it once.
    void layout(const CRectF& rect);
    bool isLaidOut() const { return m_bLaidOut; }
    CRectF region(Region region) const;

    // One tick of the timer, as its thread runs it.
    void onTimer();
    void startTimer() { m_Timer->start(); }
    void suspendTimer() { m_Timer->suspend(true); }
    // Returns once no tick runs any more.
    void stopTimer() { m_Timer->stopAndWait(); }
    CFunctionTimer& timer() { return *m_Timer; }

    // Switching on from off restarts the indicator; the timer ticks faster
    // while the panel is shown.
    void setBusy(bool on);
    bool busy() const;
    CBusyIndicator busyIndicator() const;

    // Where the map view converts between map units and the screen; none
    // places no marker.
    void setProjection(IMapViewProjection* projection) { m_pProjection = projection; }
    // The marker at a map point: its place on the earth and its square on
    // the screen; no repaint.
    void setMarkerFromMapPoint(navcore::Map_point point);
    // Repaints the old and the new square; with `updatePosition` the place
    // under the point becomes the marker's.
    void moveMarkerTo(CPointF point, bool updatePosition);
    // On: the square goes to where the marker's place is now on the screen.
    void showMarker(bool on);
    bool markerShown() const;
    CRectF markerRect() const;
    GeoDegrees markerPosition() const { return m_MarkerPosition; }
    float pulseLevel() const;

    // Drops the information strip's picture, which the next paint makes again.
    void setFirstLine(const CString& text);
    const CString& firstLine() const { return m_FirstLine; }
    void setSecondLine(const CString& text);
    const CString& secondLine() const { return m_SecondLine; }
    void setDistance(double metres);
    double distance() const { return m_Distance; }
    void setHousesAvailable(bool on) { m_bHouses = on; }
    bool housesAvailable() const { return m_bHouses; }
    void setHousesPressed(bool on);
    bool hasInfoLayer() const { return bool(m_InfoLayer); }

    // The first of marker, top strip, bar, Houses button, information strip
    // holding the point (the Houses button only while houses are
    // available); none elsewhere.
    int32_t hitRegion(CPointF point) const;
    CItemList& bar() { return m_Bar; }
    // Add bookmark shows only while bookmarks can be kept and the
    // application's switch allows it.
    bool addBookmarkEnabled() const;
    // The third cell offers the point action of the screen beneath the
    // search (entry [1] of route_to_link) under its caption; without one it
    // is the disabled Tips. Read at each paint and each press, as that
    // screen may come and go while the page stays.
    void refreshUseCell();

private:
    void drawInfoPanel(CGraphContext& gc, float width, float height);
    void drawHousesButton(CGraphContext& gc);
    CRectF squareAround(CPointF centre) const;

    bool m_bLaidOut = false;
    CRectF m_TopRect, m_BarRect, m_HousesRect, m_InfoRect, m_MapRect, m_FrameRect;
    CBackgroundPanel m_Top;
    CItemList m_Bar;
    IMapViewProjection* m_pProjection = nullptr;
    GeoDegrees m_MarkerPosition;
    // The same place in map units, so that re-placing the marker does not
    // drift by a unit through the degrees.
    navcore::Map_point m_MarkerMapPoint;
    CString m_FirstLine;
    CString m_SecondLine;
    double m_Distance = 0;
    bool m_bHouses = false;
    bool m_bHousesPressed = false;
    TextId m_Metres = nullptr;
    TextId m_Kilometres = nullptr;
    TextId m_Houses = nullptr;
    CRefPtr<CGraphLayer> m_InfoLayer;

    mutable std::mutex m_Lock;  // what the tick reads and writes
    CRectF m_MarkerRect;
    bool m_bMarkerShown = false;
    float m_Pulse = 0;
    CBusyPanel m_Busy;
    CRectF m_BusyRect;

    CRefPtr<CFunctionTimer> m_Timer;
};

}  // namespace zozodi
