/*
 * Paints the NMEA information page: a signal header, satellite signal bars, four value boxes
 * (time, elevation, speed, course), a position strip and a compass rose with a course needle and a
 * sky plot. setFix and setSatellites write the shared fields under m_Lock. draw copies them all
 * into the m_Paint snapshot once per paint and draws only from that copy, so the lock is never
 * held while drawing. The layout is recomputed only when the frame rectangle changes. Satellite
 * nodes come from allocateSatelliteInfo and go back through releaseSatelliteList.
 */
#include "zozodi/locationscreens/CNMEAInfoDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "zozodi/framework/AppRootHelpers.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/locationscreens/GpsInfoFormat.h"
#include "zozodi/locationscreens/GpsSignalStatus.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CNMEAInfoDrawer, CDrawer, "zozodi.drawer.nmeainfo")

namespace {

constexpr const char* kFace = "Tahoma";

// The largest text of the page: the value size of the screens that size their
// text by the screen (1/16 of its height), taken from the screen's shorter
// side. On a landscape screen the page's own sizes stay below it; the tall
// boxes and rows of a portrait screen would otherwise write their texts
// nearly twice that size. No limit without an application screen.
float largestPageText() {
    // Example: an 800 by 480 screen gives a cap of 30. A zero size gives infinity, so std::min
    // keeps the page's own size.
    const CPointF screen = app_screen_size();
    const float shorter = std::min(screen.x, screen.y);
    return shorter > 0 ? 0.0625f * shorter : std::numeric_limits<float>::infinity();
}
// The eight sectors run clockwise from north; gps_course_sector's result and the kCourse constants
// index this order.
constexpr const char* kSectorIds[8] = {"T_ID_GPS_COURSE_N",  "T_ID_GPS_COURSE_NE", "T_ID_GPS_COURSE_E",
                                       "T_ID_GPS_COURSE_SE", "T_ID_GPS_COURSE_S",  "T_ID_GPS_COURSE_SW",
                                       "T_ID_GPS_COURSE_W",  "T_ID_GPS_COURSE_NW"};

// A panel in the theme's normal colours: filled and outlined with the thin line.
void drawPanel(CGraphContext& gc, const CRectF& r, float radius, float control) {
    gc.setLineWidth(theme_line_width(false));
    setStroke(gc, theme_frame_color(false));
    setFill(gc, theme_fill_color(false));
    gc.addRoundedRect(r, radius, control);
    gc.drawCurrentPath(kDrawFillStroke);
}

void showAt(CGraphContext& gc, float x, float y, const CString& text) {
    gc.setTextPosition(x, y);
    show_text(gc, text);
}

// The point at bearing `degrees` (clockwise from north) and distance r from c.
CPointF bearingPoint(CPointF c, double degrees, double r) {
    // Screen y grows downward, hence the minus: bearing 0 points straight up and bearing 90 points
    // r to the right.
    const double b = degrees * M_PI / 180.0;
    return {float(c.x + r * std::sin(b)), float(c.y - r * std::cos(b))};
}

}  // namespace

CNMEAInfoDrawer::Layout CNMEAInfoDrawer::computeLayout(const CRectF& frame) {
    const float x = frame.x, y = frame.y, w = frame.width, h = frame.height;
    Layout l;
    const float m = 0.01f * w;
    // The header is placed at the origin with the frame's width and a tenth of its height; the
    // content starts below it only when frame.y is less than that tenth.
    l.header = {0.0f, 0.0f, w, 0.1f * h};
    const float top = std::max(y, 0.1f * h);
    const float cw = w - 2 * m;
    const float ch = (y + h - top) - 2 * m;
    const float rowH = ch / 4 - m;
    l.bars = {x + 2 * m, top + 2 * m, 0.2f * cw, ch - m};
    const float x2 = l.bars.x + l.bars.width + m;
    const float infoW = 0.333f * cw;
    CRectF* boxes[4] = {&l.time, &l.elevation, &l.speed, &l.course};
    // The four boxes stack down the middle column, each rowH high with a gap of m.
    for (int i = 0; i < 4; ++i) *boxes[i] = {x2, top + 2 * m + float(i) * (rowH + m), infoW, rowH};
    const float x3 = x2 + infoW + m;
    const float roseW = (x + w - 2 * m) - x3;
    l.rose = {x3, top + m, roseW, ch - rowH - m};
    // The position strip fills the bottom row beneath the rose, with the rose's width.
    l.position = {x3, y + h - m - rowH, roseW, rowH};
    CRectF square{l.rose.x + 0.1f * l.rose.width, l.rose.y + 0.1f * l.rose.height, 0.8f * l.rose.width,
                  0.8f * l.rose.height};
    // The inner 80% of the rose area is cut to a square centred on the longer side, so the ellipse
    // drawn in it is a circle.
    if (square.width > square.height) {
        square.x += (square.width - square.height) / 2;
        square.width = square.height;
    } else if (square.height > square.width) {
        square.y += (square.height - square.width) / 2;
        square.height = square.width;
    }
    l.roseSquare = square;
    return l;
}

