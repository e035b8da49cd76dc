/*
 * Draws the navigation overlay over the map: the position marker, up to two manoeuvre widgets,
 * speed, trip, remaining route, compass, banner and bottom line. The layout is recomputed only
 * when the frame rectangle changes, and it is read by callers under a layout lock. The marker
 * state sits under its own lock, shared with the navigation state's position updates. The marker
 * is either anchored, and placed from the anchor fraction at each paint, or moved by moveMarker
 * until snapAnchor puts it back. Data sources come through hooks set in the constructor.
 */
#include "zozodi/mapscreen/CNavMode2DDrawer.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/mapscreen/MapViewProjection.h"
#include "zozodi/mapscreen/PositionPointer.h"
#include "zozodi/mapscreen/RouteFlags.h"
#include "zozodi/mapscreen/WidgetText.h"
#include "zozodi/online/CMainJamTransfer.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CNavMode2DDrawer, CDrawer, "zozodi.drawer.navmode2d")

namespace {

// The marker's size until the first layout replaces it.
constexpr float kMarkerSize = 7.5f;
// Fixes at least this accurate (metres) draw the marker solid.
constexpr double kGoodAccuracy = 15.0;

// The bounding box of both rectangles: (0, 0, 10, 10) and (5, 5, 10, 10) give (0, 0, 15, 15).
CRectF unite(const CRectF& a, const CRectF& b) {
    const float x1 = std::min(a.x, b.x), y1 = std::min(a.y, b.y);
    const float x2 = std::max(a.x + a.width, b.x + b.width), y2 = std::max(a.y + a.height, b.y + b.height);
    return {x1, y1, x2 - x1, y2 - y1};
}

}  // namespace

CNavMode2DDrawer::CNavMode2DDrawer() : CNavMode2DDrawer(program_widget_values()) {}

CNavMode2DDrawer::CNavMode2DDrawer(IWidgetValueSource& values)
    : m_pValues(&values), m_RouteRemain(values), m_Speed(values), m_Compass(values), m_Trip(values) {
    providerRunning = [] { return CLocationManager::instance().isRunning(); };
    hasFix = [] { return CMapDataset::instance().validFixSeen(); };
    fixCurrent = [] {
        const CLocationFix last = CMapDataset::instance().currentLocationFix();
        // A fix counts as current when it was received no more than kCurrentFixMs before now.
        return platform::tick_count_ms() - last.receiveTick <= kCurrentFixMs;
    };
    routePointCount = [] { return size_t(CRouterMain::instance().routePlan().points.size()); };
    transferRunning = [] { return CMainJamTransfer::instance().isRunning(); };
    // Reads the map drawer through its lock, because the navigation state sets and clears it.
    view3D = [this] {
        CRefPtr<CNavcoreDrawer> map = mapDrawer();
        return map && map->view().is3D();
    };
    m_Marker.rect = {0, 0, kMarkerSize, kMarkerSize};
}

CNavMode2DDrawer::~CNavMode2DDrawer() = default;

void CNavMode2DDrawer::setMapDrawer(const CRefPtr<CNavcoreDrawer>& drawer) {
    std::lock_guard<std::mutex> lock(m_MapLock);
    m_MapDrawer = drawer;
}

CRefPtr<CNavcoreDrawer> CNavMode2DDrawer::mapDrawer() {
    std::lock_guard<std::mutex> lock(m_MapLock);
    return m_MapDrawer;
}

CRectF CNavMode2DDrawer::itemRect(int item) {
    std::lock_guard<std::mutex> lock(m_LayoutLock);
    // The index is not checked; the caller passes a NavModeLayout item.
    return m_Layout.items[item];
}

float CNavMode2DDrawer::bannerRightLimit() {
    std::lock_guard<std::mutex> lock(m_LayoutLock);
    return m_Layout.bannerRightLimit;
}

