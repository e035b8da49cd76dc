#include "zozodi/search/CAddrSrchMapDrawer.h"

#include "zozodi/api/CAppScreenCommands.h"
#include "zozodi/framework/PulsingMarker.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/MapViewProjection.h"
#include "zozodi/mapscreen/RouteFlags.h"
#include "zozodi/search/DistanceText.h"
#include "zozodi/search/IPointTarget.h"
#include "zozodi/search/ResultBookmarks.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAddrSrchMapDrawer, CDrawer, "zozodi.addrsrch_map.drawer")

namespace {

const char* const kFont = "Tahoma";

void setFill(CGraphContext& gc, const ColorF& c) { gc.setFillColor(c.r, c.g, c.b, c.a); }

void showText(CGraphContext& gc, const CString& text, float x, float y) {
    gc.setTextPosition(x, y);
    gc.showText(text.c_str(), text.byteSize() - 1);
}

// Left edge in, right edge out; both the top and the bottom edge out.
bool holds(const CRectF& r, CPointF p) {
    return r.x <= p.x && p.x < r.x + r.width && r.y < p.y && p.y < r.y + r.height;
}

}  // namespace

CAddrSrchMapDrawer::CAddrSrchMapDrawer() : m_Timer(new CFunctionTimer([this] { onTimer(); })) {
    m_Timer->setPeriod(kIdlePeriodMs);
    m_Timer->setPriority(-1);
    m_Bar.setBlankWhenDisabled(true);
    m_Bar.addItem(CString("T_ID_BACK"));
    m_Bar.addItem(CString("T_ID_TO_MAP"));
    m_Bar.setItemEnabled(m_Bar.addItem(CString("T_ID_TIPS")), false);
    m_Bar.addItem(CString("T_ID_ADD_BOOKMARK"));
    m_Bar.setItemEnabled(addBookmark, false);
    make_text_id(m_Metres, "T_ID_METER_SHORT");
    make_text_id(m_Kilometres, "T_ID_KM_SHORT");
    make_text_id(m_Houses, "T_ID_HOUSES");
}

CAddrSrchMapDrawer::~CAddrSrchMapDrawer() {
    // The tick reaches this drawer: no tick may outlive it.
    stopTimer();
    release_text_id(m_Metres);
    release_text_id(m_Kilometres);
    release_text_id(m_Houses);
}

void CAddrSrchMapDrawer::layout(const CRectF& r) {
    const float m = 0.01f * r.height;
    m_FrameRect = r;
    m_TopRect = {r.x, r.y, r.width, 0.09f * r.height};
    m_InfoRect = {r.x, r.y + 0.09f * r.height, r.width, 0.15f * r.height};
    m_MapRect = {r.x, r.y + 0.24f * r.height, r.width, 0.64f * r.height};
    m_BarRect = {r.x, r.y + r.height - 0.12f * r.height, r.width, 0.12f * r.height};
    m_HousesRect = {r.x + 0.8f * r.width + m, m_InfoRect.y + m, 0.2f * r.width - 2 * m, 0.15f * r.height - 2 * m};
    m_Top.setRect(m_TopRect);
    m_Bar.setRect(m_BarRect);
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_BusyRect = r;
        m_Busy.resetIndicatorRect();
    }
    m_bLaidOut = true;
}

CRectF CAddrSrchMapDrawer::region(Region region) const {
    switch (region) {
        case marker: return markerRect();
        case topStrip: return m_TopRect;
        case buttonBar: return m_BarRect;
        case housesButton: return m_HousesRect;
        case infoStrip: return m_InfoRect;
        case mapArea: return m_MapRect;
        default: return {};
    }
}

void CAddrSrchMapDrawer::onTimer() {
    CRectF repaint;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Busy.isActive()) {
            m_Busy.indicator().step();
            repaint = m_Busy.indicatorRect();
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

void CAddrSrchMapDrawer::setBusy(bool on) {
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (on && !m_Busy.isActive()) {
            m_Busy.indicator().m_StartAngle = 0;
            m_Busy.indicator().m_TrailCount = 3;
        }
        m_Busy.setActive(on);
    }
    m_Timer->setPeriod(on ? kBusyPeriodMs : kIdlePeriodMs);
}

bool CAddrSrchMapDrawer::busy() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Busy.isActive();
}

CBusyIndicator CAddrSrchMapDrawer::busyIndicator() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return const_cast<CBusyPanel&>(m_Busy).indicator();
}

CRectF CAddrSrchMapDrawer::squareAround(CPointF c) const {
    return {c.x - kMarkerSide / 2, c.y - kMarkerSide / 2, kMarkerSide, kMarkerSide};
}

void CAddrSrchMapDrawer::setMarkerFromMapPoint(navcore::Map_point point) {
    m_MarkerPosition = CMapDataset::mapToDegrees(point);
    m_MarkerMapPoint = point;
    CPointF screen;
    if (!m_pProjection || !m_pProjection->mapToScreen(point, screen)) return;
    std::lock_guard<std::mutex> lock(m_Lock);
    m_MarkerRect = squareAround(screen);
}

void CAddrSrchMapDrawer::moveMarkerTo(CPointF point, bool updatePosition) {
    CRectF old;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        old = m_MarkerRect;
        m_MarkerRect = squareAround(point);
    }
    request_redraw(old);
    request_redraw(squareAround(point));
    navcore::Map_point map;
    if (updatePosition && m_pProjection && m_pProjection->screenToMap(point, map)) {
        m_MarkerPosition = CMapDataset::mapToDegrees(map);
        m_MarkerMapPoint = map;
    }
}

