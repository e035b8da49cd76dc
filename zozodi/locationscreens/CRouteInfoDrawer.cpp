/*
 * Lays out and paints the route information page: a title, a button bar, and framed panels for
 * compass, coordinates, speed, trip, street and, in route mode, remaining route and two manoeuvre
 * widgets. Setters called from other threads store values under m_Lock. draw copies the values and
 * layout under that lock and repaints only the panels the clip touches. A clip that equals a
 * panel's inner rectangle, or the dial or heading box, redraws just that value without the frame
 * and title. computeLayout turns the frame into rectangles. layOut caches them and places the
 * title panel, buttons and widgets. hitTest and areaRect answer from the cached layout.
 */
#include "zozodi/locationscreens/CRouteInfoDrawer.h"

#include <cmath>

#include "zozodi/framework/ScreenTextScale.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/locationscreens/GpsInfoFormat.h"
#include "zozodi/locationscreens/TripComputerFormat.h"
#include "zozodi/mapscreen/WidgetText.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CRouteInfoDrawer, CDrawer, "zozodi.drawer.route_info")

namespace {

constexpr const char* kFace = "Tahoma";
constexpr const char* kSectorIds[8] = {"T_ID_GPS_COURSE_N",  "T_ID_GPS_COURSE_NE", "T_ID_GPS_COURSE_E",
                                       "T_ID_GPS_COURSE_SE", "T_ID_GPS_COURSE_S",  "T_ID_GPS_COURSE_SW",
                                       "T_ID_GPS_COURSE_W",  "T_ID_GPS_COURSE_NW"};

// The colour as adjust_color_brightness gives it; the input itself is left unchanged.
ColorF adjusted(const ColorF& c) {
    ColorF out;
    adjust_color_brightness(out, c);
    return out;
}

// The panel shrunk by the margin on every side, its top below the title.
CRectF innerOf(const CRectF& p, float m, float s) {
    // Example: p = {10, 20, 50, 40}, m = 2 and s = 3 give {12, 25, 46, 33}: the top loses the
    // margin plus the title line.
    return {p.x + m, p.y + m + s, p.width - 2 * m, p.height - 2 * m - s};
}

void moveLeft(CRectF& r, float dx) { r.x -= dx; }

// Fits the text to `width` from `size` and draws it centred on `centreX`
// with its baseline at `baseline`.
void showCentred(CGraphContext& gc, const CString& text, float size, float width, float centreX, float baseline) {
    float s = size;
    // The call may lower `s` and returns the fitted width. When that width is 0 or below, the text
    // is measured after the font has been set.
    float w = shrink_font_to_width(gc, text, s, width, 1.0f);
    gc.setFontSize(kFace, s);
    if (w <= 0) w = text_width(gc, text);
    gc.setTextPosition(centreX - w / 2, baseline);
    show_text(gc, text);
}

void clearRect(CGraphContext& gc, const CRectF& r) {
    // Filling with the theme's background erases the old value before a value-only redraw.
    setFill(gc, theme_fill_color(false));
    gc.fillRect(r);
}

// The point at bearing `degrees` (clockwise from up) and distance d from c.
CPointF bearingPoint(CPointF c, double degrees, double d) {
    // Screen y grows downward, so the cosine is subtracted. At 0 degrees and d = 10 the point is
    // 10 above c; at 90 degrees it is 10 to the right.
    const double b = degrees * M_PI / 180.0;
    return {float(c.x + d * std::sin(b)), float(c.y - d * std::cos(b))};
}

void triangle(CGraphContext& gc, CPointF a, CPointF b, CPointF c, const ColorF& fill) {
    setFill(gc, fill);
    gc.beginPath();
    gc.moveTo(a.x, a.y);
    gc.lineTo(b.x, b.y);
    gc.lineTo(c.x, c.y);
    gc.closePath();
    gc.drawCurrentPath(kDrawFillStroke);
}

}  // namespace