CNMEAInfoDrawer::CNMEAInfoDrawer() {
    make_text_id(m_TimeLabel, "T_ID_GPS_TIME_GMT");
    make_text_id(m_ElevationLabel, "T_ID_GPS_ELEVATION");
    make_text_id(m_MetreUnit, "T_ID_METER_SHORT");
    make_text_id(m_SpeedLabel, "T_ID_GPS_SPEED");
    make_text_id(m_KmhUnit, "T_ID_KMH");
    make_text_id(m_CourseLabel, "T_ID_GPS_COURSE");
    for (int i = 0; i < 8; ++i) make_text_id(m_Sectors[i], kSectorIds[i]);
    make_text_id(m_Degree, "T_ID_GPS_DEGREE");
    make_text_id(m_LatitudeLabel, "T_ID_LATITUDE");
    make_text_id(m_LongitudeLabel, "T_ID_LONGITUDE");
}

CNMEAInfoDrawer::~CNMEAInfoDrawer() {
    for (TextId* t : {&m_TimeLabel, &m_ElevationLabel, &m_MetreUnit, &m_SpeedLabel, &m_KmhUnit, &m_CourseLabel,
                      &m_Degree, &m_LatitudeLabel, &m_LongitudeLabel})
        release_text_id(*t);
    for (TextId& t : m_Sectors) release_text_id(t);
    // Returns the current satellite nodes to their pool.
    releaseSatelliteList(m_Satellites);
}

void CNMEAInfoDrawer::setFix(const CLocationFix& fix, int signalStatus) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Fix = fix;
    m_SignalStatus = signalStatus;
}

// Copies the incoming list outside the lock, then under the lock replaces the list and the used
// PRNs. The used array is reallocated only when a positive channel count differs from the stored
// one. After the lock, the old nodes are released, and the old array is freed when oldArray goes
// out of scope.
void CNMEAInfoDrawer::setSatellites(int channels, int usedCount, const int32_t* usedPrns,
                                    const CSatelliteInfo* satellites) {
    // The new list, from the pool, before the lock.
    CSatelliteInfo* list = nullptr;
    CSatelliteInfo** tail = &list;
    for (const CSatelliteInfo* s = satellites; s; s = s->next) {
        CSatelliteInfo* node = allocateSatelliteInfo();
        node->prn = s->prn;
        node->elevation = s->elevation;
        node->azimuth = s->azimuth;
        node->snr = s->snr;
        node->next = nullptr;
        *tail = node;
        // Appending through the tail pointer keeps the receiver's order, which is also the order
        // of the bar rows.
        tail = &node->next;
    }
    std::unique_ptr<int32_t[]> oldArray;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (channels > 0 && channels != m_ChannelCount) {
            // The old array is moved out rather than freed here, so its release happens after the
            // lock is dropped.
            oldArray = std::move(m_UsedPrns);
            m_UsedPrns = std::make_unique<int32_t[]>(size_t(channels));
            m_ChannelCount = channels;
        }
        // The receiver's count may exceed what its array holds.
        const int capacity = m_UsedPrns ? m_ChannelCount : 0;
        m_UsedCount = usedPrns ? std::clamp(usedCount, 0, capacity) : 0;
        if (m_UsedCount > 0) std::memcpy(m_UsedPrns.get(), usedPrns, sizeof(int32_t) * size_t(m_UsedCount));
        // After the swap, list holds the previous nodes, and those are what gets released below.
        std::swap(m_Satellites, list);
    }
    // The old nodes, now that no paint can reach them.
    releaseSatelliteList(list);
}

CLocationFix CNMEAInfoDrawer::fix() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Fix;
}

int CNMEAInfoDrawer::signalStatus() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_SignalStatus;
}

int CNMEAInfoDrawer::channelCount() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_ChannelCount;
}

int CNMEAInfoDrawer::usedCount() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_UsedCount;
}

std::vector<int32_t> CNMEAInfoDrawer::usedPrns() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return std::vector<int32_t>(m_UsedPrns.get(), m_UsedPrns.get() + m_UsedCount);
}

