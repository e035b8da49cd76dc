// The view's auto-zoom step and the scale that fits a map rectangle.
#include <gtest/gtest.h>

#include <cmath>

#include "navcore/geo_math.h"
#include "support/temp_dir.h"
#include "zozodi/mapscreen/CNavParamsCalcBezier.h"
#include "zozodi/mapscreen/MapViewScale.h"

namespace {

using namespace zozodi;

TEST(AutoZoomStep, RecomputesOnlyWhenTheSpeedMovesByTwoKmh) {
    navtest::TempDir none;
    CNavParamsCalcBezier rules(none.str());
    CAutoZoom zoom(rules);
    float scale = 5000;
    bool changed = false;
    // 100 km/h in 2D with the built-in rules.
    EXPECT_TRUE(zoom.step(100 / 3.6f + 0.01f, true, false, scale, scale, changed));
    EXPECT_TRUE(changed);
    EXPECT_NEAR(scale, 32300, 700);
    const struct Row {
        float kmh;
        bool asked;
    } rows[] = {{100.5f, false}, {101.9f, false}, {98.5f, true}, {99.9f, false}, {100.2f, true}};
    // Remembered after each asking: 100, then 98, then 100.
    for (const Row& r : rows) EXPECT_EQ(zoom.step(r.kmh / 3.6f + 0.001f, true, false, scale, scale, changed), r.asked) << r.kmh;
    EXPECT_FALSE(zoom.step(-1, true, false, scale, scale, changed));
    zoom.enabled = false;
    EXPECT_FALSE(zoom.step(50, true, false, scale, scale, changed));
}

TEST(FitScale, TheWidthOrTheHeightDecides) {
    // A box 1000 m wide and 500 m high around 47.14 N.
    const double lat = 47.14 * M_PI / 180, lon = 9.52 * M_PI / 180;
    const double dLon = 1000.0 / (navcore::earth_radius_m * std::cos(lat));
    const double dLat = 500.0 / navcore::earth_radius_m;
    const navcore::Map_point a = navcore::geo_to_map_point(lon, lat - dLat / 2);
    const navcore::Map_point b = navcore::geo_to_map_point(lon + dLon, lat + dLat / 2);
    // 800 x 480 pixels at 96 dpi, in millimetres.
    const float w = 800 * 25.4f / 96, h = 480 * 25.4f / 96;
    EXPECT_NEAR(fit_scale_for_map_rect(w, h, 96, 96, 96, a.x, a.y, b.x, b.y), 4724, 15);
    // Corners in another order give the same; a tall box lets the height decide.
    EXPECT_NEAR(fit_scale_for_map_rect(w, h, 96, 96, 96, b.x, b.y, a.x, a.y), 4724, 15);
    const navcore::Map_point c = navcore::geo_to_map_point(lon + dLon / 4, lat + dLat / 2);
    EXPECT_NEAR(fit_scale_for_map_rect(w, h, 96, 96, 96, a.x, a.y, c.x, c.y), 3937, 15);
}

}  // namespace