// kManoeuvres and kManoeuvresCopy share one rectangle; an unknown index yields an empty rectangle.
CRectF CRouteInfoDrawer::Layout::area(int index) const {
    switch (index) {
        case kTripValues: return tripInner;
        case kRouteValues: return routeInner;
        case kCompassDial: return dial;
        case kHeadingBox: return headingBox;
        case kCoordinateValues: return coordinatesInner;
        case kSpeedValues: return speedInner;
        case kStreetValue: return streetInner;
        case kManoeuvres:
        case kManoeuvresCopy: return manoeuvres;
        case kTitle: return title;
        case kButtonBar: return bar;
        default: return CRectF();
    }
}

// Example with f = {0, 0, 100, 200}: the title is 18 high and the bar starts at 176. Then m = 4,
// the content spans y 22 to 172 and x 4 to 96, and one column is c = 23 wide. widget1 is {4, 22,
// 23, 63} and widget2 is {4, 89, 23, 21}. The manoeuvres area covers both, {4, 22, 23, 88}, and
// the route fills {4, 114, 23, 58} down to the content bottom.
CRouteInfoDrawer::Layout CRouteInfoDrawer::computeLayout(const CRectF& f, float SH, bool routeMode) {
    Layout l;
    l.routeMode = routeMode;
    const float X = f.x, Y = f.y, W = f.width, H = f.height;
    l.title = {X, Y, W, 0.09f * H};
    l.bar = {X, Y + H - 0.12f * H, W, 0.12f * H};
    const float m = 0.02f * H;
    const float s = 0.05f * SH;
    l.margin = m;
    l.titleLine = s;
    // The content starts a margin below the title, which ends at 0.09 H, and ends a margin above
    // the bar, which starts at 0.88 H.
    const float L = X + m, Tp = Y + 0.09f * H + m, R = X + W - m, Bt = Y + 0.88f * H - m;
    const float CW = R - L, CH = Bt - Tp;
    const float c = 0.25f * CW;

    l.widget1 = {L, Tp, c, 0.42f * CH};
    const float w1Bottom = l.widget1.y + l.widget1.height;
    l.widget2 = {L, w1Bottom + m, c, l.widget1.height / 3};
    const float w2Bottom = l.widget2.y + l.widget2.height;
    l.manoeuvres = {L, Tp, c, w2Bottom - Tp};
    l.route = {L, w2Bottom + m, c, Bt - (w2Bottom + m)};
    l.coordinates = {R - c, l.route.y, c, l.route.height};
    l.compass = {R - c, Tp, c, l.coordinates.y - Tp - m};
    // The heading line sits 1.1 title lines below the column top, leaving room for the compass
    // title.
    l.headingArea = {R - c, Tp + 1.1f * s, c, 0.0625f * SH};
    l.headingBox = {l.headingArea.x + m, l.headingArea.y, c - 2 * m, l.headingArea.height};
    const float haBottom = l.headingArea.y + l.headingArea.height;
    CRectF dial{l.compass.x + m, haBottom + m, c - 2 * m, l.compass.y + l.compass.height - (haBottom + m) - m};
    // The dial is squared by cutting its longer side and centring it. For example, a 15 wide, 25
    // high dial moves down by 5 and becomes 15 by 15.
    if (dial.width < dial.height) {
        dial.y += (dial.height - dial.width) / 2;
        dial.height = dial.width;
    } else if (dial.width > dial.height) {
        dial.x += (dial.width - dial.height) / 2;
        dial.width = dial.height;
    }
    l.dial = dial;
    const float left = L + c + m;
    // The speed, trip and street panels fill the width between the left column and the right
    // column, with a margin on each side.
    l.speed = {left, Tp, l.coordinates.x - left - m, 0.42f * CH};
    const float spBottom = l.speed.y + l.speed.height;
    l.trip = {l.speed.x, spBottom + m, l.speed.width, (Bt - (spBottom + m) - m) / 2};
    l.street = {l.speed.x, l.trip.y + l.trip.height + m, l.speed.width, l.trip.height};

    l.routeInner = innerOf(l.route, m, s);
    l.coordinatesInner = innerOf(l.coordinates, m, s);
    l.speedInner = innerOf(l.speed, m, s);
    l.tripInner = innerOf(l.trip, m, s);
    l.streetInner = innerOf(l.street, m, s);

    // Only the right-hand and middle rectangles move. The left-column rectangles keep their place,
    // and hitTest skips them without a route.
    if (!routeMode) {
        // The left column is not shown: the rest is centred.
        const float dx = (c + m) / 2;
        for (CRectF* r : {&l.compass, &l.headingArea, &l.headingBox, &l.dial, &l.coordinates, &l.speed, &l.trip,
                          &l.street, &l.coordinatesInner, &l.speedInner, &l.tripInner, &l.streetInner})
            moveLeft(*r, dx);
    }
    return l;
}