std::vector<CNMEAInfoDrawer::Satellite> CNMEAInfoDrawer::satellites() const {
    Snapshot s;
    takeSnapshot(s);
    return s.satellites;
}

CRectF CNMEAInfoDrawer::lastFrameRect() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_LastFrame;
}

CNMEAInfoDrawer::Layout CNMEAInfoDrawer::layout() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    // Before the first draw this returns a default Layout rather than stale values.
    return m_LayoutValid ? m_Layout : Layout();
}

// Copies every shared field under one lock, so a paint sees a fix, a status, a channel count and
// satellites that belong together.
void CNMEAInfoDrawer::takeSnapshot(Snapshot& out) const {
    std::lock_guard<std::mutex> guard(m_Lock);
    out.fix = m_Fix;
    out.status = m_SignalStatus;
    out.channels = m_ChannelCount;
    out.used.assign(m_UsedPrns.get(), m_UsedPrns.get() + m_UsedCount);
    out.satellites.clear();
    for (const CSatelliteInfo* s = m_Satellites; s; s = s->next)
        out.satellites.push_back({s->prn, s->elevation, s->azimuth, s->snr});
}

// Recomputes the layout under the lock only on the first paint or when the rectangle changed, and
// records the rectangle at the end.
void CNMEAInfoDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    bool relayout = false;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        relayout = !m_LayoutValid || rect != m_LastFrame;
        if (relayout) {
            m_Layout = computeLayout(rect);
            m_LayoutValid = true;
        }
    }
    takeSnapshot(m_Paint);
    gc.setAntialias(true);
    // After a relayout, the whole rectangle serves as the clip, so the header is drawn whatever
    // the context's clip. The other parts are drawn on every paint.
    const CRectF clip = relayout ? rect : gc.getClipRect();
    if (CRectF::intersects(clip, m_Layout.header)) drawHeader(gc, m_Paint);
    drawBars(gc, m_Paint);
    drawBoxes(gc, m_Paint);
    drawPosition(gc, m_Paint);
    drawRose(gc);
    // A channel count of 0 means no satellite data yet, so only the empty rose is drawn.
    if (m_Paint.channels != 0) {
        drawNeedle(gc, m_Paint);
        drawSkyPlot(gc, m_Paint);
    }
    std::lock_guard<std::mutex> guard(m_Lock);
    m_LastFrame = rect;
}

void CNMEAInfoDrawer::drawHeader(CGraphContext& gc, const Snapshot& s) {
    const CRectF& h = m_Layout.header;
    const float thin = theme_line_width(false);
    gc.setLineWidth(thin);
    setFill(gc, theme_fill_color(false));
    gc.fillRect(h);
    setStroke(gc, theme_frame_color(false));
    gc.beginPath();
    // The rule is drawn one thin line width above the bottom edge, so it stays inside the header.
    gc.moveTo(h.x, h.y + h.height - thin);
    gc.lineTo(h.x + h.width, h.y + h.height - thin);
    gc.drawCurrentPath(kDrawStroke);
    // The status selects both the text and its colour; the font shrinks until the text fits 90% of
    // the width.
    const CString text = gpsSignalText(s.status).text();
    float size = 0.6f * h.height;
    shrink_font_to_width(gc, text, size, 0.9f * h.width, 1.0f);
    setFill(gc, gpsSignalColor(s.status));
    showAt(gc, h.x + 0.02f * h.width, h.y + 0.666f * h.height, text);
}

