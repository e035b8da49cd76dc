/*
 * Draws the map browse screen: a top panel, an info strip with the distance, a button at the
 * strip's right end, the bottom bar, a pulsing marker on a map point and a busy indicator over the
 * frame. A timer ticks either the busy animation or, when no busy state, the marker pulse, and
 * asks for a redraw of just that area. m_Lock guards the state the tick and the drawing both read:
 * the busy panel and its rect, whether the marker shows, its square and the pulse level. Layout
 * comes from the frame rect, on the first draw unless set before.
 */
#include "zozodi/search/MapBrowseDrawer.h"

#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/PulsingMarker.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/MapViewProjection.h"
#include "zozodi/mapscreen/RouteFlags.h"
#include "zozodi/search/DistanceText.h"

namespace zozodi {

namespace {

void showText(CGraphContext& gc, const CString& text, float x, float y) {
    gc.setTextPosition(x, y);
    gc.showText(text.c_str(), text.byteSize() - 1);
}

}  // namespace

// Left edge in, right edge out; both the top and the bottom edge out.
bool MapBrowseDrawer::holds(const CRectF& r, CPointF p) {
    // For r = {0, 0, 10, 10}: (0, 5) is inside, (10, 5) and (5, 0) are not.
    return r.x <= p.x && p.x < r.x + r.width && r.y < p.y && p.y < r.y + r.height;
}

// The tick captures this drawer, which is why the destructor stops the timer.
MapBrowseDrawer::MapBrowseDrawer() : m_Timer(new CFunctionTimer([this] { onTimer(); })) {
    m_Timer->setPeriod(kIdlePeriodMs);
    m_Timer->setPriority(-1);
    m_Bar.setBlankWhenDisabled(true);
    make_text_id(m_Metres, "T_ID_METER_SHORT");
    make_text_id(m_Kilometres, "T_ID_KM_SHORT");
}

MapBrowseDrawer::~MapBrowseDrawer() {
    // The tick reaches this drawer: no tick may outlive it.
    stopTimer();
    release_text_id(m_Metres);
    release_text_id(m_Kilometres);
}

void MapBrowseDrawer::layout(const CRectF& r) {
    // Bands by height: top 9%, info 15% (9 to 24), map 64% (24 to 88), bar 12% (88 to 100). The
    // button takes the info band's right fifth inset by m, 1% of height: at height 500, m = 5 and
    // the button is 65 high.
    const float m = 0.01f * r.height;
    m_FrameRect = r;
    m_TopRect = {r.x, r.y, r.width, 0.09f * r.height};
    m_InfoRect = {r.x, r.y + 0.09f * r.height, r.width, 0.15f * r.height};
    m_MapRect = {r.x, r.y + 0.24f * r.height, r.width, 0.64f * r.height};
    m_BarRect = {r.x, r.y + r.height - 0.12f * r.height, r.width, 0.12f * r.height};
    m_ButtonRect = {r.x + 0.8f * r.width + m, m_InfoRect.y + m, 0.2f * r.width - 2 * m, 0.15f * r.height - 2 * m};
    m_Top.setRect(m_TopRect);
    m_Bar.setRect(m_BarRect);
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Under the lock, as the tick reads the busy rect and panel.
        m_BusyRect = r;
        m_Busy.resetIndicatorRect();
    }
    // draw lays out only while this is false.
    m_bLaidOut = true;
}

void MapBrowseDrawer::onTimer() {
    CRectF repaint;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Busy takes precedence over the pulse; with neither, no redraw is asked.
        if (m_Busy.isActive()) {
            m_Busy.indicator().step();
            repaint = m_Busy.indicatorRect();
            // An empty indicator rect falls back to the whole busy rect.
            if (repaint.width <= 0 || repaint.height <= 0) repaint = m_BusyRect;
        } else if (m_bMarkerShown) {
            next_blink_level(m_Pulse);
            repaint = m_MarkerRect;
        } else {
            return;
        }
    }
    request_redraw(repaint);
}

void MapBrowseDrawer::setBusy(bool on) {
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // The animation restarts from angle 0 only when busy turns on, not on a repeated
        // setBusy(true).
        if (on && !m_Busy.isActive()) {
            m_Busy.indicator().m_StartAngle = 0;
            m_Busy.indicator().m_TrailCount = 3;
        }
        m_Busy.setActive(on);
    }
    m_Timer->setPeriod(on ? kBusyPeriodMs : kIdlePeriodMs);
}

bool MapBrowseDrawer::busy() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Busy.isActive();
}

CBusyIndicator MapBrowseDrawer::busyIndicator() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    // indicator() is not const; a copy is returned, taken under the lock.
    return const_cast<CBusyPanel&>(m_Busy).indicator();
}

CRectF MapBrowseDrawer::squareAround(CPointF c) const {
    return {c.x - kMarkerSide / 2, c.y - kMarkerSide / 2, kMarkerSide, kMarkerSide};
}

void MapBrowseDrawer::setMarkerFromMapPoint(navcore::Map_point point) {
    // The position is kept even when it cannot be projected; the square then stays where it was.
    m_MarkerPosition = CMapDataset::mapToDegrees(point);
    m_MarkerMapPoint = point;
    CPointF screen;
    if (!m_pProjection || !m_pProjection->mapToScreen(point, screen)) return;
    std::lock_guard<std::mutex> lock(m_Lock);
    m_MarkerRect = squareAround(screen);
}