CRouteInfoDrawer::CRouteInfoDrawer() {
    // Each text id is released again in the destructor; the sector order N to NW matches
    // kSectorIds.
    for (int i = 0; i < 8; ++i) make_text_id(m_Sectors[i], kSectorIds[i]);
    make_text_id(m_Degree, "T_ID_GPS_DEGREE");
    make_text_id(m_SpeedTitle, "T_ID_GPS_SPEED");
    make_text_id(m_CoordinatesTitle, "T_ID_COORDINATES");
    make_text_id(m_RemainTitle, "T_ID_TRIP_REMAIN");
    make_text_id(m_ElapsedTitle, "T_ID_TRIP_ELAPSED");
    make_text_id(m_Metre, "T_ID_METER_SHORT");
    make_text_id(m_Km, "T_ID_KM_SHORT");
    make_text_id(m_LocationTitle, "T_ID_LOCATION");
    make_text_id(m_CompassTitle, "T_ID_COMPASS");
    make_text_id(m_Minutes, "T_ID_MINUTES_SHORT");
    make_text_id(m_Hours, "T_ID_HOURS_SHORT");
    make_text_id(m_Days, "T_ID_DAYS_SHORT");
    // Registering here makes colorsChanged arrive for the drawer's whole life; the destructor
    // unregisters first.
    ColorSettingsList::instance().addListener(this);
}

CRouteInfoDrawer::~CRouteInfoDrawer() {
    ColorSettingsList::instance().removeListener(this);
    for (TextId& t : m_Sectors) release_text_id(t);
    for (TextId* t : {&m_Degree, &m_SpeedTitle, &m_CoordinatesTitle, &m_RemainTitle, &m_ElapsedTitle, &m_Metre, &m_Km,
                      &m_LocationTitle, &m_CompassTitle, &m_Minutes, &m_Hours, &m_Days})
        release_text_id(*t);
}

// Told on any thread: the widgets take the colours at the next paint.
void CRouteInfoDrawer::colorsChanged() { m_ColorsChanged.store(true); }

void CRouteInfoDrawer::applyWidgetColors() {
    ColorF text = theme_text_color(false);
    // The widget text is made opaque whatever alpha the theme colour carries.
    text.a = 1.0f;
    for (CDistanceWidget* w : {&m_Widget1, static_cast<CDistanceWidget*>(&m_Widget2)}) {
        w->setBackgroundColor(theme_fill_color(false));
        w->setFrameColor(theme_frame_color(false));
        w->setTextColor(text);
    }
}

void CRouteInfoDrawer::setLocationRunning(std::function<bool()> running) { m_Running = std::move(running); }

void CRouteInfoDrawer::setRouteMode(bool on) {
    // A mode change has to move the columns, so the next layOut runs even for an unchanged frame.
    if (on != m_RouteMode) m_Relayout = true;
    m_RouteMode = on;
}

