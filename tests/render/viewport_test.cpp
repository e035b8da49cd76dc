/*
 * Tests the render manager's viewport: the flat and tilted map-to-screen transforms and their
 * inverses, coordinate rounding, how the display scale follows the map scale, cache purging on a
 * screen-angle change, target-buffer handling and the state where nothing can be drawn. Each test
 * builds a View. A View writes the display modes to a props file in a temporary directory, reads
 * them into Product_props and hands them to a new Render_manager in display mode 1, or 2 for the
 * tilted views. flat() or perspective() then sets up the viewport before the assertions read the
 * manager's public transforms and records.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "navcore/errors.h"
#include "navcore/geo_math.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using navcore::Map_to_screen_transform;
using navcore::Product_props;
using navcore::Render_manager;
using navcore::String;

// Day and night display modes; "Scale multiplier" 1 and a tilt that does
// not depend on the scale unless a test says otherwise.
std::string display_modes(const std::string& day_extra = "") {
    // Builds the props JSON as raw strings. day_extra is spliced into the day packet's object
    // right after its background colour, so a caller can add keys for the day mode only. It must
    // start with a comma to keep the JSON valid.
    return R"j([{"Display mode settings": [{"Packet name": "root"}, [
        [{"Packet name": "day", "Viewmodes": ["day_*"], "Map background color": [242, 239, 233, 255])j" + day_extra + R"j(}],
        [{"Packet name": "night", "Viewmodes": ["night_*"], "Map background color": [0, 0, 0, 255], "Legend halo strength": 500}]
    ]]}])j";
}

// Member order matters: the manager keeps a pointer to props, and members are destroyed in reverse
// order, so rm goes before props and the temporary directory.
struct View {
    // A failed props read is reported but is not fatal, so the manager is still built and later
    // checks show the effect. The mode is applied under the name "day".
    explicit View(const std::string& text = display_modes(), int32_t mode = 1) {
        String path = String(dir.write("default.props", text).c_str());
        String kept;
        EXPECT_TRUE(navcore::read_product_props(props, path, kept));
        rm = std::make_unique<Render_manager>(&props);
        rm->set_display_mode(mode, "day");
    }
    // A 200 x 100 view with the map origin at the lower left pixel.
    void flat(float scale = 1.0f) {
        rm->set_viewport(0, 0, 200, 100);
        rm->set_viewport_center(0, 0, 0, 0);
        rm->set_viewport_map_scale(scale);
    }
    navtest::TempDir dir;
    Product_props props;
    std::unique_ptr<Render_manager> rm;
};

// Converts (x, y) in place with the forward or the inverse method, as to_screen selects, then
// checks both values to 1e-9. The flag only picks the method, so the caller must pass the matching
// transform object.
void expect_point(const Map_to_screen_transform& t, bool to_screen, double x, double y, double ex, double ey) {
    if (to_screen)
        t.map_to_screen(x, y);
    else
        t.screen_to_map(x, y);
    EXPECT_NEAR(x, ex, 1e-9);
    EXPECT_NEAR(y, ey, 1e-9);
}

// At scale 1 with the origin anchored at pixel (0, 0), the flat transform only adds half a pixel,
// so map (10, 20) becomes (10.5, 20.5) and the inverse takes it back exactly.
TEST(Viewport, FlatTransformShiftsByTheHalfPixelAndBack) {
    View v;
    v.flat();
    expect_point(v.rm->map_to_screen, true, 10, 20, 10.5, 20.5);
    expect_point(v.rm->screen_to_map, false, 10.5, 20.5, 10, 20);

    // Conversions of whole points: rows of the buffer count upward, the
    // view's downward.
    navcore::Identity_map_view identity;
    int32_t map[2] = {10, 20}, screen[2] = {};
    ASSERT_TRUE(v.rm->map_to_screen_point(identity, screen, map));
    // 10.5 + 0.5 truncates to 11; row 21 is then counted from the bottom of the 100-pixel view,
    // giving 79.
    EXPECT_EQ(screen[0], 11);
    EXPECT_EQ(screen[1], 100 - 21);
    int32_t back[2] = {};
    ASSERT_TRUE(v.rm->screen_to_map_point(identity, back, screen));
    EXPECT_EQ(back[0], 11);  // truncated pixel 11 -> map 10.5 -> rounds up
    // The row also comes back one unit past the original 20, because the half-pixel shift is
    // rounded up on both trips.
    EXPECT_EQ(back[1], 21);
}

// round_coordinate adds a half and truncates toward zero: 2.5 gives 3, -2.2 gives -1.7 and so -1,
// -2.7 gives -2.2 and so -2, 0.49 gives 0. NaN, infinity and values outside the int32 range return
// false and leave out untouched, which the 12345 sentinel shows.
TEST(Viewport, RoundsByAddingAHalfAndTruncating) {
    struct Row {
        double v;
        bool ok;
        int32_t out;
    } rows[] = {{2.5, true, 3},     {-2.2, true, -1},  {-2.7, true, -2},         {0.49, true, 0},
                {NAN, false, 0},    {INFINITY, false, 0}, {3e9, false, 0}, {-3e9, false, 0}};
    for (const Row& row : rows) {
        int32_t out = 12345;
        EXPECT_EQ(navcore::round_coordinate(row.v, out), row.ok) << row.v;
        EXPECT_EQ(out, row.ok ? row.out : 12345) << row.v;
    }
}

// Setting the map scale it already has changes nothing: no timestamp log, and a display scale set
// by hand inside the band survives. A new scale logs old and new x/y values and moves the display
// scale in proportion: going from 100 to 101 gives first × 1.01.
TEST(Viewport, SameMapScaleTwiceLogsOnceAndForcesNothing) {
    View v;
    v.flat(100.0f);
    navcore::Viewport_info info = v.rm->get_viewport_info();
    const float first = info.display_scale;
    ASSERT_GT(first, 0.0f);
    // A display scale inside the 1.5 band stays unless a new scale forces it.
    info.display_scale = first * 1.2f;
    v.rm->set_viewport_info(info);
    navtest::LogCapture log;
    v.rm->set_viewport_map_scale(100.0f);
    EXPECT_FALSE(log.contains("updating timestamp"));
    EXPECT_EQ(v.rm->get_viewport_info().display_scale, first * 1.2f);
    v.rm->set_viewport_map_scale(101.0f);
    EXPECT_TRUE(log.contains("set_viewport_map_scale(): scale 100.000000/100.000000 -> 101.000000/101.000000, updating timestamp"));
    EXPECT_NEAR(v.rm->get_viewport_info().display_scale, first * 1.01f, first * 1e-4);
}

TEST(Viewport, DisplayScaleKeepsWithinItsBand) {
    View v;
    v.flat(1.0f);
    // What one map unit per pixel shows at the reference point (0, 0).
    const float per_scale_unit =
        static_cast<float>(navcore::map_dx_distance(static_cast<int32_t>(std::trunc(96.0 * 39.370079)), 0, 0));
    // Installs a record with the given display scale and a map scale that would show `wanted`,
    // recomputes without forcing, and returns the display scale that was kept.
    auto with_display_scale_of = [&](float shown, float wanted, bool frozen) {
        navcore::Viewport_info info = v.rm->get_viewport_info();
        info.display_scale = shown;
        info.display_scale_frozen = frozen;
        info.map_scale_x = info.map_scale_y = wanted / per_scale_unit;
        v.rm->set_viewport_info(info);
        v.rm->recompute_transform(false);
        return v.rm->get_viewport_info().display_scale;
    };
    // A ratio of 1.4 (14000 over 10000) is inside the band, so the shown scale stays. A ratio of
    // 1.6 replaces it with about 16000, unless the scale is frozen.
    EXPECT_EQ(with_display_scale_of(10000, 14000, false), 10000.0f);
    EXPECT_NEAR(with_display_scale_of(10000, 16000, false), 16000.0f, 10.0f);
    EXPECT_EQ(with_display_scale_of(10000, 16000, true), 10000.0f);
    // A new map scale always replaces it, unless frozen.
    with_display_scale_of(10000, 10000, false);
    // 12000 is only 1.2 times the old 10000, yet a new map scale still replaces the display scale.
    v.rm->set_viewport_map_scale(12000 / per_scale_unit);
    EXPECT_NEAR(v.rm->get_viewport_info().display_scale, 12000.0f, 10.0f);
    v.rm->set_display_scale_frozen(true);
    // Once frozen, even a jump to 30000 leaves the display scale at 12000.
    v.rm->set_viewport_map_scale(30000 / per_scale_unit);
    EXPECT_NEAR(v.rm->get_viewport_info().display_scale, 12000.0f, 10.0f);
}

// Setting the screen angle it already has purges nothing. A real change, even 0.01 rad, empties
// the point-marker cache and logs both the purge and the new angle.
TEST(Viewport, ScreenAngleChangePurgesPointMarkers) {
    View v;
    v.flat();
    v.rm->set_viewport_screen_angle(0.5f);
    // Plants an empty entry keyed by the root layer display so that a purge becomes visible as the
    // cache size.
    v.rm->point_marker_cache[&v.rm->layer_display_root()] = {};
    navtest::LogCapture log;
    v.rm->set_viewport_screen_angle(0.5f);
    EXPECT_EQ(v.rm->point_marker_cache.size(), 1u);
    EXPECT_FALSE(log.contains("purge_point_markers"));
    v.rm->set_viewport_screen_angle(0.51f);
    EXPECT_TRUE(v.rm->point_marker_cache.empty());
    EXPECT_TRUE(log.contains("Render_manager::purge_point_markers()"));
    EXPECT_TRUE(log.contains("Render_manager::set_viewport_screen_angle(0.510000)"));
}

// A perspective view of 200 x 100 with the reference point at (100, 60).
void perspective(View& v, float tilt, float screen_angle = 0.0f) {
    v.rm->set_viewport(0, 0, 200, 100);
    v.rm->set_viewport_reference_point(100, 60);
    // Anchors map point (5000, 7000) at the reference pixel (100, 60). The screen angle is set
    // before the tilt, and the map scale of 3 last.
    v.rm->set_viewport_center(100, 60, 5000, 7000);
    v.rm->set_viewport_screen_angle(screen_angle);
    v.rm->set_viewport_perspective_angle(tilt);
    v.rm->set_viewport_map_scale(3.0f);
}

// Mode 2 with no tilt must behave like the flat mode 1 view. Its perspective quad covers the full
// width and rows 0 to 60 (the reference row), and points map the same way and invert to within
// 1e-6.
TEST(Viewport, PerspectiveWithoutTiltIsTheFlatView) {
    View flat, tilted(display_modes(), 2);
    perspective(flat, 0.0f);
    perspective(tilted, 0.0f);
    const double corners[8] = {0, 0, 200, 0, 200, 60, 0, 60};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(tilted.rm->perspective_quad[i], corners[i], 1e-9) << i;
    ASSERT_TRUE(tilted.rm->map_to_screen.has_perspective);
    for (auto [x, y] : {std::pair{5000.0, 7000.0}, {4800.0, 7300.0}, {5600.0, 6500.0}}) {
        double fx = x, fy = y, px = x, py = y;
        flat.rm->map_to_screen.map_to_screen(fx, fy);
        tilted.rm->map_to_screen.map_to_screen(px, py);
        EXPECT_NEAR(px, fx, 1e-6);
        EXPECT_NEAR(py, fy, 1e-6);
        tilted.rm->screen_to_map.screen_to_map(px, py);
        EXPECT_NEAR(px, x, 1e-6);
        EXPECT_NEAR(py, y, 1e-6);
    }
}

TEST(Viewport, TiltedViewConvertsBothWaysAndKeepsTheReferenceLine) {
    for (float screen_angle : {0.0f, 1.5707964f}) {
        View v(display_modes(), 2);
        // 1.0471976 rad is a 60° tilt, whose cosine is 0.5: the anchor's half-pixel shift of 0.5
        // across the reference line shrinks to 0.25, giving 60.25. Under the quarter turn
        // (1.5707964 rad) the two coordinates swap roles in the checks.
        perspective(v, 1.0471976f, screen_angle);
        // The anchor lies on the reference point, where the tilt changes
        // nothing; its half-pixel shift away from the line is foreshortened
        // by the cosine of the tilt. Points round-trip.
        double ax = 5000, ay = 7000;
        v.rm->map_to_screen.map_to_screen(ax, ay);
        EXPECT_NEAR(screen_angle == 0.0f ? ax : ay, screen_angle == 0.0f ? 100.5 : 60.5, 0.01);
        EXPECT_NEAR(screen_angle == 0.0f ? ay : ax, screen_angle == 0.0f ? 60.25 : 100.25, 0.01);
        for (auto [x, y] : {std::pair{4800.0, 7100.0}, {5300.0, 6900.0}}) {
            double sx = x, sy = y;
            v.rm->map_to_screen.map_to_screen(sx, sy);
            v.rm->screen_to_map.screen_to_map(sx, sy);
            EXPECT_NEAR(sx, x, 1e-6);
            EXPECT_NEAR(sy, y, 1e-6);
        }
        // The far part of the view is cut where the visible depth ends.
        int32_t visible[4];
        // Slot 3 is the bottom edge when upright, and slot 2 the right edge under the quarter
        // turn. The cut must not extend past the view.
        v.rm->get_visible_rect(visible);
        EXPECT_LE(screen_angle == 0.0f ? visible[3] : visible[2], screen_angle == 0.0f ? 100 : 200);
    }
}

// In a tilted view, points ever farther ahead rise toward the horizon and
// points ever farther behind sink below the screen; a point behind the
// viewer's eye has no place on the screen (the projection would mirror it
// above the horizon, where route flags behind the car were drawn bunched
// together far ahead of it).
TEST(Viewport, PointsBehindTheEyeHaveNoScreenPosition) {
    View v(display_modes(), 2);
    perspective(v, 1.0471976f);
    navcore::Identity_map_view identity;
    const int32_t centre[2] = {5000, 7000};
    int32_t centre_screen[2];
    ASSERT_TRUE(v.rm->map_to_screen_point(identity, centre_screen, centre));
    for (const int direction : {1, -1}) {
        SCOPED_TRACE(direction > 0 ? "ahead" : "behind");
        int32_t previous_row = centre_screen[1];
        int refused = 0;
        // Doubling from 10 gives 24 distances, up to 83,886,080, so 7000 plus any of them still
        // fits in an int32.
        for (double distance = 10; distance < 1e8; distance *= 2) {
            const int32_t map[2] = {5000, static_cast<int32_t>(7000 + direction * distance)};
            int32_t screen[2];
            if (!v.rm->map_to_screen_point(identity, screen, map)) {
                ++refused;
                continue;
            }
            // Once one distance has been refused, any farther point that still gets a position
            // fails here.
            EXPECT_EQ(refused, 0) << "a point " << distance << " away has a position beyond one that had none";
            if (direction > 0)
                EXPECT_LE(screen[1], previous_row) << distance;
            else
                EXPECT_GE(screen[1], previous_row) << distance;
            previous_row = screen[1];
        }
        // Only the backward direction must have at least one point refused; looking ahead, every
        // distance maps.
        EXPECT_EQ(refused > 0, direction < 0);
    }
}

// At scale 1 a 40 × 10 screen rectangle turned a quarter turn covers 10 × 40 map units. The box
// must come back with its minimum corner first, whatever the turn does to the corners' order.
TEST(Viewport, ScreenRectUnderQuarterTurnGivesNormalisedBox) {
    View v;
    v.flat();
    v.rm->set_viewport_map_angle(1.5707964f);
    const int32_t rect[4] = {0, 0, 40, 10};
    int32_t box[4];
    ASSERT_TRUE(Map_to_screen_transform::screen_rect_to_map(box, rect, v.rm->screen_to_map));
    EXPECT_LE(box[0], box[2]);
    EXPECT_LE(box[1], box[3]);
    EXPECT_EQ(box[2] - box[0], 10);
    EXPECT_EQ(box[3] - box[1], 40);
}

// With a tilt set, a screen angle of 0.3 rad (neither upright nor a quarter turn) raises
// E_assertion_failed, and its message quotes the failed condition "false".
TEST(Viewport, PerspectiveAllowsOnlyUprightOrQuarterTurnedScreens) {
    View v(display_modes(), 2);
    perspective(v, 1.0f);
    try {
        v.rm->set_viewport_screen_angle(0.3f);
        FAIL() << "no exception";
    } catch (const navcore::E_assertion_failed& e) {
        EXPECT_NE(std::string(e.what()).find("\"false\""), std::string::npos) << e.what();
    }
}

// Passing a null target only resets completed_render_order to -1 and keeps the 200-pixel viewport.
// A real target also resizes the viewport to the buffer in all three places that hold it, and the
// text context keeps the screen angle.
TEST(Viewport, TargetBuffer) {
    View v;
    v.flat();
    v.rm->set_viewport_screen_angle(0.25f);
    v.rm->completed_render_order = 5;
    v.rm->set_target_buffer(nullptr);
    EXPECT_EQ(v.rm->completed_render_order, -1);
    EXPECT_EQ(v.rm->get_viewport_info().rect[2], 200);

    // 64 × 48 pixels of two bytes each, so each row spans 64 × 2 bytes.
    std::vector<uint16_t> pixels(64 * 48);
    navcore::Render_target target(reinterpret_cast<uint8_t*>(pixels.data()), 64, 48, 64 * 2);
    v.rm->completed_render_order = 5;
    v.rm->set_target_buffer(&target);
    EXPECT_EQ(v.rm->completed_render_order, -1);
    EXPECT_EQ(v.rm->target_buffer, &target);
    const int32_t expected[4] = {0, 0, 64, 48};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v.rm->viewport_rect[i], expected[i]);
        EXPECT_EQ(v.rm->get_viewport_info().rect[i], expected[i]);
        EXPECT_EQ(v.rm->text_context.viewport_rect[i], expected[i]);
    }
    EXPECT_EQ(v.rm->text_context.screen_angle, 0.25f);
}

// set_viewport_info replaces the whole record. A default record has rect[2] of 0, so the old
// rectangle is not merged in, and the transform coefficients stay as they were until a recompute.
TEST(Viewport, SetViewportInfoReplacesTheRecordWithoutUpdate) {
    View v;
    v.flat();
    const Map_to_screen_transform before = v.rm->map_to_screen;
    navcore::Viewport_info info;
    info.map_scale_x = info.map_scale_y = 7.0f;
    info.anchor_map[0] = 123;
    info.display_scale = 5000.0f;
    info.display_scale_frozen = true;
    v.rm->set_viewport_info(info);
    navcore::Viewport_info now = v.rm->get_viewport_info();
    EXPECT_EQ(now.map_scale_x, 7.0f);
    EXPECT_EQ(now.anchor_map[0], 123);
    EXPECT_EQ(now.rect[2], 0);
    EXPECT_EQ(v.rm->map_to_screen.sx, before.sx);
    EXPECT_EQ(v.rm->map_to_screen.tx, before.tx);
    // The update keeps a frozen display scale.
    v.rm->recompute_transform(true);
    EXPECT_EQ(v.rm->get_viewport_info().display_scale, 5000.0f);
}

// Each row makes the view unusable through its scale or its width, flat or tilted. The manager
// must then report that nothing can be drawn, keep finite coefficients, refuse both point
// conversions, convert metres to 0 and show a display scale of 0.
TEST(Viewport, UnusableScaleOrRectangleLeavesTheViewNotDrawable) {
    struct Row {
        const char* name;
        float scale;
        int32_t width;
        int32_t mode;
    } rows[] = {
        {"zero scale", 0.0f, 200, 1},          {"NaN scale", NAN, 200, 1},
        {"infinite scale", INFINITY, 200, 1},  {"empty rectangle", 1.0f, 0, 1},
        {"zero scale in perspective", 0.0f, 200, 2}, {"empty rectangle in perspective", 1.0f, 0, 2},
    };
    for (const Row& row : rows) {
        View v(display_modes(), row.mode);
        v.rm->set_viewport(0, 0, row.width, 100);
        // With an empty rectangle the reference point falls at x = 0.
        v.rm->set_viewport_reference_point(row.width / 2, 60);
        v.rm->set_viewport_map_scale(row.scale);
        EXPECT_FALSE(v.rm->view_drawable()) << row.name;
        const double* coefficients[] = {&v.rm->map_to_screen.sx, &v.rm->map_to_screen.tx, &v.rm->screen_to_map.sx,
                                        &v.rm->screen_to_map.ty};
        for (const double* c : coefficients) EXPECT_TRUE(std::isfinite(*c)) << row.name;
        navcore::Identity_map_view identity;
        int32_t in[2] = {1, 2}, out[2] = {};
        EXPECT_FALSE(v.rm->map_to_screen_point(identity, out, in)) << row.name;
        EXPECT_FALSE(v.rm->screen_to_map_point(identity, out, in)) << row.name;
        EXPECT_EQ(v.rm->metres_to_map_units(10.0f), 0.0f) << row.name;
        EXPECT_EQ(v.rm->get_viewport_info().display_scale, 0.0f) << row.name;
    }
}

// Each setter call must publish a whole transform. The reader may see any mix of scale and anchor,
// because the two calls are separate, but never a value taken from a half-written transform.
TEST(Viewport, ConversionsNeverSeeAHalfUpdatedTransform) {
    View v;
    v.flat(1.0f);
    std::atomic<bool> stop{false};
    std::thread setter([&] {
        for (int i = 0; i < 2000; ++i) {
            v.rm->set_viewport_map_scale(i % 2 ? 2.0f : 1.0f);
            v.rm->set_viewport_center(i % 2 ? 50 : 0, 0, 0, 0);
        }
        stop = true;
    });
    navcore::Identity_map_view identity;
    // (100, 0) at scale 1 from anchor 0 or 50 -> 101 or 151; at scale 2 -> 51 or 101.
    int bad = 0;
    while (!stop) {
        int32_t map[2] = {100, 0}, screen[2] = {};
        ASSERT_TRUE(v.rm->map_to_screen_point(identity, screen, map));
        if (screen[0] != 101 && screen[0] != 151 && screen[0] != 51) ++bad;
    }
    setter.join();
    EXPECT_EQ(bad, 0);
}

TEST(Viewport, MetresAndMapScaleForDisplayScaleAgree) {
    View v;
    v.flat(1.0f);
    const double per_unit = navcore::map_dx_distance(1, 0, 0);
    // At scale 1 and the reference point (0, 0), metres are map units times the ground length of
    // one unit there; the reverse conversion returns 1000 to within 0.01.
    EXPECT_NEAR(v.rm->map_units_to_metres(1000.0f), 1000.0 * per_unit, 1e-3);
    EXPECT_NEAR(v.rm->metres_to_map_units(static_cast<float>(1000.0 * per_unit)), 1000.0, 1e-2);
    // 1:10000 at 96 dpi is 2.6458 m of ground per pixel.
    EXPECT_NEAR(navcore::map_scale_for_display_scale(10000.0f, 0, 0, 96.0f) * per_unit, 2.6458, 1e-3);
}

}  // namespace
