/*
 * Lays out and paints the traffic settings page from the status fields the page's state copies in,
 * plus texts from the jam service and settings. draw builds the layout on its first call, then
 * paints only the parts whose rectangles meet the clip, and hitTest uses the same rectangles. The
 * status lines choose their text from the state, the status code and whether data has arrived.
 */
#include "zozodi/online/CJamSettingsMainDrawer.h"

#include <cstdio>

#include "zozodi/base/CDateTime.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/online/JamSettings.h"
#include "zozodi/online/JamSettingsPageSources.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CJamSettingsMainDrawer, CDrawer, "zozodi.drawer.jamsettings.main")

namespace {

struct PeriodItem {
    const char* label;
    int32_t ms;
};
// Labels are minutes and values are milliseconds; e.g. "5" is 5 × 60000 = 300000, matched against
// the stored update timeout.
constexpr PeriodItem kPeriods[] = {{"1", 60000}, {"2", 120000}, {"5", 300000}, {"10", 600000}, {"20", 1200000}};

// Half-open on x and open on y: a point on the left edge is inside, one on the top edge is not.
bool contains(const CRectF& r, CPointF p) { return r.x <= p.x && p.x < r.x + r.width && r.y < p.y && p.y < r.y + r.height; }

void showAt(CGraphContext& gc, const CString& text, float x, float baseline, float size) {
    gc.setFontSize(kThemeFont, size);
    gc.setTextPosition(x, baseline);
    show_text(gc, text);
}

// Codes 0 and 1 count as a result; other codes make the status lines fall back to the service's
// status text.
bool isResultStatus(int32_t status) { return status == 0 || status == 1; }

}  // namespace

CJamSettingsMainDrawer::CJamSettingsMainDrawer() {
    make_text_id(m_TRegion, "T_ID_REGION");
    make_text_id(m_TCanceled, "T_ID_CANCELED_BY_USER");
    make_text_id(m_TServiceRun, "T_ID_SERVICE_RUN");
    make_text_id(m_TServiceStop, "T_ID_SERVICE_STOP");
    make_text_id(m_TGetRegions, "T_ID_GET_REGIONS");
    make_text_id(m_TConnecting, "T_ID_CONNECTING");
    make_text_id(m_TDownloading, "T_ID_DOWNLOADING");
    make_text_id(m_TJamTimeout, "T_ID_JAM_TIMEOUT");
    make_text_id(m_TJamFreeway, "T_ID_JAM_FREEWAY");
    make_text_id(m_TYes, "T_ID_YES");
    make_text_id(m_TNo, "T_ID_NO");
    // Eleven texts, ids _00 to _10, indexed by the points value; e.g. i = 3 gives
    // "T_ID_TRAFFIC_STATUS_03".
    for (int i = 0; i <= 10; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "T_ID_TRAFFIC_STATUS_%02d", i);
        make_text_id(m_TTrafficStatus[i], id);
    }
    make_text_id(m_TReceived, "T_ID_TRAFFIC_RECIEVED");
    make_text_id(m_TKBytes, "T_ID_KBYTES");
    CStrResMgr::instance().addLanguageListener(this);
}

CJamSettingsMainDrawer::~CJamSettingsMainDrawer() {
    // The manager outlives every page: a drawer gone must not be told.
    CStrResMgr::instance().removeLanguageListener(this);
}

// ---------------------------------------------------------------- layout

void CJamSettingsMainDrawer::layout(const CRectF& rect) {
    const float X = rect.x, Y = rect.y, W = rect.width, H = rect.height;
    // Every size is a fraction of the page; for H = 600 the margin is 18, the title 54 high, the
    // bar 72 high and each row 90.
    const float m = 0.03f * H;
    m_Margin = m;
    m_TitleRect = {X, Y, W, 0.09f * H};
    m_TitlePanel.setRect(m_TitleRect);
    m_BarRect = {X, Y + H - 0.12f * H, W, 0.12f * H};
    m_Bar.setRect(m_BarRect);
    // Items are added on each layout call, and layout runs only while m_LaidOut is false, so once
    // per drawer.
    m_Bar.addItem(CString("T_ID_BACK"));
    m_Bar.addItem(CString("T_ID_TO_MAP"));
    const float titleBottom = m_TitleRect.y + m_TitleRect.height;
    m_ContentRect = {X + m, titleBottom + m, W - 2 * m, m_BarRect.y - titleBottom - 2 * m};
    const float rowH = 0.15f * H;
    m_StatusRect = {m_ContentRect.x, m_ContentRect.y, m_ContentRect.width, rowH};
    m_LightRect = {m_StatusRect.x, m_StatusRect.y, rowH, rowH};
    // The option rows and the button row, right-aligned below the status row.
    const float rowW = 0.45f * W;
    const float rowX = m_ContentRect.x + m_ContentRect.width - rowW;
    float y = m_StatusRect.y + m_StatusRect.height;
    for (CRectF* row : {&m_RegionRect, &m_FreeJamsRect, &m_PeriodRect, &m_ButtonRect}) {
        *row = {rowX, y, rowW, rowH};
        y += rowH;
    }
    const float lineX = m_ContentRect.x + m;
    // The kilobyte line fills the space left of the button row, starting one margin in from the
    // content edge and ending one margin short of the button.
    m_KilobyteRect = {lineX, m_ButtonRect.y, m_ButtonRect.x - lineX - m, m_ButtonRect.height};
    m_ServiceButton.layout(m_ButtonRect, CButton::iconLeft, false);

    fillFreeJams();
    for (const PeriodItem& p : kPeriods) m_Period.addItem(CString(p.label), p.ms);
    // A stored period no item has (the default 0 among them) leaves "1".
    m_Period.setSelection(0);
    m_Period.selectValue(jam_page_settings().updateTimeout());
    m_LaidOut = true;
}