void CRouteInfoDrawer::layOut(const CRectF& frame) {
    // Nothing is recomputed for the same frame unless a mode change asked for it.
    if (m_LaidOut && !m_Relayout && rect_equal(frame, m_Frame)) return;
    m_Frame = frame;
    // The screen's height as the page's text sizes take it: its shorter side.
    const float SH = screen_text_height(frame.height);
    const Layout l = computeLayout(frame, SH, m_RouteMode);
    {
        // The layout is stored under the lock because hitTest, areaRect and layout() may read it
        // from other threads.
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Layout = l;
        m_HasLayout = true;
    }
    m_Relayout = false;
    m_TitlePanel.setRect(l.title);
    m_Buttons.setRect(l.bar);
    // The buttons are added on the first layout only; a relayout just moves the bar.
    if (!m_LaidOut) {
        for (const char* id : {"T_ID_BACK", "T_ID_TO_MAP", "T_ID_RESET", "T_ID_TRACKS"}) m_Buttons.addItem(id);
        m_LaidOut = true;
    }
    m_Widget1.setRect(l.widget1, CInfoWidget::kFree);
    m_Widget2.setRect(l.widget2, CInfoWidget::kFree);
    applyWidgetColors();
    // The colours were applied just above, so a pending colour change needs no second pass in
    // draw.
    m_ColorsChanged.store(false);
}

CRouteInfoDrawer::Layout CRouteInfoDrawer::layout() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Layout;
}

CRectF CRouteInfoDrawer::areaRect(int area) const {
    std::lock_guard<std::mutex> guard(m_Lock);
    // Before the first layout every area is an empty rectangle.
    return m_HasLayout ? m_Layout.area(area) : CRectF();
}

int CRouteInfoDrawer::hitTest(CPointF p) const {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_HasLayout) return -1;
    for (int i = 0; i < kAreaCount; ++i) {
        // The route column is not there without a route.
        if (!m_Layout.routeMode && (i == kRouteValues || i == kManoeuvres || i == kManoeuvresCopy)) continue;
        const CRectF r = m_Layout.area(i);
        // The first index whose rectangle contains the point wins, so lower indices take
        // precedence where areas overlap.
        if (r.x <= p.x && p.x < r.x + r.width && r.y < p.y && p.y < r.y + r.height) return i;
    }
    return -1;
}

void CRouteInfoDrawer::setFix(const CLocationFix& fix) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Values.fix = fix;
}

void CRouteInfoDrawer::setRouteTotals(const RouteTotals& totals) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Values.totals = totals;
}

void CRouteInfoDrawer::setTrip(const TripStatRecord& trip) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Values.trip = trip;
}

void CRouteInfoDrawer::setStreetText(const CString& text) {
    // The old text is let go after the lock: a paint holds its own copy.
    CString old;
    std::lock_guard<std::mutex> guard(m_Lock);
    old = m_Values.street;
    m_Values.street = text;
}

void CRouteInfoDrawer::setManoeuvresVisible(bool visible) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Values.manoeuvresVisible = visible;
}

void CRouteInfoDrawer::appendManoeuvre(const RouteRecord& record) {
    std::lock_guard<std::mutex> guard(m_Lock);
    // Only two manoeuvres are kept; later ones are ignored until clearManoeuvres resets the count.
    if (m_Values.count >= 2) return;
    m_Values.records[m_Values.count] = record;
    ++m_Values.count;
}

void CRouteInfoDrawer::clearManoeuvres() {
    std::lock_guard<std::mutex> guard(m_Lock);
    // The records stay in place; only the count decides what drawManoeuvres shows.
    m_Values.count = 0;
}

CLocationFix CRouteInfoDrawer::fix() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Values.fix;
}

RouteTotals CRouteInfoDrawer::routeTotals() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Values.totals;
}

TripStatRecord CRouteInfoDrawer::trip() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Values.trip;
}

CString CRouteInfoDrawer::streetText() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Values.street;
}

int CRouteInfoDrawer::manoeuvreCount() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Values.count;
}

bool CRouteInfoDrawer::manoeuvresVisible() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Values.manoeuvresVisible;
}

// Painting -------------------------------------------------------------------

void CRouteInfoDrawer::drawTitle(CGraphContext& gc, const CRectF& panel, float width, TextId text, float size) {
    setFill(gc, theme_text_color(false));
    // The baseline is one text size below the panel top, centred over the panel and fitted to
    // `width`.
    showCentred(gc, text_id_string(text), size, width, panel.x + panel.width / 2, panel.y + size);
}

