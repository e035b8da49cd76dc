/*
 * Gives engine numbers the map screen's names and adds the box, rounding, buffer and colour-scheme
 * pieces its views and commands share. The box helpers go from longitude and latitude to map units
 * and then through a screen transform, bounding all four corners each time. RenderGuard and
 * set_viewport_info reach the renderer's locks. RenderBufferDescription owns the pixel rows the
 * renderer writes through its agg buffer, and the scheme functions read and write route colours in
 * the colour-scheme records.
 */
#include "zozodi/mapscreen/MapScreenHelpers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "navcore/env.h"
#include "navcore/render/render_manager.h"
#include "zozodi/base/CWinHandle.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/location/CLocationFix.h"

namespace zozodi {

double mercator_y(double lat) { return navcore::mercator(lat); }

double inverse_mercator_y(double y) { return navcore::inverse_mercator(y); }

navcore::Map_point geo_to_map_pair(double lon, double lat) { return navcore::geo_to_map_point(lon, lat); }

navcore::Geo_point map_to_geo_pair(int32_t x, int32_t y) { return navcore::map_point_to_geo(x, y); }

void order_geo_box(GeoBox& box) {
    if (box.x0 > box.x1) std::swap(box.x0, box.x1);
    if (box.y0 > box.y1) std::swap(box.y0, box.y1);
}

// Grows the box to take in the point without ordering it, so the box should already have x0 <= x1
// and y0 <= y1. A default box {0,0,0,0} extended by (10, 20) becomes {0,0,10,20} and still holds
// the origin.
void extend_geo_box(GeoBox& box, double lon, double lat) {
    box.x0 = std::min(box.x0, lon);
    box.y0 = std::min(box.y0, lat);
    box.x1 = std::max(box.x1, lon);
    box.y1 = std::max(box.y1, lat);
}

MapBox geo_box_to_map_box(GeoBox box) {
    order_geo_box(box);
    // The bounds start inverted so the first corner sets all four.
    MapBox out{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    const double corners[4][2] = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
    for (const auto& c : corners) {
        const navcore::Map_point p = navcore::geo_to_map_point(c[0], c[1]);
        out.x0 = std::min(out.x0, p.x);
        out.y0 = std::min(out.y0, p.y);
        out.x1 = std::max(out.x1, p.x);
        out.y1 = std::max(out.y1, p.y);
    }
    return out;
}

// Under perspective the four corners need not form an axis-aligned rectangle, so each one is
// transformed and the bounds of all four are kept.
MapBox map_box_to_screen_box(const MapBox& box, const navcore::Map_to_screen_transform& toScreen) {
    MapBox out{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    const int32_t corners[4][2] = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
    for (const auto& c : corners) {
        double x = c[0], y = c[1];
        toScreen.map_to_screen(x, y);
        int32_t ix = 0, iy = 0;
        // A corner beyond 32 bits pins the bound to the edge of the range.
        if (!navcore::round_coordinate(x, ix)) ix = x < 0 ? INT_MIN : INT_MAX;
        if (!navcore::round_coordinate(y, iy)) iy = y < 0 ? INT_MIN : INT_MAX;
        out.x0 = std::min(out.x0, ix);
        out.y0 = std::min(out.y0, iy);
        out.x1 = std::max(out.x1, ix);
        out.y1 = std::max(out.y1, iy);
    }
    return out;
}

double add_half_away_from_zero(double x) { return x > 0 ? x + 0.5 : x < 0 ? x - 0.5 : 0.0; }

// Returns a when the two are equal; the result refers to an argument and must not outlive it.
const double& min_ref(const double& a, const double& b) { return b < a ? b : a; }

float abs_f(float x) { return x > 0 ? x : -x; }

// At v = 100 this gives about 2.046.
float speed_curve(float v) { return 0.31415927f + 0.018064158f * v - 0.0000074515519f * v * v; }

bool json_point(const Json::Value& value, float out[2]) {
    if (!value.isObject()) return false;
    // The second pointer marks the end of the one-letter key.
    const Json::Value* x = value.find("x", "x" + 1);
    const Json::Value* y = value.find("y", "y" + 1);
    if (!x || !y || !x->isNumeric() || !y->isNumeric()) return false;
    out[0] = static_cast<float>(x->asDouble());
    out[1] = static_cast<float>(y->asDouble());
    return true;
}

// An accuracy of 0 or less makes the fix count as not valid.
bool fix_is_valid(const CLocationFix& fix) { return fix.horizontalAccuracy > 0; }

CLocationFix last_fix() {
    CLocationFix fix;
    return current_location_fix(fix);
}

// A null name is taken as the empty string.
int platform_kind(const char* name) { return navcore::platform_kind_of(navcore::String(name ? name : "")); }

void viewport_info_defaults(navcore::Viewport_info& info) {
    info = navcore::Viewport_info();
    info.map_scale_x = info.map_scale_y = 1.0f;
}

void viewport_info_copy(navcore::Viewport_info& dst, const navcore::Viewport_info& src) { dst = src; }

void set_viewport_info(navcore::Render_manager& renderer, const navcore::Viewport_info& info) {
    renderer.set_viewport_info(info);
}

RenderGuard::RenderGuard(navcore::Render_manager& renderer) : m_Renderer(renderer) { m_Renderer.render_lock.lock(); }

RenderGuard::~RenderGuard() { m_Renderer.render_lock.unlock(); }

void CColorAdjuster::filter_colour(float& r, float& g, float& b, float& a) { m_Schemes.adjustColor(r, g, b, a); }

bool RenderBufferDescription::allocate(int32_t width, int32_t height, bool topFirst) {
    // Cleared first, so a refused size leaves no pixels and a target that points at nothing.
    m_Pixels.clear();
    m_Width = m_Height = m_Stride = 0;
    m_Target.attach(nullptr, 0, 0, 0);
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return false;
    // Two bytes per pixel, rounded up to a multiple of four: width 3 gives 8 bytes per row, and
    // width 4 also gives 8.
    const int32_t rowBytes = ((2 * width + 3) / 4) * 4;
    m_Pixels.assign(static_cast<size_t>(rowBytes) * static_cast<size_t>(height), 0);
    m_Width = width;
    m_Height = height;
    // When rows are stored top first, moving up one row of the picture means moving back in
    // memory.
    m_Stride = topFirst ? -rowBytes : rowBytes;
    // The target points into m_Pixels, so it has to be attached again whenever the vector is
    // reassigned, as this method does.
    m_Target.attach(m_Pixels.data(), static_cast<unsigned>(width), static_cast<unsigned>(height), m_Stride);
    return true;
}

SchemeRouteColors scheme_route_colors(ColorSettingsList& schemes, int schemeId) {
    ColorSettings* s = schemes.getScheme(schemeId);
    return {s->getRouteBodyColor(), s->getRouteFrameColor(), s->getPassedRouteBodyColor(),
            s->getPassedRouteFrameColor()};
}

void set_scheme_route_colors(ColorSettingsList& schemes, int schemeId, const SchemeRouteColors& c) {
    ColorSettings* s = schemes.getScheme(schemeId);
    s->m_RouteBodyColor.set(c.body);
    s->m_RouteFrameColor.set(c.frame);
    s->m_PassedRouteBodyColor.set(c.passedBody);
    s->m_PassedRouteFrameColor.set(c.passedFrame);
}

std::pair<ColorF, ColorF> map_backdrop_colors(ColorSettingsList& schemes) {
    ColorSettings* active = schemes.getActive();
    // false gives the normal colour and true the selected one.
    return {active->getMapWidgetColor(false), active->getMapWidgetColor(true)};
}

CEventHolder::CEventHolder() : m_Handle(CWinHandle::createEvent(true, true)) {}

CEventHolder::~CEventHolder() = default;

}  // namespace zozodi