void CJamSettingsMainDrawer::fillFreeJams() {
    m_FreeJams.clearItems();
    m_FreeJams.addItem(text_id_string(m_TYes), 1);
    m_FreeJams.addItem(text_id_string(m_TNo), 0);
    // The stored flag maps to item value 1 or 0, so the current choice stays selected after the
    // texts are rebuilt.
    m_FreeJams.selectValue(jam_page_settings().freeJams() ? 1 : 0);
}

int32_t CJamSettingsMainDrawer::hitTest(CPointF point) const {
    // The array order fixes the Hit values: the index of the first rectangle containing the point
    // is returned, so region is 0 and bar is 5.
    const CRectF* const order[] = {&m_RegionRect, &m_FreeJamsRect, &m_ButtonRect,
                                   &m_TitleRect,  &m_PeriodRect,   &m_BarRect};
    for (int32_t i = 0; i < 6; ++i)
        if (contains(*order[i], point)) return i;
    return none;
}

// ---------------------------------------------------------------- texts

CString CJamSettingsMainDrawer::dataTimeText() const {
    // The text reads hour:minute day-month-year, each zero-padded to two digits except the year;
    // e.g. hour 9 and minute 5 start it with "09:05".
    const CDateTime t = CDateTime::fromUnixTime(int64_t(m_DataTime));
    CString text;
    text.format("%02d:%02d %02d-%02d-%d", t.hour, t.minute, t.day, t.month, t.year);
    return text;
}

CString CJamSettingsMainDrawer::statusText() const {
    switch (m_State) {
        case CMainJamTransfer::kDataReceived:
            // After data arrives the upper line shows when it was made, but only for a result
            // status; an error code leaves it blank.
            return isResultStatus(m_Status) ? dataTimeText() : CString();
        case CMainJamTransfer::kIdle: {
            const std::shared_ptr<CMainJamTransfer> service = jam_page_service();
            // A list that was never asked for is no failure yet.
            if (!isResultStatus(m_Status)) return service->isAwaitingRegionList() ? CString() : service->getStatusText();
            // With a result status, an idle page reports the user's stop only when the service
            // already has regions.
            if (m_StoppedByUser && service->getRegionCount() > 0) return text_id_string(m_TCanceled);
            return CString();
        }
        case CMainJamTransfer::kConnecting:
        case CMainJamTransfer::kDownloading:
            if (m_HasData) return dataTimeText();
            return text_id_string(m_State == CMainJamTransfer::kConnecting ? m_TConnecting : m_TDownloading);
        default: return CString();
    }
}

CString CJamSettingsMainDrawer::trafficText(bool& error) const {
    error = false;
    // Points above 10 have no text and give an empty line; e.g. points 4 shows the _04 text.
    if (m_HasData && m_State != CMainJamTransfer::kIdle && isResultStatus(m_Status))
        return m_Points <= 10 ? text_id_string(m_TTrafficStatus[m_Points]) : CString();
    // An error is shown, in red, only while the service is neither idle nor holding received data
    // and the status is not a result.
    if (m_State != CMainJamTransfer::kDataReceived && m_State != CMainJamTransfer::kIdle && !isResultStatus(m_Status)) {
        error = true;
        return jam_page_service()->getStatusText();
    }
    return CString();
}

CString CJamSettingsMainDrawer::kilobyteText() const {
    CString text;
    // Last transfer first, then the total in parentheses, in kilobytes with one decimal; e.g. 1536
    // and 3072 bytes give "1,5 (3,0)" after the comma swap.
    text.format("%s: %.1f (%.1f) %s", text_id_string(m_TReceived).c_str(), double(m_LastKB), double(m_TotalKB),
                text_id_string(m_TKBytes).c_str());
    // A decimal comma, also where the texts have a point.
    text.replace('.', ',');
    return text;
}

