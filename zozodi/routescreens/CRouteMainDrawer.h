#pragma once
// "zozodi.drawer.route.main": what the route screen draws over its map: the
// caption bar, the button bar (Back, To map, remove, route to), the route
// point cursor that pulses at the chosen place, the flags of the route
// plan and a busy panel while the map renders. A timer thread of its own
// turns the busy indicator (every 100 ms) or pulses the cursor (200 ms).
#include <cstdint>
#include <mutex>

#include "zozodi/base/CTimerSync.h"
#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CBusyPanel.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/route/RoutePoint.h"
#include "navcore/geo_math.h"

namespace zozodi {

class IMapViewProjection;

class CRouteMainDrawer : public CDrawer {
    ZOZODI_CLASS(CRouteMainDrawer)
public:
    enum Zone : int32_t { cursorZone = 0, panelZone = 1, titleZone = 2, barZone = 3, stripZone = 4 };
    enum BarItem : int32_t { barBack = 0, barToMap = 1, barRemove = 2, barRouteTo = 3 };
    static constexpr int kBusyPeriodMs = 100;
    static constexpr int kIdlePeriodMs = 200;

    CRouteMainDrawer();
    ~CRouteMainDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void layout(const CRectF& rect);
    bool laidOut() const { return m_bLaidOut; }

    // One tick of the timer (its thread, or a test).
    void onTimer();
    void startTimer();
    void suspendTimer();
    int timerPeriod() const;

    void showBusy(bool on);
    bool busyShown() const;
    int32_t busyDots() const;
    CRectF busyRect() const { return m_BusyRect; }

    // The map conversions the cursor takes; without one the cursor keeps
    // its point.
    void setProjection(IMapViewProjection* projection) { m_Projection = projection; }
    void placeCursorAt(CPointF screen, bool withGeo);
    void placeCursorAtMap(navcore::Map_point map);
    void showCursor(bool on);
    bool cursorShown() const;
    RoutePoint cursorPoint() const { return m_CursorPoint; }
    CRectF cursorRect() const;

    void setMode(int32_t mode) { m_Mode = mode; }
    int32_t mode() const { return m_Mode; }
    // The map's part of the screen: up to the route tab in plan mode.
    CRectF mapArea() const;
    // Zones 0 (cursor), 2 (caption bar) and 3 (button bar), in that order;
    // the right panel and its strip belong to the tab's frame. -1: the map.
    int32_t zoneAt(CPointF point) const;
    CRectF zoneRect(int32_t zone) const;
    CItemList& bar() { return m_Bar; }
    float blinkLevel() const;

private:
    class Timer;

    // Centres the cursor on a point of the screen.
    void centreCursorOn(CPointF at);

    bool m_bLaidOut = false;
    CRectF m_Rect;
    CRectF m_Zones[5];
    CRectF m_MapArea;
    CBackgroundPanel m_TitlePanel;
    CItemList m_Bar;
    int32_t m_Mode = 0;
    RoutePoint m_CursorPoint;
    // Shared with the timer thread, which pulses the cursor where it is
    // while the screen's thread moves, shows and hides it.
    mutable std::mutex m_AnimationLock;
    CRectF m_Cursor{0, 0, 10.0f, 10.0f};
    bool m_bCursorShown = false;
    CBusyPanel m_Busy;
    CRectF m_BusyRect;
    float m_BlinkLevel = 0;
    float m_Margin = 0;
    CRefPtr<Timer> m_Timer;
    IMapViewProjection* m_Projection = nullptr;
};

}  // namespace zozodi
