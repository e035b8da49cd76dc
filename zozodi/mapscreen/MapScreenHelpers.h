#pragma once
// Small routines of the map screen, shared by its views, its commands and
// its auto-zoom rules. Where the engine computes the same numbers (Mercator
// with its straight continuation beyond 85.0511 degrees, map units, the
// viewport record and its defaults) the helper is the engine's function
// under the map screen's name, never a second copy.
#include <cstdint>
#include <utility>
#include <vector>

#include <agg_rendering_buffer.h>
#include <json/value.h>

#include "navcore/geo_math.h"
#include "navcore/mutex.h"
#include "navcore/render/viewport_info.h"
#include "platform/tls.h"
#include "zozodi/base/CRefPtr.h"
#include "zozodi/framework/BrightnessRule.h"
#include "zozodi/framework/CNodePool.h"

namespace navcore {
class Render_manager;
}

namespace zozodi {

class CWinHandle;
class ColorSettingsList;
struct CLocationFix;

// ---- Mercator and boxes

// The engine's Mercator latitude and its inverse.
double mercator_y(double lat);
double inverse_mercator_y(double y);
// The engine's map units of a place (radians) and back.
navcore::Map_point geo_to_map_pair(double lon, double lat);
navcore::Geo_point map_to_geo_pair(int32_t x, int32_t y);

// {x0, y0, x1, y1}: longitude and latitude, or map units as doubles.
struct GeoBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// {min x, min y, max x, max y}.
struct MapBox {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const MapBox&, const MapBox&) = default;
};

void order_geo_box(GeoBox& box);
void extend_geo_box(GeoBox& box, double lon, double lat);
// The box ordered, its four corners (radians) in map units, their bounds.
MapBox geo_box_to_map_box(GeoBox box);
// The four corners through the map-to-screen transform (perspective
// included), each rounded by adding 0.5 and truncating; ordered bounds.
MapBox map_box_to_screen_box(const MapBox& box, const navcore::Map_to_screen_transform& toScreen);

// ---- numbers

double add_half_away_from_zero(double x);
const double& min_ref(const double& a, const double& b);
float abs_f(float x);
// 0.31415927 + 0.018064158 v - 0.0000074515519 v^2.
float speed_curve(float v);
// True for an object whose "x" and "y" are numbers, stored as floats;
// otherwise `out` stays as it was.
bool json_point(const Json::Value& value, float out[2]);

// ---- the engine host

bool fix_is_valid(const CLocationFix& fix);
// A copy of the host's latest fix.
CLocationFix last_fix();
// 1 for "pocketpc", 2 for "smartphone" (any letter case), else 3 (this
// program on Linux).
int platform_kind(const char* name);

// ---- the renderer's viewport

// The map commands' fresh viewport: the engine's record with one map unit
// per pixel (tilt 60 degrees, field of view 75 degrees, depth 5.0).
void viewport_info_defaults(navcore::Viewport_info& info);
void viewport_info_copy(navcore::Viewport_info& dst, const navcore::Viewport_info& src);
// Under the renderer's viewport lock.
void set_viewport_info(navcore::Render_manager& renderer, const navcore::Viewport_info& info);

// Holds the renderer's render lock: no render runs while it lives.
class RenderGuard {
public:
    explicit RenderGuard(navcore::Render_manager& renderer);
    ~RenderGuard();
    RenderGuard(const RenderGuard&) = delete;
    RenderGuard& operator=(const RenderGuard&) = delete;

private:
    navcore::Render_manager& m_Renderer;
};

// The brightness of the active colour scheme applied to the colours the
// renderer draws: handed to it as the viewport's colour source.
class CColorAdjuster : public navcore::Viewport_colour_source {
public:
    explicit CColorAdjuster(ColorSettingsList& schemes) : m_Schemes(schemes) {}
    void filter_colour(float& r, float& g, float& b, float& a) override;

private:
    ColorSettingsList& m_Schemes;
};

// A render target: RGB565 rows the view owns, described for the renderer
// (row 0 at the bottom, so the stride is negative when the rows lie top
// first in memory).
class RenderBufferDescription {
public:
    // False (and no buffer) for a size of 0 or one that cannot be held.
    bool allocate(int32_t width, int32_t height, bool topFirst);
    uint8_t* start() { return m_Pixels.data(); }
    uint8_t* end() { return m_Pixels.data() + m_Pixels.size(); }
    int32_t width() const { return m_Width; }
    int32_t height() const { return m_Height; }
    // Bytes from one row of the picture to the one above it.
    int32_t stride() const { return m_Stride; }
    agg::rendering_buffer& target() { return m_Target; }

private:
    std::vector<uint8_t> m_Pixels;
    int32_t m_Width = 0, m_Height = 0, m_Stride = 0;
    agg::rendering_buffer m_Target;
};

// ---- colour schemes

struct SchemeRouteColors {
    ColorF body, frame, passedBody, passedFrame;
};
// Scheme 1 day, 2 night (made when missing).
SchemeRouteColors scheme_route_colors(ColorSettingsList& schemes, int schemeId);
void set_scheme_route_colors(ColorSettingsList& schemes, int schemeId, const SchemeRouteColors& colors);
// The active scheme's map backdrop pair (normal, selected) with its
// brightness.
std::pair<ColorF, ColorF> map_backdrop_colors(ColorSettingsList& schemes);

// ---- holders

// A node pool of blocks of ten.
template <class Node>
using CTenNodePool = CNodePool<Node, 10>;

template <class Node>
Node* node_pool_take(CTenNodePool<Node>& pool) {
    return pool.allocate();
}
// Gives every node of a list (linked through `next`) back to the pool.
template <class Node>
void node_list_release(CTenNodePool<Node>& pool, Node*& list) {
    while (list) {
        Node* next = list->next;
        pool.release(list);
        list = next;
    }
}

// An event (manual reset, initially signalled), closed with the holder.
class CEventHolder {
public:
    CEventHolder();
    ~CEventHolder();
    CWinHandle* handle() const { return m_Handle.get(); }

private:
    CRefPtr<CWinHandle> m_Handle;
};

// A thread-local slot, freed with the holder.
class CTlsSlotHolder {
public:
    CTlsSlotHolder() : m_Slot(platform::tls_alloc()) {}
    ~CTlsSlotHolder() {
        if (m_Slot != platform::tls_out_of_indexes) platform::tls_free(m_Slot);
    }
    CTlsSlotHolder(const CTlsSlotHolder&) = delete;
    CTlsSlotHolder& operator=(const CTlsSlotHolder&) = delete;
    platform::Tls_slot slot() const { return m_Slot; }

private:
    platform::Tls_slot m_Slot;
};

}  // namespace zozodi
