/*
 * Picks map scales. CAutoZoom turns a speed into a scale through its rules, and
 * fit_scale_for_map_rect finds the scale at which a rectangle of map units fills a view.
 */
#include "zozodi/mapscreen/MapViewScale.h"

#include <algorithm>
#include <cmath>

#include "navcore/geo_math.h"
#include "platform/log.h"
#include "zozodi/mapscreen/CNavParamsCalcBezier.h"

namespace zozodi {

bool CAutoZoom::step(float speedMs, bool remember, bool is3D, float currentScale, float& scale, bool& changed) {
    changed = false;
    if (!enabled || speedMs < 0) return false;
    // Truncated km/h: 13.9 m/s gives 50.04, so 50.
    const float v = std::trunc(speedMs * 3.6f);
    // Goes on only when the speed differs from the last remembered one by more than 1 km/h: 50
    // after 49 stops here, 50 after 48 goes on. A NaN speed also stops here.
    if (!(std::fabs(v - lastSpeedKmh) > 1.0f)) return false;
    platform::log_printf("CNavcoreDrawer::autoScale(%.6f,%d) enabled(%d)", double(speedMs), remember ? 1 : 0,
                         enabled ? 1 : 0);
    const float advice = m_Rules.calc_scale(v, is3D);
    platform::log_printf("CNavcoreDrawer::autoScale speed(%.6f) scale current(%.6f) new(%.6f)", double(v),
                         double(currentScale), double(advice));
    if (advice > 0 && std::fabs(advice - currentScale) > 0.001f) {
        // Clamped to 500..50,000,000, while the test above compares the unclamped advice.
        scale = std::clamp(advice, 500.0f, 50000000.0f);
        changed = true;
    }
    // Without `remember` the baseline stays, so the next call compares against the same old speed.
    if (remember) lastSpeedKmh = v;
    // True whenever the speed changed enough, even when the scale stayed.
    return true;
}

float fit_scale_for_map_rect(float widthMm, float heightMm, float targetDpiX, float targetDpiY, float screenDpi,
                             int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const navcore::Geo_point sw = navcore::map_point_to_geo(std::min(x1, x2), std::min(y1, y2));
    const navcore::Geo_point ne = navcore::map_point_to_geo(std::max(x1, x2), std::max(y1, y2));
    // The longer of the southern and northern edges, and likewise of the two sides, so the
    // rectangle fits at either edge.
    const double width = std::max(navcore::great_circle_distance(sw.lon, sw.lat, ne.lon, sw.lat),
                                  navcore::great_circle_distance(sw.lon, ne.lat, ne.lon, ne.lat));
    const double height = std::max(navcore::great_circle_distance(sw.lon, sw.lat, sw.lon, ne.lat),
                                   navcore::great_circle_distance(ne.lon, sw.lat, ne.lon, ne.lat));
    const double pixelsWide = widthMm * targetDpiX * 0.03937008;
    const double pixelsHigh = heightMm * targetDpiY * 0.03937008;
    // A view with no width or height gives 0.
    if (!(pixelsWide > 0) || !(pixelsHigh > 0)) return 0.0f;
    const double across = width * 39.37007874 * screenDpi / pixelsWide;
    const double up = height * 39.37007874 * screenDpi / pixelsHigh;
    return static_cast<float>(std::max(across, up));
}

}  // namespace zozodi