void CNMEAInfoDrawer::drawBars(CGraphContext& gc, const Snapshot& s) {
    const CRectF& p = m_Layout.bars;
    drawPanel(gc, p, 0.09f, 0.4f);
    const int n = s.channels;
    if (n <= 0) return;
    const float pad = 0.05f * p.width;
    // n rows at (i+1)·rowH leave a row's margin at each end: a height of 336 with 12 channels
    // gives rowH ≈ 25.85.
    const float rowH = p.height / float(n + 1);
    gc.setFontSize(kFace, std::min(0.7f * rowH, largestPageText()));
    // The label column is as wide as "000" at the row's font size.
    const float labelW = gc.getTextWidth("000", 3);
    const float trackStart = p.x + pad + labelW;
    const float trackEnd = p.x + p.width - pad;
    gc.setLineWidth(0.5f * rowH);
    gc.setStrokeColor(0.5f, 0.5f, 0.5f, 0.7f);
    for (int i = 0; i < n; ++i) {
        const float y = p.y + float(i + 1) * rowH;
        gc.beginPath();
        gc.moveTo(trackStart, y);
        gc.lineTo(trackEnd, y);
        gc.drawCurrentPath(kDrawStroke);
    }
    gc.setLineWidth(rowH / 3);
    setFill(gc, theme_text_color(false));
    const float x0 = trackStart + 0.1f * rowH;
    const float barLength = (trackEnd - trackStart) - 0.2f * rowH;
    for (int i = 0; i < n; ++i) {
        const float y = p.y + float(i + 1) * rowH;
        CString label("-");
        // Row i shows the i-th satellite of the list. Rows without a satellite show "-", and
        // satellites beyond the channel count get no row.
        if (size_t(i) < s.satellites.size()) {
            const Satellite& sat = s.satellites[size_t(i)];
            // An SNR of 99 fills the bar. Example: 45 gives f ≈ 0.45, a bar 45% long and colour
            // (1, 0.91, 0); f 0.8 gives (0.4, 1, 0).
            const float f = float(int8_t(sat.snr)) / 99.0f;
            ColorF c = f < 0.5f ? ColorF{1.0f, 2.0f * f, 0.0f, 1.0f} : ColorF{2.0f * (1.0f - f), 1.0f, 0.0f, 1.0f};
            theme_adjust_color(c);
            setStroke(gc, c);
            gc.beginPath();
            gc.moveTo(x0, y);
            gc.lineTo(x0 + f * barLength, y);
            gc.drawCurrentPath(kDrawStroke);
            // Two digits with a leading zero: PRN 7 shows "07".
            label.format("%02d", int(int8_t(sat.prn)));
        }
        showAt(gc, p.x + pad, y + 0.25f * rowH, label);
    }
}

// Draws the label centred in the upper half and the value centred in the lower half. Each starts
// from 90% of a half-line, capped by largestPageText, and shrinks to the inner width. Example: a
// box 78 high gives p 3.9, a start size of 28.08 and baselines 31.2 and 66.3 below its top.
void CNMEAInfoDrawer::drawInfoBox(CGraphContext& gc, const CRectF& b, const CString& label, const CString& value,
                                  bool framed) {
    const float p = 0.05f * b.height;
    if (framed) drawPanel(gc, b, 0.1f, 0.4f);
    const float innerW = b.width - 2 * p;
    const float lineH = b.height / 2 - 2 * p;
    const float s0 = std::min(0.9f * lineH, largestPageText());
    float size = s0;
    float width = shrink_font_to_width(gc, label, size, innerW, 1.0f);
    setFill(gc, theme_text_color(false));
    showAt(gc, b.x + p + (innerW - width) / 2, b.y + b.height / 2 - 2 * p, label);
    // The size is reset so the value does not inherit the label's shrinking.
    size = s0;
    width = shrink_font_to_width(gc, value, size, innerW, 1.0f);
    ColorF text = theme_text_color(false);
    // The value uses the theme's text colour at full opacity.
    text.a = 1.0f;
    setFill(gc, text);
    showAt(gc, b.x + p + (innerW - width) / 2, b.y + b.height - 3 * p, value);
}

void CNMEAInfoDrawer::drawBoxes(CGraphContext& gc, const Snapshot& s) {
    // A positive horizontal accuracy marks the fix as usable; otherwise all four values stay empty
    // and the boxes show only their labels.
    const bool usable = s.fix.horizontalAccuracy > 0.0;
    CString time, elevation, speed, course;
    if (usable) {
        time = gps_time_text(s.fix.fixTime);
        elevation = gps_elevation_text(s.fix.altitude, text_id_string(m_MetreUnit));
        speed = gps_speed_text(s.fix.speed, text_id_string(m_KmhUnit));
        const float d = gps_degrees(s.fix.heading);
        course = gps_course_text(d, text_id_string(m_Sectors[gps_course_sector(d)]), text_id_string(m_Degree));
    }
    drawInfoBox(gc, m_Layout.time, text_id_string(m_TimeLabel), time, true);
    drawInfoBox(gc, m_Layout.elevation, text_id_string(m_ElevationLabel), elevation, true);
    drawInfoBox(gc, m_Layout.speed, text_id_string(m_SpeedLabel), speed, true);
    drawInfoBox(gc, m_Layout.course, text_id_string(m_CourseLabel), course, true);
}