void CAddrSrchMapDrawer::showMarker(bool on) {
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_bMarkerShown = on;
    }
    if (!on || !m_pProjection) return;
    CPointF screen;
    if (m_pProjection->mapToScreen(m_MarkerMapPoint, screen))
        moveMarkerTo(screen, false);
}

bool CAddrSrchMapDrawer::markerShown() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_bMarkerShown;
}

CRectF CAddrSrchMapDrawer::markerRect() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_MarkerRect;
}

float CAddrSrchMapDrawer::pulseLevel() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Pulse;
}

void CAddrSrchMapDrawer::setFirstLine(const CString& text) {
    m_FirstLine = text;
    m_InfoLayer.reset();
}

void CAddrSrchMapDrawer::setSecondLine(const CString& text) {
    m_SecondLine = text;
    m_InfoLayer.reset();
}

void CAddrSrchMapDrawer::setDistance(double metres) {
    if (metres != m_Distance) m_InfoLayer.reset();
    m_Distance = metres;
}

void CAddrSrchMapDrawer::setHousesPressed(bool on) {
    m_bHousesPressed = on;
    request_redraw(m_HousesRect);
}

bool CAddrSrchMapDrawer::addBookmarkEnabled() const {
    return result_bookmarks() != nullptr && add_bookmark_button_enabled();
}

void CAddrSrchMapDrawer::refreshUseCell() {
    IPointTarget* target = route_to_link()[1].load();
    const CString title = target ? target->getTitle() : CString();
    m_Bar.setItemText(tips, title.empty() ? CString("T_ID_TIPS") : title);
    m_Bar.setItemEnabled(tips, !title.empty());
}

int32_t CAddrSrchMapDrawer::hitRegion(CPointF p) const {
    if (holds(markerRect(), p)) return marker;
    if (holds(m_TopRect, p)) return topStrip;
    if (holds(m_BarRect, p)) return buttonBar;
    if (holds(m_HousesRect, p)) return m_bHouses ? housesButton : infoStrip;
    if (holds(m_InfoRect, p)) return infoStrip;
    return none;
}

void CAddrSrchMapDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    gc.setAntialias(true);
    if (!m_bLaidOut) layout(rect);
    const bool busyNow = busy();
    const CRectF square = markerRect();
    if (!busyNow && markerShown()) {
        if (m_pProjection) draw_route_flags(m_FrameRect, gc, *m_pProjection);
        if (CRectF::intersects(clip, square)) draw_pulsing_corner_marks(pulseLevel(), square, gc);
    }
    if (!m_FirstLine.empty() && CRectF::intersects(clip, m_InfoRect)) {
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
    if (m_bHouses && CRectF::intersects(clip, m_HousesRect)) drawHousesButton(gc);
    setFill(gc, theme_haze_color());
    gc.fillRect(m_TopRect);
    gc.fillRect(m_BarRect);
    m_Top.draw(gc);
    m_Bar.setItemEnabled(addBookmark, addBookmarkEnabled());
    refreshUseCell();
    m_Bar.draw(gc);
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Busy.draw(m_BusyRect, gc);
}

void CAddrSrchMapDrawer::drawInfoPanel(CGraphContext& gc, float W, float H) {
    gc.setAntialias(true);
    const float mw = 0.02f * W;
    setFill(gc, theme_haze_color());
    gc.fillRect({0, 0, W, H});
    gc.setFontSize(kFont, 0.4f * H);
    const float yb = 0.45f * H;
    const float x0 = mw;
    setFill(gc, theme_text_color(false));
    float D = 0;
    const CString distance = map_distance_text(m_Distance, resolve_text_id(m_Metres), resolve_text_id(m_Kilometres));
    if (!distance.empty()) {
        D = text_width(gc, distance) + mw;
        showText(gc, distance, W - D, yb);
    }
    float L = W - D;
    if (m_bHouses) {
        const float x = W - m_HousesRect.width - D - mw;
        m_HousesRect.x = m_InfoRect.x + x;
        L = x;
    }
    setFill(gc, theme_text_color(true));
    showText(gc, fit_text_to_width(m_FirstLine, gc, L - x0), x0, yb);
    setFill(gc, theme_text_color(false));
    gc.setFontSize(kFont, 0.3f * H);
    showText(gc, fit_text_to_width(m_SecondLine, gc, 0.96f * L), x0, H - 0.15f * H);
}

void CAddrSrchMapDrawer::drawHousesButton(CGraphContext& gc) {
    const bool P = m_bHousesPressed;
    const float t = theme_line_width(P);
    CRectF r = m_HousesRect;
    CRectF::inflate(r, -t, -t);
    gc.setLineWidth(t);
    const ColorF frame = theme_frame_color(P);
    gc.setStrokeColor(frame.r, frame.g, frame.b, frame.a);
    setFill(gc, theme_fill_color(false));
    gc.beginPath();
    gc.addRoundedRect(r, 0.2f, 0.3f);
    gc.drawCurrentPath(kDrawFillStroke);
    const CString caption = resolve_text_id(m_Houses);
    if (caption.empty()) return;
    float size = 0.5f * m_HousesRect.height;
    fit_font_size_to_width(gc, caption, size, 0.9f * m_HousesRect.width, 1.0f);
    gc.setFontSize(kFont, size);
    const float w = text_width(gc, caption);
    setFill(gc, frame);
    showText(gc, caption, m_HousesRect.x + (m_HousesRect.width - w) / 2, m_HousesRect.y + 0.7f * m_HousesRect.height);
}

}  // namespace zozodi