void CRouteInfoDrawer::drawPanel(CGraphContext& gc, const CRectF& panel, const CRectF& inner, TextId title,
                                 const CRectF& clip, float size) {
    // An exact inner clip is a value-only redraw: the inside is cleared and the frame and title
    // stay as painted.
    if (rect_equal(clip, inner)) {
        clearRect(gc, inner);
        return;
    }
    gc.setLineWidth(theme_line_width(false));
    setStroke(gc, theme_frame_color(false));
    setFill(gc, theme_fill_color(false));
    gc.beginPath();
    gc.addRoundedRect(panel, 0.1f, 0.4f);
    gc.drawCurrentPath(kDrawFillStroke);
    drawTitle(gc, panel, inner.width, title, size);
}

void CRouteInfoDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    // The clip is read before painting, because each panel decides from it whether to repaint all
    // of itself, only its value, or nothing.
    const CRectF clip = gc.getClipRect();
    layOut(rect);
    if (m_ColorsChanged.exchange(false)) applyWidgetColors();
    gc.setAntialias(true);
    Values v;
    Layout l;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        v = m_Values;
        l = m_Layout;
    }
    // An injected running test, if any, replaces the location manager's own state.
    const bool running = m_Running ? m_Running() : CLocationManager::instance().isRunning();
    const float SH = screen_text_height(rect.height);
    // S is the title size (SH / 21) and V the value size (SH / 16).
    const float S = SH / 21.0f;
    const float V = 0.0625f * SH;

    if (CRectF::intersects(clip, l.title)) m_TitlePanel.draw(gc);
    if (CRectF::intersects(clip, l.bar)) m_Buttons.draw(gc);
    if (CRectF::intersects(clip, l.compass)) drawCompass(gc, clip, v, running, S, V);
    if (CRectF::intersects(clip, l.coordinates)) drawCoordinates(gc, clip, v, running, S, V);
    if (CRectF::intersects(clip, l.trip)) drawTrip(gc, clip, v, S, V);
    if (m_RouteMode && CRectF::intersects(clip, l.route)) drawRoute(gc, clip, v, running, S, V);
    if (CRectF::intersects(clip, l.street)) drawStreet(gc, clip, v, S, V);
    if (CRectF::intersects(clip, l.speed)) drawSpeed(gc, clip, v, running, S);
    // The manoeuvres are skipped while location is stopped or while hidden by
    // setManoeuvresVisible(false).
    if (m_RouteMode && running && CRectF::intersects(clip, l.manoeuvres) && v.manoeuvresVisible)
        drawManoeuvres(gc, clip, v, running);
}

