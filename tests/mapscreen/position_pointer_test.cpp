/*
 * Exercises the position pointer's free functions: the rotate and polar-offset geometry, the speed
 * taken from the map dataset's latest fix, and the 2D and 3D pointers, whose drawing is checked as
 * the call strings a RecordingGraphContext keeps. Results depend on shared singletons, so each
 * test first sets the speed and any MainSettings it relies on. The 3D arrow places its points
 * through an IMapViewProjection.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "framework/recording_graph_context.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/host/MapSettings.h"
#include "zozodi/mapscreen/MapViewProjection.h"
#include "zozodi/mapscreen/NavViewSettings.h"
#include "zozodi/mapscreen/PositionPointer.h"

namespace {

using namespace zozodi;
using frametest::RecordingGraphContext;
constexpr float pi = std::numbers::pi_v<float>;

// The engine host's latest fix moves at `speed` m/s.
void setSpeed(double speed) {
    CLocationFix fix;
    fix.speed = speed;
    CMapDataset::instance().onLocation(fix);
}

// A tilted map: 100 map units a millimetre across, twice that along the
// depth; map (1000, 5000) lies at (50, 50).
struct TiltedView : IMapViewProjection {
    bool mapToScreen(navcore::Map_point m, CPointF& out) override {
        // For example, map (1100, 4800) lands at (51, 51): 100 units east is one millimetre right,
        // and 200 units south is one millimetre down.
        out = {50 + float(m.x - 1000) / 100, 50 - float(m.y - 5000) / 200};
        return true;
    }
    bool screenToMap(CPointF s, navcore::Map_point& out) override {
        out = {int32_t(std::lround(1000 + (s.x - 50) * 100)), int32_t(std::lround(5000 - (s.y - 50) * 200))};
        return true;
    }
    float getScale() override { return 1000; }
    CPointF viewSizeMm() override { return {100, 80}; }
};

struct BlindView : TiltedView {
    bool screenToMap(CPointF, navcore::Map_point&) override { return false; }
};

TEST(PointerGeometry, RotatePoint) {
    // Angle 0 hands the point back bit for bit.
    const CPointF p{0.1f, 1e-30f}, centre{3.3f, 4.7f};
    CPointF out{-1, -1};
    rotate_point(out, p, 0.0f, centre);
    // memcmp checks the exact bits, including the tiny 1e-30 y, so a zero angle must leave the
    // point untouched rather than merely close.
    EXPECT_EQ(std::memcmp(&out, &p, sizeof p), 0);

    // Clockwise on a screen whose y points down.
    rotate_point(out, {1, 0}, pi / 2, {0, 0});
    EXPECT_NEAR(out.x, 0, 1e-6);
    EXPECT_NEAR(out.y, 1, 1e-6);
    rotate_point(out, {5, 2}, pi, {4, 4});
    EXPECT_NEAR(out.x, 3, 1e-5);
    EXPECT_NEAR(out.y, 6, 1e-5);
}

TEST(PointerGeometry, PolarOffsetTruncatesTowardZero) {
    struct Case {
        navcore::Map_point from;
        float angle;
        int32_t distance;
        navcore::Map_point want;
    };
    const int32_t top = std::numeric_limits<int32_t>::max();
    // x moves by cos times distance and y by sin times distance, each truncated toward zero. In
    // the first case 10 cos 0.5 = 8.78 becomes 8. The last case clamps at the int32 maximum
    // instead of wrapping.
    const Case cases[] = {
        {{100, 200}, 0.5f, 10, {108, 204}},        // 8.78, 4.79
        {{100, 200}, pi - 0.5f, 10, {92, 204}},    // -8.78 -> -8
        {{100, 200}, -0.5f, 10, {108, 196}},       // -4.79 -> -4
        {{0, 0}, pi / 2, 2000, {0, 1999}},         // sin just below 1, cos -4e-8
        {{top - 5, 0}, 0.0f, 100, {top, 0}},       // stops at the limit
    };
    for (const Case& c : cases) {
        navcore::Map_point out;
        polar_offset(out, c.from, c.angle, c.distance);
        EXPECT_EQ(out.x, c.want.x) << c.angle;
        EXPECT_EQ(out.y, c.want.y) << c.angle;
    }
}

TEST(PositionPointer, CurrentSpeedIsTheLastFixes) {
    setSpeed(12.5);
    EXPECT_FLOAT_EQ(current_speed(), 12.5f);
    EXPECT_TRUE(vehicle_moving());
    setSpeed(0.25);
    EXPECT_FLOAT_EQ(current_speed(), 0.25f);
    EXPECT_FALSE(vehicle_moving());
}

TEST(PositionPointer, DotWhileStandingArrowWhileMovingOrForced) {
    const CRectF rect{10, 20, 20, 20};  // a = 3, centre (20, 30)
    // The dot is the rect inset by a on every side (20 - 2 x 3 = 14). The arrow's tip is the top
    // centre, and its base corners lie 7 either side of the centre on the bottom edge.
    const std::vector<std::string> dot{"addEllipse(13,23,14,14)"};
    const std::vector<std::string> up{"moveTo(27,40)", "lineTo(13,40)", "lineTo(20,20)", "closePath()"};
    struct Case {
        double speed;
        bool force;
        std::vector<std::string> want;
    };
    // 0.99 against 1.0 pins the threshold at exactly 1 m/s, and force draws the arrow even when
    // standing.
    const Case cases[] = {{0, false, dot}, {0.99, false, dot}, {1.0, false, up}, {30, false, up}, {0, true, up}};
    for (const Case& c : cases) {
        setSpeed(c.speed);
        RecordingGraphContext gc;
        draw_pointer_2d(rect, 0, gc, c.force);
        EXPECT_EQ(gc.calls, c.want) << c.speed << " " << c.force;
    }

    // Heading east: the tip on the right, turned about the centre.
    setSpeed(5);
    RecordingGraphContext gc;
    // Turning the tip's offset (0, -10) clockwise by a quarter gives (10, 0), so the tip moves
    // from (20, 20) to (30, 30). The base offset (7, 10) becomes (-10, 7), giving (10, 37).
    draw_pointer_2d(rect, pi / 2, gc, false);
    EXPECT_EQ(gc.calls, (std::vector<std::string>{"moveTo(10,37)", "lineTo(10,23)", "lineTo(30,30)", "closePath()"}));
}

TEST(PositionPointer, ThreeDimensionalDotRestsFlattenedOnTheBottomEdge) {
    setSpeed(0);
    MainSettings& main = MainSettings::instance();
    // The dot's height is 14 times the cosine of the perspective angle, and its bottom stays on
    // the rect's bottom edge, y = 40. The last check requires this setting to tilt past 60
    // degrees.
    main.setPerspectiveAngle(255);
    const float cosine = std::cos(perspective_angle(main));
    RecordingGraphContext gc;
    draw_pointer_3d({10, 20, 20, 20}, 1.0f, gc, nullptr);
    ASSERT_EQ(gc.calls.size(), 1u);
    const float flat = 14 * cosine;
    EXPECT_EQ(gc.calls[0], "addEllipse(13," + RecordingGraphContext::num(40 - flat) + ",14," +
                               RecordingGraphContext::num(flat) + ")");
    EXPECT_LT(flat, 14 * 0.5f);
}

// The points of "name(x,y)" calls in order.
std::vector<CPointF> points(const std::vector<std::string>& calls) {
    std::vector<CPointF> out;
    for (const std::string& c : calls) {
        CPointF p;
        const size_t open = c.find('(');
        if (std::sscanf(c.c_str() + open, "(%f,%f)", &p.x, &p.y) == 2) out.push_back(p);
    }
    return out;
}

TEST(PositionPointer, ThreeDimensionalArrowLiesAheadOnTheTiltedMap) {
    setSpeed(10);
    TiltedView view;
    // Base point (50, 50) is map (1000, 5000); k = 100 map units a
    // millimetre, so the tip is 2000 units ahead and the base points 700
    // units aside (each truncated, so up to one unit short).
    const CRectF rect{40, 30, 20, 20};
    struct Case {
        float heading;
        std::vector<CPointF> want;  // tip, base, base
    };
    // North: 2000 units up the map is 2000 / 200 = 10 mm up, and 700 aside is 7 mm. East: 2000 /
    // 100 = 20 mm right, and 700 along the depth is 3.5 mm.
    const Case cases[] = {
        // North: straight up the screen, foreshortened to half.
        {0, {{50, 40}, {43, 50}, {57, 50}}},
        // East: to the right, at full length.
        {pi / 2, {{70, 50}, {50, 46.5f}, {50, 53.5f}}},
    };
    for (const Case& c : cases) {
        RecordingGraphContext gc;
        draw_pointer_3d(rect, c.heading, gc, &view);
        ASSERT_EQ(gc.calls.size(), 4u);
        EXPECT_EQ(gc.calls[0].rfind("moveTo", 0), 0u);
        EXPECT_EQ(gc.calls[3], "closePath()");
        const std::vector<CPointF> got = points(gc.calls);
        ASSERT_EQ(got.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            // 0.02 absorbs the truncation of one map unit, which is 0.01 mm across or 0.005 mm
            // along the depth.
            EXPECT_NEAR(got[i].x, c.want[i].x, 0.02) << c.heading << " " << i;
            EXPECT_NEAR(got[i].y, c.want[i].y, 0.02) << c.heading << " " << i;
        }
    }

    // A view that cannot convert: the flat arrow.
    BlindView blind;
    RecordingGraphContext gc;
    // The flat arrow for this rect has its tip at the top centre (50, 30) and its base 7 mm either
    // side of (50, 50).
    draw_pointer_3d(rect, 0, gc, &blind);
    EXPECT_EQ(gc.calls, (std::vector<std::string>{"moveTo(57,50)", "lineTo(43,50)", "lineTo(50,30)", "closePath()"}));
}

TEST(PositionPointer, PositionPointerFollowsTheViewModeAndNeverForcesTheArrow) {
    setSpeed(0);
    TiltedView view;
    MainSettings& main = MainSettings::instance();
    // Standing still, both modes draw the dot followed by drawCurrentPath(3). Only mode 0 gives
    // the round 2D dot; mode 1 flattens it but keeps its left edge at 13.
    for (int mode : {0, 1}) {
        main.setView3D(mode);
        RecordingGraphContext gc;
        draw_position_pointer({10, 20, 20, 20}, 0.3f, gc, &view);
        ASSERT_EQ(gc.calls.size(), 2u) << mode;
        EXPECT_EQ(gc.calls[0].rfind("addEllipse(13,", 0), 0u) << gc.calls[0];
        EXPECT_EQ(gc.calls[0] == "addEllipse(13,23,14,14)", mode == 0) << gc.calls[0];
        EXPECT_EQ(gc.calls[1], "drawCurrentPath(3)");
    }
    setSpeed(2);
    main.setView3D(1);
    RecordingGraphContext gc;
    draw_position_pointer({40, 30, 20, 20}, 0, gc, &view);
    ASSERT_FALSE(gc.calls.empty());
    // Moving in 3D over the tilted view, the tip lies 10 mm above the base, as in the north case,
    // so y = 40.
    EXPECT_NEAR(points(gc.calls).front().y, 40, 0.02);
    main.setView3D(0);
}

TEST(PositionPointer, HeadingsAreDrawnLessTheMapRotationIn2DOnly) {
    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir(tmp.str());
    {
        CProfile profile;
        profile.Init("settings.db");
        MapSettings record(profile);
        record.m_Heading.set(0.5);
        struct Case {
            int mode;
            bool is3D;
            float want;
        };
        for (const Case& c : {Case{1, false, 0.5f}, Case{1, true, 1.0f}, Case{0, false, 1.0f}, Case{0, true, 1.0f}}) {
            record.m_Rotation.set(c.mode);
            // The mode angle is the stored heading only with rotation mode 1. The pointer
            // subtracts it from 1.0 only in 2D, so just the first case gives 0.5.
            EXPECT_FLOAT_EQ(record.getModeAngle(), c.mode == 1 ? 0.5f : 0.0f);
            EXPECT_FLOAT_EQ(pointer_angle(1.0f, c.is3D, record), c.want) << c.mode << " " << c.is3D;
        }
    }
}

}  // namespace
