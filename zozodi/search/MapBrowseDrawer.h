#pragma once
// The drawer of a page that shows one place on the shared moving map: the
// address search's result and the bookmark and track pages on the map. It
// lays out the top strip, the information strip with a button at its right
// end, the map area and the button bar; it keeps the pulsing marker (its
// place on the earth and its square on the screen), the busy panel that
// spins until the first map frame is rendered, and the cached picture of
// the information strip. What the strip and its button show, the bar's
// items and what the marker looks like are the page's own.
//
// Every operation runs on "MainThread" but the timer's tick, which runs on
// the drawer's "TimerSync" thread and only turns the busy indicator or
// advances the pulse, asking for a repaint of that part alone; what the
// tick touches is guarded by the drawer's lock. The page's state starts and
// suspends the timer; the drawer stops it when it goes and waits for the
// tick in progress.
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

class MapBrowseDrawer : public CDrawer {
public:
    // The regions every such page has; the pages number the others.
    enum CommonRegion : int32_t { none = -1, marker = 0, topStrip = 1, buttonBar = 2 };
    enum CommonBarItem : int32_t { back = 0, toMap = 1 };
    static constexpr int kIdlePeriodMs = 200;
    static constexpr int kBusyPeriodMs = 100;
    static constexpr float kMarkerSide = 10.0f;  // millimetres

    MapBrowseDrawer();
    ~MapBrowseDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    // The areas for the frame rectangle; the first draw does it once.
    void layout(const CRectF& rect);
    bool isLaidOut() const { return m_bLaidOut; }
    CRectF topRect() const { return m_TopRect; }
    CRectF barRect() const { return m_BarRect; }
    CRectF infoRect() const { return m_InfoRect; }
    CRectF mapRect() const { return m_MapRect; }
    // The button at the strip's right end; its x follows the strip's text.
    CRectF stripButtonRect() const { return m_ButtonRect; }

    // The region of the page under the point; MapBrowseDrawer::none for
    // the map.
    virtual int32_t hitRegion(CPointF point) const = 0;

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
    IMapViewProjection* projection() const { return m_pProjection; }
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

    void setDistance(double metres);
    double distance() const { return m_Distance; }
    bool hasInfoLayer() const { return bool(m_InfoLayer); }
    CItemList& bar() { return m_Bar; }
    // Brings the bar's items up to date; called at each paint and each press
    // on the bar, as what they depend on may change while the page stays.
    virtual void updateBar() {}

protected:
    // Drops the information strip's picture, which the next paint makes again.
    void dropInfoLayer() { m_InfoLayer.reset(); }
    // The pictures over the map while the marker is shown and nothing is
    // busy: the route's flags and the pulsing corners.
    virtual void drawMarker(CGraphContext& gc, const CRectF& clip);
    // Whether the strip is painted at all (the search's needs a first line).
    virtual bool stripShown() const { return true; }
    // Paints the strip into its picture (0, 0, W, H).
    virtual void drawInfoPanel(CGraphContext& gc, float width, float height) = 0;
    virtual bool stripButtonShown() const = 0;
    virtual void drawStripButton(CGraphContext& gc) = 0;
    // The distance text at the strip's right end; returns the room it takes
    // (its width and the margin), 0 without a distance.
    float drawDistance(CGraphContext& gc, float width, float baseline, float margin, bool truncateMetres);
    // The rounded button of the strip with its caption fitted inside; the
    // caption's baseline at y + h * captionAt, or, with captionAt < 0, so
    // that the caption stands centred with a tenth of its size above.
    void drawButton(CGraphContext& gc, bool pressed, TextId caption, float captionAt);
    void setStripButtonX(float x) { m_ButtonRect.x = x; }
    static bool holds(const CRectF& r, CPointF p);

    CItemList m_Bar;

private:
    CRectF squareAround(CPointF centre) const;

    bool m_bLaidOut = false;
    CRectF m_TopRect, m_BarRect, m_ButtonRect, m_InfoRect, m_MapRect, m_FrameRect;
    CBackgroundPanel m_Top;
    IMapViewProjection* m_pProjection = nullptr;
    GeoDegrees m_MarkerPosition;
    // The same place in map units, so that re-placing the marker does not
    // drift by a unit through the degrees.
    navcore::Map_point m_MarkerMapPoint;
    double m_Distance = 0;
    TextId m_Metres = nullptr;
    TextId m_Kilometres = nullptr;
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