void CRouteInfoDrawer::drawCompass(CGraphContext& gc, const CRectF& clip, const Values& v, bool running, float S,
                                   float V) {
    const Layout& l = m_Layout;
    // A redraw of just the dial or just the heading box leaves the panel frame and title
    // untouched.
    if (!rect_equal(clip, l.dial) && !rect_equal(clip, l.headingBox)) {
        gc.setLineWidth(theme_line_width(false));
        setStroke(gc, theme_frame_color(false));
        setFill(gc, theme_fill_color(false));
        gc.beginPath();
        gc.addRoundedRect(l.compass, 0.1f, 0.4f);
        gc.drawCurrentPath(kDrawFillStroke);
        drawTitle(gc, l.compass, l.compass.width, m_CompassTitle, S);
    }
    // A fix counts only with location running and a positive horizontal accuracy; otherwise no
    // needle is drawn.
    const bool valid = running && v.fix.horizontalAccuracy > 0.0;
    const float K = gps_degrees(v.fix.heading);
    if (CRectF::intersects(clip, l.dial)) {
        if (rect_equal(clip, l.dial)) clearRect(gc, l.dial);
        gc.setLineWidth(theme_line_width(false));
        setStroke(gc, theme_frame_color(false));
        setFill(gc, theme_fill_color(false));
        gc.beginPath();
        gc.addEllipse(l.dial);
        gc.drawCurrentPath(kDrawFillStroke);
        if (valid) {
            const CPointF c = l.dial.center();
            const double r = 0.4 * l.dial.height;
            const double b = 0.3 * r;
            setStroke(gc, theme_frame_color(false));
            // Both triangles share a base through the centre at 0.3 r, perpendicular to the tip
            // direction. The blue tip points at bearing -K and the red tip at 180 - K, so with K =
            // 90 blue points left and red right.
            triangle(gc, bearingPoint(c, 90.0 - K, b), bearingPoint(c, -K, r), bearingPoint(c, 270.0 - K, b),
                     adjusted({0.4f, 0.4f, 1.0f, 1.0f}));
            triangle(gc, bearingPoint(c, 90.0 - K, b), bearingPoint(c, 180.0 - K, r), bearingPoint(c, 270.0 - K, b),
                     adjusted({1.0f, 0.4f, 0.4f, 1.0f}));
        }
    }
    if (CRectF::intersects(clip, l.headingArea)) {
        if (rect_equal(clip, l.headingBox)) clearRect(gc, l.headingBox);
        // Without a valid fix the north sector's text is used, with K as computed from the fix.
        const int sector = valid ? gps_course_sector(K) : kCourseN;
        const CString text = gps_course_text(K, text_id_string(m_Sectors[sector]), text_id_string(m_Degree));
        setFill(gc, theme_text_color(false));
        showCentred(gc, text, V, l.headingBox.width, l.headingBox.x + l.headingBox.width / 2,
                    l.headingArea.y + l.headingArea.height - 0.1f * V);
    }
}

void CRouteInfoDrawer::drawCoordinates(CGraphContext& gc, const CRectF& clip, const Values& v, bool running,
                                       float S, float V) {
    const Layout& l = m_Layout;
    const CRectF& in = l.coordinatesInner;
    drawPanel(gc, l.coordinates, in, m_CoordinatesTitle, clip, S);
    CString latitude("-"), longitude("-");
    // Without a valid fix both lines show "-".
    if (running && v.fix.horizontalAccuracy > 0.0) {
        const CString degree = text_id_string(m_Degree);
        latitude = with_decimal_comma(gps_coordinate_text(v.fix.latitude, 'N', 'S', degree));
        longitude = with_decimal_comma(gps_coordinate_text(v.fix.longitude, 'E', 'W', degree));
    }
    setFill(gc, theme_text_color(false));
    // Both lines in the size the latitude fits in.
    float size = V;
    shrink_font_to_width(gc, latitude, size, in.width, 1.0f);
    const float cx = in.x + in.width / 2;
    // showCentred may still shrink the longitude if it is wider than the latitude in the same
    // size.
    showCentred(gc, latitude, size, in.width, cx, in.y + 0.4f * in.height);
    showCentred(gc, longitude, size, in.width, cx, in.y + 0.8f * in.height);
}

void CRouteInfoDrawer::drawTrip(CGraphContext& gc, const CRectF& clip, const Values& v, float S, float V) {
    const Layout& l = m_Layout;
    const CRectF& in = l.tripInner;
    drawPanel(gc, l.trip, in, m_ElapsedTitle, clip, S);
    const CString distance = trip_distance_text(v.trip.distance, text_id_string(m_Metre), text_id_string(m_Km));
    const CString time =
        trip_time_text(v.trip.time, text_id_string(m_Minutes), text_id_string(m_Hours), text_id_string(m_Days));
    setFill(gc, theme_text_color(false));
    // Both values share one baseline at 70% of the inner height, centred at a quarter and at three
    // quarters of the width.
    const float baseline = in.y + 0.7f * in.height;
    // Each keeps a tenth of its half free: fitted to the whole half, a
    // distance and a time that both fill theirs meet in the middle.
    const float half = 0.45f * in.width;
    showCentred(gc, distance, V, half, in.x + 0.25f * in.width, baseline);
    showCentred(gc, time, V, half, in.x + 0.75f * in.width, baseline);
}