CRectF CNavMode2DDrawer::grownItem(int item) {
    CRectF r = itemRect(item);
    // Grows by the themed line width rounded to a whole number: 2.4 gives floor(2.9), which is 2.
    const float grow = std::floor(theme_line_width(true) + 0.5f);
    CRectF::inflate(r, grow, grow);
    return r;
}

// ---------------------------------------------------------------- marker

CNavMode2DDrawer::Marker CNavMode2DDrawer::marker() {
    std::lock_guard<std::mutex> lock(m_MarkerLock);
    return m_Marker;
}

// Keeps the marker's size, centres it on the point and leaves anchored mode.
CRectF CNavMode2DDrawer::moveMarker(CPointF centre, float heading) {
    std::lock_guard<std::mutex> lock(m_MarkerLock);
    const CRectF old = m_Marker.rect;
    m_Marker.rect = {centre.x - m_Marker.rect.width / 2, centre.y - m_Marker.rect.height / 2, m_Marker.rect.width,
                     m_Marker.rect.height};
    m_Marker.heading = heading;
    m_Marker.atAnchor = false;
    return unite(old, m_Marker.rect);
}

// Only the flag and heading change here; drawMarker recomputes the position at the next paint.
void CNavMode2DDrawer::snapMarkerToAnchor(float heading) {
    std::lock_guard<std::mutex> lock(m_MarkerLock);
    m_Marker.atAnchor = true;
    m_Marker.heading = heading;
}

void CNavMode2DDrawer::setAnchor(CPointF anchor) {
    std::lock_guard<std::mutex> lock(m_MarkerLock);
    m_Anchor = anchor;
}

CPointF CNavMode2DDrawer::anchor() {
    std::lock_guard<std::mutex> lock(m_MarkerLock);
    return m_Anchor;
}

// ---------------------------------------------------------------- panel, pointer

void CNavMode2DDrawer::setPanel(bool hidden, const CRectF& rect) {
    m_bPanelHidden = hidden;
    m_PanelRect = rect;
}

// A panel recorded as hidden covers nothing.
bool CNavMode2DDrawer::coveredByPanel(const CRectF& item) const {
    return !m_bPanelHidden && CRectF::intersects(item, m_PanelRect);
}

// The marker is tested first. The compass counts only while the provider runs and no panel covers
// it. Every other point is the map.
int CNavMode2DDrawer::hitTest(CPointF p) {
    const CRectF markerRect = marker().rect;
    if (CRectF::contains(markerRect, p.x, p.y)) return kTargetMarker;
    const CRectF compass = itemRect(NavModeLayout::kCompass);
    if (providerRunning() && CRectF::contains(compass, p.x, p.y) && !coveredByPanel(compass)) return kTargetCompass;
    return kTargetMap;
}

void CNavMode2DDrawer::showPressed(int target) {
    // A map press shows nothing. A compass selection repaints the compass both when it gains the
    // selection and when it loses it.
    if (target == kTargetMap) return;
    const int previous = m_PressedItem;
    m_PressedItem = target;
    if (target == kTargetMarker) request_redraw(grownItem(NavModeLayout::kMarker));
    m_Compass.setSelected(target == kTargetCompass);
    if (target == kTargetCompass || previous == kTargetCompass) request_redraw(grownItem(NavModeLayout::kCompass));
}

bool CNavMode2DDrawer::releasePressed() {
    const bool compass = m_PressedItem == kTargetCompass;
    m_PressedItem = kTargetMap;
    m_Compass.setSelected(false);
    return compass;
}

// ---------------------------------------------------------------- paint