void MapBrowseDrawer::moveMarkerTo(CPointF point, bool updatePosition) {
    CRectF old;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        old = m_MarkerRect;
        m_MarkerRect = squareAround(point);
    }
    // Both the old and the new square are redrawn so the marker leaves no trace.
    request_redraw(old);
    request_redraw(squareAround(point));
    navcore::Map_point map;
    // showMarker passes false: the map point it projects from is already stored.
    if (updatePosition && m_pProjection && m_pProjection->screenToMap(point, map)) {
        m_MarkerPosition = CMapDataset::mapToDegrees(map);
        m_MarkerMapPoint = map;
    }
}

void MapBrowseDrawer::showMarker(bool on) {
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_bMarkerShown = on;
    }
    // Hiding the marker asks for no redraw here.
    if (!on || !m_pProjection) return;
    CPointF screen;
    if (m_pProjection->mapToScreen(m_MarkerMapPoint, screen))
        moveMarkerTo(screen, false);
}

bool MapBrowseDrawer::markerShown() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_bMarkerShown;
}

CRectF MapBrowseDrawer::markerRect() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_MarkerRect;
}

float MapBrowseDrawer::pulseLevel() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Pulse;
}

void MapBrowseDrawer::setDistance(double metres) {
    // The strip's layer is dropped only on a new distance, so the next draw renders it again.
    if (metres != m_Distance) m_InfoLayer.reset();
    m_Distance = metres;
}

void MapBrowseDrawer::drawMarker(CGraphContext& gc, const CRectF& clip) {
    const CRectF square = markerRect();
    if (m_pProjection) draw_route_flags(m_FrameRect, gc, *m_pProjection);
    if (CRectF::intersects(clip, square)) draw_pulsing_corner_marks(pulseLevel(), square, gc);
}

void MapBrowseDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    gc.setAntialias(true);
    if (!m_bLaidOut) layout(rect);
    // The marker is not drawn while busy.
    if (!busy() && markerShown()) drawMarker(gc, clip);
    if (stripShown() && CRectF::intersects(clip, m_InfoRect)) {
        // Rendered once into a layer; without a context the layer is dropped so the next draw
        // tries again.
        if (!m_InfoLayer) {
            m_InfoLayer = gc.createLayer({m_InfoRect.width, m_InfoRect.height}, true);
            CRefPtr<CGraphContext> lgc = m_InfoLayer ? m_InfoLayer->getGraphContext() : CRefPtr<CGraphContext>();
            if (lgc) {
                drawInfoPanel(*lgc, m_InfoRect.width, m_InfoRect.height);
            } else {
                m_InfoLayer.reset();
            }
        }
        if (m_InfoLayer) gc.blendLayer(m_InfoLayer, {m_InfoRect.x, m_InfoRect.y}, {0, 0, m_InfoRect.width, m_InfoRect.height});
    }
    if (stripButtonShown() && CRectF::intersects(clip, m_ButtonRect)) drawStripButton(gc);
    setFill(gc, theme_haze_color());
    gc.fillRect(m_TopRect);
    gc.fillRect(m_BarRect);
    m_Top.draw(gc);
    updateBar();
    m_Bar.draw(gc);
    // The busy panel and its rect are shared with the tick.
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Busy.draw(m_BusyRect, gc);
}

float MapBrowseDrawer::drawDistance(CGraphContext& gc, float W, float yb, float mw, bool truncateMetres) {
    const CString metres = resolve_text_id(m_Metres);
    const CString kilometres = resolve_text_id(m_Kilometres);
    const CString distance = truncateMetres ? truncated_distance_text(m_Distance, metres, kilometres)
                                            : map_distance_text(m_Distance, metres, kilometres);
    if (distance.empty()) return 0;
    // D includes the margin mw: the text ends mw left of W, and D is the width used.
    const float D = text_width(gc, distance) + mw;
    showText(gc, distance, W - D, yb);
    return D;
}

void MapBrowseDrawer::drawButton(CGraphContext& gc, bool P, TextId captionId, float captionAt) {
    // Inset by the line width so the stroke stays inside the button.
    const float t = theme_line_width(P);
    CRectF r = m_ButtonRect;
    CRectF::inflate(r, -t, -t);
    gc.setLineWidth(t);
    const ColorF frame = theme_frame_color(P);
    gc.setStrokeColor(frame.r, frame.g, frame.b, frame.a);
    setFill(gc, theme_fill_color(false));
    gc.beginPath();
    gc.addRoundedRect(r, 0.2f, 0.3f);
    gc.drawCurrentPath(kDrawFillStroke);
    const CString caption = resolve_text_id(captionId);
    if (caption.empty()) return;
    // Starts at half the button's height, shrunk to fit 90% of its width.
    float size = 0.5f * m_ButtonRect.height;
    fit_font_size_to_width(gc, caption, size, 0.9f * m_ButtonRect.width, 1.0f);
    gc.setFontSize(kThemeFont, size);
    const float w = text_width(gc, caption);
    setFill(gc, frame);
    const float h = m_ButtonRect.height;
    // A captionAt of 0 or more places the baseline at that fraction of the height; a negative one
    // centres: h = 60 and size 30 give y + 60 - 15 - 3 = y + 42.
    const float baseline = captionAt >= 0 ? m_ButtonRect.y + captionAt * h
                                          : m_ButtonRect.y + h - (h - size) / 2 - 0.1f * size;
    showText(gc, caption, m_ButtonRect.x + (m_ButtonRect.width - w) / 2, baseline);
}

}  // namespace zozodi