void CNMEAInfoDrawer::drawPosition(CGraphContext& gc, const Snapshot& s) {
    const CRectF& p = m_Layout.position;
    drawPanel(gc, p, 0.1f, 0.4f);
    CString latitude, longitude;
    if (s.fix.horizontalAccuracy > 0.0) {
        const CString degree = text_id_string(m_Degree);
        latitude = gps_coordinate_text(s.fix.latitude, 'N', 'S', degree);
        longitude = gps_coordinate_text(s.fix.longitude, 'E', 'W', degree);
    }
    // One panel is split into two unframed halves for latitude and longitude.
    const float half = p.width / 2;
    drawInfoBox(gc, {p.x, p.y, half, p.height}, text_id_string(m_LatitudeLabel), latitude, false);
    drawInfoBox(gc, {p.x + half, p.y, half, p.height}, text_id_string(m_LongitudeLabel), longitude, false);
}

void CNMEAInfoDrawer::drawRose(CGraphContext& gc) {
    const CRectF& r = m_Layout.roseSquare;
    gc.setLineWidth(theme_line_width(false));
    setStroke(gc, theme_frame_color(false));
    setFill(gc, theme_fill_color(false));
    gc.addEllipse(r);
    gc.drawCurrentPath(kDrawFillStroke);
    const float size = 0.1f * r.width;
    setFill(gc, theme_text_color(false));
    gc.setFontSize(kFace, size);
    const float n = gc.getTextWidth("N", 1);
    const CPointF c = r.center();
    // All four direction names are offset by the width of "N", not by their own widths: N above
    // the circle, S below it, E to its right and W to its left.
    showAt(gc, c.x - n / 2, r.y - 1.0f, text_id_string(m_Sectors[kCourseN]));
    showAt(gc, c.x - n / 2, r.y + r.height + size, text_id_string(m_Sectors[kCourseS]));
    showAt(gc, r.x + r.width + 1.0f, c.y + size / 2, text_id_string(m_Sectors[kCourseE]));
    showAt(gc, r.x - n - 1.0f, c.y + size / 2, text_id_string(m_Sectors[kCourseW]));
}

void CNMEAInfoDrawer::drawNeedle(CGraphContext& gc, const Snapshot& s) {
    const CRectF& r = m_Layout.roseSquare;
    const CPointF c = r.center();
    // The needle is two triangles sharing a base through the centre: a blue one pointing along the
    // course and a red one opposite. Example: a 206.4 square gives a length of 51.6 and a
    // half-base of 15.48.
    const double course = gps_degrees(s.fix.heading);
    const double length = 0.25 * r.width;
    const double width = 0.3 * length;
    gc.setLineWidth(theme_line_width(false));
    setStroke(gc, theme_frame_color(false));
    const struct {
        double tip;
        ColorF color;
    } halves[2] = {{course, {0.4f, 0.4f, 1.0f, 1.0f}}, {course + 180.0, {1.0f, 0.4f, 0.4f, 1.0f}}};
    for (const auto& half : halves) {
        ColorF color = half.color;
        theme_adjust_color(color);
        setFill(gc, color);
        // The base ends lie at right angles to the course, one on each side.
        const CPointF a = bearingPoint(c, course + 90.0, width);
        const CPointF tip = bearingPoint(c, half.tip, length);
        const CPointF b = bearingPoint(c, course + 270.0, width);
        gc.beginPath();
        gc.moveTo(a.x, a.y);
        gc.lineTo(tip.x, tip.y);
        gc.lineTo(b.x, b.y);
        gc.closePath();
        gc.drawCurrentPath(kDrawFillStroke);
    }
}

void CNMEAInfoDrawer::drawSkyPlot(CGraphContext& gc, const Snapshot& s) {
    const CRectF& r = m_Layout.roseSquare;
    const CPointF c = r.center();
    // Each dot's radius is twice the pressed line width.
    const float radius = 2.0f * theme_line_width(true);
    for (const Satellite& sat : s.satellites) {
        // Elevation 0 puts the satellite at 0.45 of the width from the centre, just inside the
        // circle's 0.5; elevation 90 puts it at the centre, and 60 halfway out.
        const double distance = 0.45 * r.width * std::cos(double(sat.elevation) * M_PI / 180.0);
        const CPointF p = bearingPoint(c, sat.azimuth, distance);
        // A satellite whose PRN is in the used list is drawn green; all others are drawn red.
        const bool used = std::find(s.used.begin(), s.used.end(), int32_t(sat.prn)) != s.used.end();
        if (used)
            gc.setFillColor(0.0f, 1.0f, 0.0f, 1.0f);
        else
            gc.setFillColor(1.0f, 0.0f, 0.0f, 1.0f);
        gc.fillEllipse({p.x - radius, p.y - radius, 2 * radius, 2 * radius});
    }
}

}  // namespace zozodi