void CNavMode2DDrawer::layout(const CRectF& rect, float unit) {
    {
        std::lock_guard<std::mutex> lock(m_LayoutLock);
        // An unchanged frame keeps the whole layout. Otherwise everything is recomputed from the
        // rectangle and the unit.
        if (rect == m_Layout.items[NavModeLayout::kFrame]) return;
        m_Layout = NavModeLayout::compute(rect, unit);
    }
    const NavModeLayout& l = m_Layout;
    {
        // The marker keeps its place off the anchor; only its size is the layout's.
        std::lock_guard<std::mutex> lock(m_MarkerLock);
        // An anchored marker takes the layout's rectangle; a moved marker keeps its place.
        if (m_Marker.atAnchor) m_Marker.rect = l.items[NavModeLayout::kMarker];
    }
    m_NextManeuver.setRect(l.items[NavModeLayout::kNextManeuver], CInfoWidget::kDockTopLeft);
    m_SecondManeuver.setRect(l.items[NavModeLayout::kSecondManeuver], CInfoWidget::kDockTopLeft);
    // An alpha of 0 makes the second manoeuvre's background and frame invisible.
    m_SecondManeuver.setBackgroundColor({1, 1, 1, 0});
    m_SecondManeuver.setFrameColor({1, 1, 1, 0});
    m_SecondManeuver.setNoIconBackground(true);
    m_Trip.setRect(l.items[NavModeLayout::kTrip], CInfoWidget::kDockLeft);
    m_Speed.setRect(l.items[NavModeLayout::kSpeed], CInfoWidget::kDockLeft);
    m_RouteRemain.setRect(l.items[NavModeLayout::kRouteRemain], CInfoWidget::kDockLeft);
    m_Compass.setRect(l.items[NavModeLayout::kCompass]);
    m_TopLabel.setRect(l.items[NavModeLayout::kTopBanner], 3);
    m_BottomLabel.setRect(l.items[NavModeLayout::kBottomLine], 4);
    // Makes the next paint send the new widget rectangles to the map.
    m_bKeepOutStale = true;
}

void CNavMode2DDrawer::reportKeepOut(CNavcoreDrawer& map) {
    // Skips the call when nothing changed and the map still names this drawer as owner of the
    // keep-out set.
    if (!m_bKeepOutStale && map.viewWidgetsOwner() == this) return;
    std::vector<CRectF> rects;
    {
        std::lock_guard<std::mutex> lock(m_LayoutLock);
        // The widgets that stand over the map whenever the view shows;
        // the banner and the bottom line come and go with the route.
        for (int item : {NavModeLayout::kCompass, NavModeLayout::kNextManeuver, NavModeLayout::kSecondManeuver,
                         NavModeLayout::kSpeed, NavModeLayout::kRouteRemain, NavModeLayout::kTrip})
            rects.push_back(m_Layout.items[item]);
    }
    map.setLabelKeepOut(CNavcoreDrawer::kViewWidgets, std::move(rects), this);
    m_bKeepOutStale = false;
}

void CNavMode2DDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    // The unit is 1% of the height: a 480-high frame gives 4.8.
    const float unit = float(double(rect.height) * 0.01);
    layout(rect, unit);
    const bool running = providerRunning();
    const bool fix = running && hasFix();

    CRefPtr<CNavcoreDrawer> map = mapDrawer();
    if (map) reportKeepOut(*map);
    // Route flags are drawn before the widgets, so the widgets lie over them.
    if (m_bDrawRouteFlags && map) {
        CRenderViewProjection projection(map->view());
        draw_route_flags(rect, gc, projection);
    }
    gc.setAntialias(true);
    const float fontSize = itemRect(NavModeLayout::kTopBanner).height * 0.66666f;
    gc.setFontSize("Tahoma", fontSize);

    drawMarker(gc, rect);
    if (maneuversVisible() && running) drawManeuvers(gc);
    if (fix) {
        // Speed is shown when no freshness hook is set or the fix is current; trip is shown
        // whenever there is a fix.
        if (!fixCurrent || fixCurrent()) m_Speed.paint(gc);
        m_Trip.paint(gc);
    }
    gc.setFontSize("Tahoma", fontSize);
    // The remaining-route widget needs a route of at least two points.
    if (routePointCount() >= 2) m_RouteRemain.paint(gc);
    if (running) {
        drawLabels(gc, unit);
        if (!coveredByPanel(m_Compass.rect())) m_Compass.paint(gc);
    }
}