void CRouteInfoDrawer::drawRoute(CGraphContext& gc, const CRectF& clip, const Values& v, bool running, float S,
                                 float V) {
    const Layout& l = m_Layout;
    const CRectF& in = l.routeInner;
    drawPanel(gc, l.route, in, m_RemainTitle, clip, S);
    // The remaining time shows 0 while location is stopped; the remaining distance is shown either
    // way.
    const uint32_t seconds = running ? uint32_t(uint64_t(v.totals.time)) : 0;
    const CString time = remaining_time_text(seconds, text_id_string(m_Minutes), text_id_string(m_Hours));
    const CString distance =
        remaining_distance_text(uint32_t(uint64_t(v.totals.distance)), text_id_string(m_Metre), text_id_string(m_Km));
    setFill(gc, theme_text_color(false));
    const float cx = in.x + in.width / 2;
    // The distance goes on the upper line (40%) and the time on the lower one (80%), although time
    // is drawn first.
    showCentred(gc, time, V, in.width, cx, in.y + 0.8f * in.height);
    showCentred(gc, distance, V, in.width, cx, in.y + 0.4f * in.height);
}

void CRouteInfoDrawer::drawStreet(CGraphContext& gc, const CRectF& clip, const Values& v, float S, float V) {
    const Layout& l = m_Layout;
    const CRectF& in = l.streetInner;
    drawPanel(gc, l.street, in, m_LocationTitle, clip, S);
    setFill(gc, theme_text_color(false));
    // An empty street leaves the cleared panel blank.
    if (!v.street.empty()) showCentred(gc, v.street, V, in.width, in.x + in.width / 2, in.y + 0.7f * in.height);
}

void CRouteInfoDrawer::drawSpeed(CGraphContext& gc, const CRectF& clip, const Values& v, bool running, float S) {
    const Layout& l = m_Layout;
    const CRectF& in = l.speedInner;
    drawPanel(gc, l.speed, in, m_SpeedTitle, clip, S);
    // While location is stopped the bar and number show 0 km/h.
    const int kmh = running ? speed_kmh(v.fix.speed) : 0;
    const SpeedBar bar = speed_bar(in, S, kmh);
    const ColorF black = adjusted({0.0f, 0.0f, 0.0f, 1.0f});
    gc.setLineWidth(theme_line_width(false));
    setFill(gc, black);
    setStroke(gc, black);
    gc.beginPath();
    gc.addRoundedRect(bar.bar, 0.1f, 0.4f);
    gc.drawCurrentPath(kDrawFillStroke);
    // The line is drawn over the black bar in a colour chosen from the speed; speed_bar supplies
    // its ends and width.
    setStroke(gc, adjusted(speed_bar_color(kmh)));
    gc.setLineWidth(bar.lineWidth);
    gc.beginPath();
    gc.moveTo(bar.lineFrom.x, bar.lineFrom.y);
    gc.lineTo(bar.lineTo.x, bar.lineTo.y);
    gc.drawCurrentPath(kDrawStroke);
    CString number;
    number.format("%d", kmh);
    setFill(gc, theme_text_color(false));
    // The number is fitted to half the inner width and starts from three quarters of the inner
    // height.
    showCentred(gc, number, 0.75f * in.height, in.width / 2, in.x + in.width / 2, in.y + 0.6f * in.height);
}

void CRouteInfoDrawer::drawManoeuvres(CGraphContext& gc, const CRectF&, const Values& v, bool) {
    // The first widget shows the most recently appended manoeuvre and the second the one before.
    // appendManoeuvre keeps the count at 2 or below, so both indices stay in the array.
    if (v.count >= 1) {
        m_Widget1.setNextManeuver(v.records[v.count - 1]);
        m_Widget1.paint(gc);
    }
    if (v.count >= 2) {
        m_Widget2.setNextManeuver(v.records[v.count - 2]);
        m_Widget2.paint(gc);
    }
}

}  // namespace zozodi
