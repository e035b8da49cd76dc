/*
 * Draws the route screen's map page: a title panel at the top, a four-button bar at the bottom,
 * route flags and a pulsing cursor over the map, and a busy indicator over the middle. A timer
 * thread drives the animations, so the cursor rectangle, its shown flag, the blink level and the
 * busy panel sit behind m_AnimationLock, shared by the timer and the drawing thread. Zones exist
 * only after layout(), which draw() runs the first time if no one did. The cursor is kept both as
 * a screen rectangle and as a latitude/longitude point, so it can be placed again through the
 * projection.
 */
#include "zozodi/routescreens/CRouteMainDrawer.h"

#include "zozodi/framework/PulsingMarker.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/mapscreen/MapViewProjection.h"
#include "zozodi/mapscreen/RouteFlags.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CRouteMainDrawer, CDrawer, "zozodi.drawer.route.main")

class CRouteMainDrawer::Timer : public CTimerSync {
public:
    explicit Timer(CRouteMainDrawer* owner) : m_Owner(owner) {}
    // The destructor clears m_Owner, so a tick arriving after that does nothing.
    void onTimer(int) override {
        if (m_Owner) m_Owner->onTimer();
    }
    CRouteMainDrawer* m_Owner;
};

namespace {
// Points of the route screen lie in the tapped place's zone only when the
// point is strictly between the top and bottom edges.
bool zoneHolds(const CRectF& r, CPointF p) { return r.x <= p.x && p.x < r.x + r.width && r.y < p.y && p.y < r.y + r.height; }
}  // namespace

CRouteMainDrawer::CRouteMainDrawer() : m_Timer(new Timer(this)) {
    m_Timer->setPeriod(kIdlePeriodMs);
    m_Timer->setPriority(-1);
}

CRouteMainDrawer::~CRouteMainDrawer() {
    // No tick may reach a drawer that is going.
    m_Timer->stopAndWait();
    // Cleared only after the timer has stopped, so no running tick sees it change.
    m_Timer->m_Owner = nullptr;
}

void CRouteMainDrawer::layout(const CRectF& r) {
    m_Rect = r;
    // With a height of 1000 the title takes the top 90, the bar the bottom 120 (from y + 880), and
    // the map area the 790 between them.
    m_Zones[titleZone] = {r.x, r.y, r.width, 0.09f * r.height};
    m_TitlePanel.setRect(m_Zones[titleZone]);
    m_Margin = 0.01f * r.height;
    m_Zones[barZone] = {r.x, r.y + r.height - 0.12f * r.height, r.width, 0.12f * r.height};
    // The bar is rebuilt, so laying out again does not add the four buttons twice.
    m_Bar = CItemList();
    m_Bar.setRect(m_Zones[barZone]);
    for (const char* id : {"T_ID_BACK", "T_ID_TO_MAP", "T_ID_ROUTE_REMOVE", "T_ID_ROUTE_TO"}) m_Bar.addItem(CString(id));
    m_Bar.setItemEnabled(barRemove, false);
    const float top = r.y + 0.09f * r.height;
    m_MapArea = {r.x, top, r.width, r.height - 0.21f * r.height};
    // The panel covers the right 40% of the width, from below the title down to the bar.
    m_Zones[panelZone] = {0.6f * r.width, top, 0.4f * r.width, m_Zones[barZone].y - top};
    m_Zones[stripZone] = {0.6f * r.width, top, 0.4f * r.width, 0};
    {
        std::lock_guard<std::mutex> guard(m_AnimationLock);
        m_Cursor.width = m_Cursor.height = 10.0f;
        // The busy panel covers the middle third of the screen.
        m_BusyRect = {r.x + r.width / 3, r.y + r.height / 3, r.width / 3, r.height / 3};
    }
    // Lets draw() skip its own layout from here on.
    m_bLaidOut = true;
}

CRectF CRouteMainDrawer::mapArea() const {
    CRectF area = m_MapArea;
    // In mode 1 the map ends where the panel begins: a width of 800 leaves 480.
    if (m_Mode == 1) area.width = m_Rect.width - 0.4f * m_Rect.width;
    return area;
}

CRectF CRouteMainDrawer::cursorRect() const {
    std::lock_guard<std::mutex> guard(m_AnimationLock);
    return m_Cursor;
}

bool CRouteMainDrawer::cursorShown() const {
    std::lock_guard<std::mutex> guard(m_AnimationLock);
    return m_bCursorShown;
}

CRectF CRouteMainDrawer::zoneRect(int32_t zone) const {
    if (zone == cursorZone) return cursorRect();
    // Zones 1 to 4 come from the table; any other number gives an empty rectangle.
    return zone > 0 && zone < 5 ? m_Zones[zone] : CRectF{};
}

int32_t CRouteMainDrawer::zoneAt(CPointF p) const {
    // The cursor is tested first, so a point inside both the cursor and the title counts as the
    // cursor.
    for (int32_t zone : {cursorZone, titleZone, barZone})
        if (zoneHolds(zoneRect(zone), p)) return zone;
    return -1;
}

void CRouteMainDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    gc.setAntialias(true);
    if (!m_bLaidOut) layout(rect);
    const bool busy = busyShown();
    // Flags and cursor marks are skipped while busy; the marks are drawn only when the cursor
    // meets the clip.
    if (!busy && cursorShown()) {
        if (m_Projection) draw_route_flags(mapArea(), gc, *m_Projection);
        const CRectF cursor = cursorRect();
        if (CRectF::intersects(clip, cursor)) draw_pulsing_corner_marks(blinkLevel(), cursor, gc);
    }
    const ColorF haze = theme_haze_color();
    gc.setFillColor(haze.r, haze.g, haze.b, haze.a);
    gc.fillRect(m_Zones[titleZone]);
    gc.fillRect(m_Zones[barZone]);
    // Route-to is enabled only in mode 2, checked again on every draw.
    m_Bar.setItemEnabled(barRouteTo, m_Mode == 2);
    m_TitlePanel.draw(gc);
    m_Bar.draw(gc);
    // Held to the end so the timer cannot step the indicator while it is being drawn.
    std::lock_guard<std::mutex> guard(m_AnimationLock);
    if (m_Busy.isActive()) {
        const CRectF& at = m_BusyRect;
        // A rounded panel of half the haze's strength, the indicator in it.
        ColorF half = haze;
        half.a *= 0.5f;
        gc.setFillColor(half.r, half.g, half.b, half.a);
        gc.fillRect(at);
        m_Busy.indicator().draw(gc, at);
    }
}

// Busy takes precedence over blinking; only the rectangle that changed is redrawn, and the request
// is made after the lock is released.
void CRouteMainDrawer::onTimer() {
    CRectF redraw;
    {
        std::lock_guard<std::mutex> guard(m_AnimationLock);
        if (m_Busy.isActive()) {
            m_Busy.indicator().step();
            redraw = m_BusyRect;
        } else if (m_bCursorShown) {
            next_blink_level(m_BlinkLevel);
            redraw = m_Cursor;
        } else {
            // Nothing is animating: no redraw is requested.
            return;
        }
    }
    request_redraw(redraw);
}

void CRouteMainDrawer::startTimer() { m_Timer->start(); }

void CRouteMainDrawer::suspendTimer() {
    if (m_Timer->isRunning()) m_Timer->suspend(true);
}

int CRouteMainDrawer::timerPeriod() const { return m_Timer->period(); }

void CRouteMainDrawer::showBusy(bool on) {
    std::lock_guard<std::mutex> guard(m_AnimationLock);
    // The indicator is reset only when it switches from off to on, so repeated calls do not
    // restart it.
    if (on && !m_Busy.isActive()) {
        m_Busy.indicator().m_StartAngle = 0;
        m_Busy.indicator().m_TrailCount = 3;
    }
    m_Busy.setActive(on);
    // The timer ticks at the busy period while busy and at the idle period otherwise.
    m_Timer->setPeriod(on ? kBusyPeriodMs : kIdlePeriodMs);
}

bool CRouteMainDrawer::busyShown() const {
    std::lock_guard<std::mutex> guard(m_AnimationLock);
    return m_Busy.isActive();
}

int32_t CRouteMainDrawer::busyDots() const {
    std::lock_guard<std::mutex> guard(m_AnimationLock);
    return const_cast<CBusyPanel&>(m_Busy).indicator().m_TrailCount;
}

float CRouteMainDrawer::blinkLevel() const {
    std::lock_guard<std::mutex> guard(m_AnimationLock);
    return m_BlinkLevel;
}

void CRouteMainDrawer::centreCursorOn(CPointF at) {
    std::lock_guard<std::mutex> guard(m_AnimationLock);
    m_Cursor.x = at.x - m_Cursor.width / 2;
    m_Cursor.y = at.y - m_Cursor.height / 2;
}

void CRouteMainDrawer::placeCursorAt(CPointF p, bool withGeo) {
    // Both the old and the new position are redrawn, so the old marks are erased.
    request_redraw(cursorRect());
    centreCursorOn(p);
    request_redraw(cursorRect());
    navcore::Map_point under;
    // The geographic point is updated only when asked to and when the projection can convert p;
    // otherwise it keeps its earlier value.
    if (withGeo && m_Projection && m_Projection->screenToMap(p, under)) {
        const GeoDegrees geo = CMapDataset::mapToDegrees(under);
        m_CursorPoint = {float(geo.lat), float(geo.lon)};
    }
}

// The geographic point is always set; the screen position moves only when the projection maps the
// point.
void CRouteMainDrawer::placeCursorAtMap(navcore::Map_point map) {
    const GeoDegrees geo = CMapDataset::mapToDegrees(map);
    m_CursorPoint = {float(geo.lat), float(geo.lon)};
    CPointF at;
    if (m_Projection && m_Projection->mapToScreen(map, at)) centreCursorOn(at);
}

void CRouteMainDrawer::showCursor(bool on) {
    {
        std::lock_guard<std::mutex> guard(m_AnimationLock);
        m_bCursorShown = on;
    }
    // When shown, the cursor is centred again from the stored point, so it follows any map
    // movement since it was last placed.
    if (!on || !m_Projection) return;
    CPointF at;
    if (m_Projection->mapToScreen(CMapDataset::degreesToMap(m_CursorPoint.lat, m_CursorPoint.lon), at))
        centreCursorOn(at);
}

}  // namespace zozodi