void CNavMode2DDrawer::drawMarker(CGraphContext& gc, const CRectF& frame) {
    Marker m;
    {
        std::lock_guard<std::mutex> lock(m_MarkerLock);
        // Worked example: frame (0, 0, 400, 300), anchor (0.5, 0.75) and a 7.5 marker give x =
        // 196.25 and y = 221.25. The result is stored, so hitTest sees it.
        if (m_Marker.atAnchor) {
            m_Marker.rect.x = frame.x + m_Anchor.x * frame.width - m_Marker.rect.width / 2;
            m_Marker.rect.y = frame.y + m_Anchor.y * frame.height - m_Marker.rect.height / 2;
        }
        m = m_Marker;
    }
    gc.setLineWidth(theme_line_width(true));
    if (providerRunning() && hasFix()) {
        const CLocationFix fix = m_pValues->locationFix();
        // An accuracy below 15 m draws solid; anything else draws at half alpha.
        const float alpha = fix.horizontalAccuracy < kGoodAccuracy ? 1.0f : 0.5f;
        set_stroke(gc, adjusted_color({1, 1, 1, alpha}));
        set_fill(gc, adjusted_color({0, 0, 0, alpha}));
        CRefPtr<CNavcoreDrawer> map = mapDrawer();
        if (map) {
            CRenderViewProjection projection(map->view());
            draw_position_pointer(m.rect, m.heading, gc, &projection);
        } else {
            draw_position_pointer(m.rect, m.heading, gc, nullptr);
        }
        return;
    }
    // With no provider or no fix, the marker is a red circle crossed by both diagonals.
    set_stroke(gc, adjusted_color({1, 0, 0, 1}));
    const CRectF& r = m.rect;
    gc.beginPath();
    gc.addEllipse(r);
    gc.moveTo(r.x, r.y);
    gc.lineTo(r.x + r.width, r.y + r.height);
    gc.moveTo(r.x + r.width, r.y);
    gc.lineTo(r.x, r.y + r.height);
    gc.drawCurrentPath(kDrawStroke);
}

void CNavMode2DDrawer::drawManeuvers(CGraphContext& gc) {
    RouteRecord maneuvers[2];
    // The last entry is the next manoeuvre; when there are two, the first is the one after it.
    const int count = takeManeuvers(maneuvers);
    if (count >= 1) {
        m_NextManeuver.setNextManeuver(maneuvers[count - 1]);
        m_NextManeuver.paint(gc);
    }
    if (count == 2) {
        m_SecondManeuver.setNextManeuver(maneuvers[0]);
        m_SecondManeuver.paint(gc);
    }
}

void CNavMode2DDrawer::drawLabels(CGraphContext& gc, float unit) {
    if (bottomLineShown()) {
        m_BottomLabel.text = bottomLineText();
        CRectF area = m_Layout.items[NavModeLayout::kBottomLine];
        m_BottomLabel.draw(gc, area);
    }
    CRectF area = m_Layout.items[NavModeLayout::kTopBanner];
    // The banner is skipped when it is hidden or a panel covers it.
    if (!topBannerShown() || coveredByPanel(area)) return;
    m_TopLabel.text = topBannerText();
    if (transferRunning()) {
        // Keeps the banner clear of the traffic service's indicator at the right.
        m_TopLabel.setRect(area, 3);
        const CRectF box = m_TopLabel.measure(gc);
        const float end = box.x + box.width;
        if (end > 0) {
            const CRectF& next = m_Layout.items[NavModeLayout::kNextManeuver];
            // Example: text at x 200 with width 100 ends at 300. With the next-manoeuvre box
            // ending at 150 and a unit of 4, the shift is min(300, 46) = 46. With a right limit of
            // 220, 254 > 220, so the banner moves left by 46.
            const float shift = std::min(end, box.x - (next.x + next.width) - unit);
            if (shift > 0.5f && end - shift > m_Layout.bannerRightLimit) area.x -= shift;
        }
    }
    m_TopLabel.setRect(area, 3);
    m_TopLabel.draw(gc, area);
}

}  // namespace zozodi