CString CJamSettingsMainDrawer::buttonText() const {
    const std::shared_ptr<CMainJamTransfer> service = jam_page_service();
    // Without regions the button offers to fetch them; otherwise it offers to stop a running
    // service or start a stopped one.
    if (service->getRegionCount() <= 0) return text_id_string(m_TGetRegions);
    return text_id_string(service->isRunning() ? m_TServiceStop : m_TServiceRun);
}

// ---------------------------------------------------------------- status

void CJamSettingsMainDrawer::tickLight() { tick_traffic_light(m_Angle, m_LightPhase); }

void CJamSettingsMainDrawer::setKilobytes(uint32_t totalBytes, uint32_t lastBytes) {
    // A zero count keeps the previous figure; e.g. 2048 bytes become 2.0 kilobytes.
    if (totalBytes != 0) m_TotalKB = float(totalBytes) / 1024.0f;
    if (float(lastBytes) > 0.01f) m_LastKB = float(lastBytes) / 1024.0f;
}

TrafficLightView CJamSettingsMainDrawer::lightView() const {
    TrafficLightView v;
    v.color = m_LightColor;
    v.points = m_Points;
    v.hasData = m_HasData;
    v.state = m_State;
    v.angle = m_Angle;
    v.animating = m_Animating;
    v.phase = m_LightPhase;
    return v;
}

void CJamSettingsMainDrawer::fillRegions(bool redraw) { fillRegions(jam_page_service()->getRegions(), redraw); }

void CJamSettingsMainDrawer::fillRegions(const std::vector<CMainJamTransfer::Region>& regions, bool redraw) {
    // Once a non-empty list was added, later calls do nothing, so entries never repeat; an empty
    // list leaves the flag false and a later call can still fill it.
    if (m_RegionsFilled) return;
    for (const CMainJamTransfer::Region& r : regions) m_Region.addItem(r.name, r.id);
    m_Region.selectValue(jam_page_settings().region());
    m_RegionsFilled = !regions.empty();
    if (m_RegionsFilled && redraw) request_redraw(m_RegionRect);
}

void CJamSettingsMainDrawer::languageChanged() {
    // Before layout the selector is empty, and layout fills it with the current texts anyway.
    if (!m_LaidOut) return;
    fillFreeJams();
}

// ---------------------------------------------------------------- painting

void CJamSettingsMainDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    gc.setAntialias(true);
    // The first draw fixes the layout from this rect; later rects of another size do not change
    // it.
    if (!m_LaidOut) layout(rect);
    const float F = 0.06f * rect.height;
    const ColorF textColor = theme_text_color(false);

    if (CRectF::intersects(m_StatusRect, clip)) {
        draw_traffic_light(gc, m_LightRect, lightView(), jam_page_service()->isDataStale());
        const float x = m_LightRect.x + m_LightRect.width + m_Margin;
        setFill(gc, textColor);
        showAt(gc, statusText(), x, m_StatusRect.y + 0.5f * m_StatusRect.height, F);
        bool error = false;
        const CString lower = trafficText(error);
        if (error)
            gc.setFillColor(1, 0, 0, 1);
        else
            setFill(gc, textColor);
        showAt(gc, lower, x, m_StatusRect.y + 0.9f * m_StatusRect.height, 0.65f * F);
    }
    if (CRectF::intersects(m_KilobyteRect, clip)) {
        setFill(gc, textColor);
        // Shortened with "..." where it would run under the service button.
        gc.setFontSize(kThemeFont, F);
        // The fit measures with the font size set just above, the same size showAt then paints
        // with.
        const CString line = fit_text_to_width(kilobyteText(), gc, m_KilobyteRect.width);
        showAt(gc, line, m_KilobyteRect.x, m_KilobyteRect.y + 0.62f * m_KilobyteRect.height, F);
    }
    const struct {
        const CRectF& row;
        CSpinSelector& selector;
        TextId label;
    } rows[] = {{m_RegionRect, m_Region, m_TRegion},
                {m_FreeJamsRect, m_FreeJams, m_TJamFreeway},
                {m_PeriodRect, m_Period, m_TJamTimeout}};
    for (const auto& r : rows) {
        if (!CRectF::intersects(r.row, clip)) continue;
        setFill(gc, textColor);
        showAt(gc, text_id_string(r.label), m_ContentRect.x + m_Margin, r.row.y + 0.66f * r.row.height, F);
        r.selector.draw(r.row, gc, false);
    }
    if (CRectF::intersects(m_ButtonRect, clip)) {
        // The label is refreshed on each repaint of the button row, so a service start or stop
        // appears at the next redraw of that area.
        m_ServiceButton.setText(buttonText(), false);
        m_ServiceButton.draw(gc);
    }
    if (CRectF::intersects(m_TitleRect, clip)) m_TitlePanel.draw(gc);
    if (CRectF::intersects(m_BarRect, clip)) m_Bar.draw(gc);
}

}  // namespace zozodi
