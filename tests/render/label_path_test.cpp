// Label geometry in 26.6 legend space: paths and their corners, side
// normals and offsets, the intersection tests (also with coordinates whose
// products overflow 32 bits), the fixed-point helpers and the parabola fit.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "navcore/legendmgr/label_fixed.h"
#include "navcore/legendmgr/label_path.h"

namespace {

using navcore::fixed;
using navcore::Label_path;
using navcore::Label_point;
using navcore::Label_segment;
using navcore::Label_side;
using navcore::path_from_points;

TEST(LabelPath, CornersFollowTheWalkNotTheBoundingBox) {
    struct Row {
        std::vector<Label_point> points;
        Label_point low, high;
    } rows[] = {
        {{{0, 0}, {10, -5}}, {0, 0}, {10, -5}},
        {{{0, 10}, {10, 0}, {20, -10}}, {0, 10}, {0, 10}},
        {{{0, 0}, {10, 10}, {-5, -5}, {20, 30}}, {-5, -5}, {20, 30}},
        {{{3, 4}}, {0, 0}, {0, 0}},
    };
    for (const auto& r : rows) {
        Label_path p = path_from_points(r.points);
        EXPECT_EQ(p.low, r.low);
        EXPECT_EQ(p.high, r.high);
        // Built point by point, the same path.
        Label_path q;
        for (Label_point pt : r.points) navcore::path_add_point(q, pt);
        EXPECT_EQ(q.low, p.low);
        EXPECT_EQ(q.high, p.high);
        EXPECT_EQ(q.length, p.length);
        EXPECT_EQ(q.segments.size(), r.points.size() - 1);
    }
}

TEST(LabelPath, SegmentLengthsAreWholeAndAtLeastOne) {
    EXPECT_EQ(navcore::segment_length(5, 5, 5, 5), 1);
    EXPECT_EQ(navcore::segment_length(0, 0, 30, 40), 50);
    EXPECT_EQ(navcore::segment_length(0, 0, 1, 1), 1);
    EXPECT_EQ(navcore::segment_length(0, 0, 3, 3), 4);
    Label_path p = path_from_points({{0, 0}, {30, 40}, {30, 40}, {30, 0}});
    EXPECT_EQ(p.length, 50 + 1 + 40);
    Label_path r = navcore::reverse_path(p);
    EXPECT_EQ(r.points.front(), (Label_point{30, 0}));
    EXPECT_EQ(r.length, p.length);
}

// A path turned round is the path built from its points in reverse order:
// the same segments end to start with the same lengths, and the corners of
// the reversed walk (which differ from the forward ones where points are
// incomparable or equal).
TEST(LabelPath, ReversedPathIsThePathOfTheReversedPoints) {
    const std::vector<std::vector<Label_point>> rows = {
        {},
        {{3, 4}},
        {{0, 0}, {30, 40}},
        {{0, 10}, {10, 0}, {20, -10}},
        {{0, 0}, {30, 40}, {30, 40}, {30, 0}},
        {{0, 0}, {10, 10}, {-5, -5}, {20, 30}, {20, 30}, {-7, 100}},
        {{-2000000, 5}, {2000000, -7}, {1, 1}},
    };
    for (const auto& points : rows) {
        SCOPED_TRACE(points.size());
        const Label_path forward = path_from_points(points);
        const Label_path expected = path_from_points(std::vector<Label_point>(points.rbegin(), points.rend()));
        const Label_path r = navcore::reverse_path(forward);
        EXPECT_EQ(r.points, expected.points);
        ASSERT_EQ(r.segments.size(), expected.segments.size());
        for (size_t k = 0; k < r.segments.size(); ++k) {
            const Label_segment &a = r.segments[k], &b = expected.segments[k];
            EXPECT_EQ(std::tie(a.x0, a.y0, a.x1, a.y1, a.length), std::tie(b.x0, b.y0, b.x1, b.y1, b.length)) << k;
        }
        EXPECT_EQ(r.length, expected.length);
        EXPECT_EQ(r.low, expected.low);
        EXPECT_EQ(r.high, expected.high);
    }
}

TEST(LabelPath, SegmentIntersection) {
    struct Row {
        const char* name;
        Label_segment p, q;
        bool meet;
    } rows[] = {
        {"crossing", {0, 0, 10, 10}, {0, 10, 10, 0}, true},
        {"touching at an end", {0, 0, 10, 0}, {10, 0, 10, 10}, true},
        {"end on the other's middle", {0, 0, 10, 0}, {5, 0, 5, 10}, true},
        {"collinear overlapping", {0, 0, 10, 0}, {5, 0, 15, 0}, false},
        {"parallel", {0, 0, 10, 0}, {0, 1, 10, 1}, false},
        {"apart", {0, 0, 10, 10}, {20, 0, 30, -10}, false},
        {"lines cross outside", {0, 0, 10, 10}, {11, 0, 20, -20}, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(navcore::segments_intersect(r.p, r.q), r.meet) << r.name;
        EXPECT_EQ(navcore::segments_intersect(r.q, r.p), r.meet) << r.name;
    }
    Label_point at;
    ASSERT_TRUE(navcore::segments_intersect({0, 0, 64, 64}, {0, 64, 64, 0}, &at));
    EXPECT_EQ(at, (Label_point{32, 32}));
}

TEST(LabelPath, PathIntersectionNeedsACrossing) {
    const Label_path outer = path_from_points({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
    const Label_path inner = path_from_points({{100, 100}, {900, 100}, {900, 900}, {100, 900}, {100, 100}});
    const Label_path across = path_from_points({{500, 500}, {1500, 500}});
    EXPECT_FALSE(navcore::paths_intersect(outer, inner));
    EXPECT_FALSE(navcore::paths_intersect(inner, outer));
    EXPECT_TRUE(navcore::paths_intersect(outer, across));
    EXPECT_TRUE(navcore::paths_intersect(across, outer));
    EXPECT_FALSE(navcore::paths_intersect(Label_path{}, outer));
}

TEST(LabelPath, OutlinesOverlapWhenTheyCrossOrOneHoldsTheOther) {
    auto box = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        return navcore::outline_of(path_from_points({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}));
    };
    // A band turned by 45 degrees, whose bounding box holds the corner box
    // below without the band itself reaching it.
    const auto slanted = navcore::outline_of(path_from_points({{0, 100}, {100, 0}, {1100, 1000}, {1000, 1100}, {0, 100}}));
    const struct Row {
        const char* name;
        navcore::Label_outline a, b;
        bool overlap;
    } rows[] = {
        {"apart", box(0, 0, 100, 100), box(200, 0, 300, 100), false},
        {"crossing", box(0, 0, 100, 100), box(50, 50, 150, 150), true},
        {"inside", box(0, 0, 1000, 1000), box(100, 100, 200, 200), true},
        {"touching", box(0, 0, 100, 100), box(100, 0, 200, 100), true},
        {"slanted, crossed", slanted, box(500, 450, 600, 600), true},
        {"slanted, in its box only", slanted, box(800, 0, 1000, 150), false},
        {"slanted, inside", slanted, box(540, 540, 560, 560), true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(navcore::outlines_overlap(r.a, r.b), r.overlap) << r.name;
        EXPECT_EQ(navcore::outlines_overlap(r.b, r.a), r.overlap) << r.name;
    }
    // Points along a path by arc length, clamped at the ends.
    const Label_path bend = path_from_points({{0, 0}, {100, 0}, {100, 50}});
    size_t k = 9;
    EXPECT_EQ(navcore::point_along(bend, 40, &k), (Label_point{40, 0}));
    EXPECT_EQ(k, 0u);
    EXPECT_EQ(navcore::point_along(bend, 120, &k), (Label_point{100, 20}));
    EXPECT_EQ(k, 1u);
    EXPECT_EQ(navcore::point_along(bend, -5), (Label_point{0, 0}));
    EXPECT_EQ(navcore::point_along(bend, 500), (Label_point{100, 50}));
}

// The walker answers what point_along answers, whichever way the lengths
// go: growing (a label's glyphs), repeated, at a joint, back to the start.
TEST(LabelPath, WalkerAgreesWithPointAlong) {
    const Label_path zigzag = path_from_points({{0, 0}, {100, 0}, {100, 50}, {40, 50}, {40, 130}, {0, 130}});
    const Label_path empty;
    const Label_path single = path_from_points({{7, 9}});
    const int64_t lengths[] = {-5, 0, 30, 30, 100, 101, 149, 150, 151, 20, 210, 290, 289, 330, 500, 0, 250, -1, 400};
    for (const Label_path* path : {&zigzag, &empty, &single}) {
        navcore::Path_walker walker(*path);
        for (int64_t s : lengths) {
            size_t expected_k = 99, k = 77;
            const Label_point expected = navcore::point_along(*path, s, &expected_k);
            EXPECT_EQ(walker.point_along(s, &k), expected) << "length " << s;
            EXPECT_EQ(k, expected_k) << "length " << s;
        }
    }
}

TEST(LabelPath, SideNormalsAndOffsets) {
    struct Row {
        int32_t dx, dy, d;
        Label_point a;
    } rows[] = {
        {100, 0, 64, {0, 64}},      // toward +x: side A down the picture
        {-100, 0, 64, {0, 64}},     // toward -x: still (0, d)
        {0, 100, 64, {-64, 0}},
        {0, -100, 64, {64, 0}},
        {0, 0, 64, {-64, 0}},       // no direction: as if toward +y
        {100, 100, 64, {-45, 45}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(navcore::side_normal(r.dx, r.dy, r.d, Label_side::a), r.a) << r.dx << "," << r.dy;
        EXPECT_EQ(navcore::side_normal(r.dx, r.dy, r.d, Label_side::b), (Label_point{-r.a.x, -r.a.y}));
    }
    // One segment: both ends by one normal.
    Label_path one = navcore::offset_path(path_from_points({{0, 0}, {640, 0}}), 100, Label_side::b);
    EXPECT_EQ(one.points, (std::vector<Label_point>{{0, -100}, {640, -100}}));
    // A straight run of two segments: the joint normals are summed, so every
    // point moves by 2d.
    Label_path run = navcore::offset_path(path_from_points({{0, 0}, {640, 0}, {1280, 0}}), 100, Label_side::a);
    EXPECT_EQ(run.points, (std::vector<Label_point>{{0, 200}, {640, 200}, {1280, 200}}));
    Label_path diagonal = navcore::offset_path(path_from_points({{0, 0}, {640, 640}, {1280, 1280}}), 100, Label_side::a);
    ASSERT_EQ(diagonal.points.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const int32_t ox = diagonal.points[i].x - int32_t(640 * i), oy = diagonal.points[i].y - int32_t(640 * i);
        EXPECT_NEAR(std::hypot(ox, oy), 200.0, 3.0);
        EXPECT_LT(ox, 0);
        EXPECT_GT(oy, 0);
    }
    EXPECT_TRUE(navcore::offset_path(path_from_points({{1, 1}}), 10, Label_side::a).points.empty());

    // The band around a path is closed and holds the path inside it.
    Label_path path = path_from_points({{0, 0}, {640, 0}, {1280, 320}});
    Label_path band = navcore::label_band(path, 640);
    EXPECT_EQ(band.points.front(), band.points.back());
    EXPECT_EQ(band.points.size(), 3u + 3u + 1u);
    EXPECT_FALSE(navcore::paths_intersect(band, path_from_points({{100, 0}, {600, 0}})));
    EXPECT_TRUE(navcore::paths_intersect(band, path_from_points({{100, -1000}, {100, 1000}})));

    // A glyph box: side B corners first.
    Label_path box = navcore::glyph_box({0, 0}, {640, 0}, 768);
    EXPECT_EQ(box.points, (std::vector<Label_point>{{0, -384}, {640, -384}, {640, 384}, {0, 384}, {0, -384}}));
}

TEST(LabelPath, WideCoordinatesIntersectExactlyWhenTheyCross) {
    // 26.6 coordinates around 40,000 (625 pixels): products of differences
    // reach 10^10. Against the orientation test in 64 bits, leaving out the
    // pairs that meet within one 1/65536 of an end (rounded alike by both).
    std::mt19937 rng(11);
    std::uniform_int_distribution<int32_t> coord(0, 80000);
    auto orient = [](int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
        const int64_t v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        return (v > 0) - (v < 0);
    };
    int crossings = 0, checked = 0;
    for (int i = 0; i < 20000; ++i) {
        Label_segment p(coord(rng), coord(rng), coord(rng), coord(rng));
        Label_segment q(coord(rng), coord(rng), coord(rng), coord(rng));
        const int o1 = orient(p.x0, p.y0, p.x1, p.y1, q.x0, q.y0), o2 = orient(p.x0, p.y0, p.x1, p.y1, q.x1, q.y1);
        const int o3 = orient(q.x0, q.y0, q.x1, q.y1, p.x0, p.y0), o4 = orient(q.x0, q.y0, q.x1, q.y1, p.x1, p.y1);
        if (o1 == 0 || o2 == 0 || o3 == 0 || o4 == 0) continue;
        // Near an end the truncated fraction may round either way.
        const double denom = double(q.y0 - q.y1) * (p.x1 - p.x0) - double(p.y1 - p.y0) * (q.x0 - q.x1);
        const double t = (double(q.y0 - q.y1) * (q.x0 - p.x0) - double(q.y0 - p.y0) * (q.x0 - q.x1)) / denom;
        const double u = (double(p.x1 - p.x0) * (q.y0 - p.y0) - double(p.y1 - p.y0) * (q.x0 - p.x0)) / denom;
        auto near_end = [](double v) { return std::fabs(v) < 1e-4 || std::fabs(v - 1) < 1e-4; };
        if (near_end(t) || near_end(u)) continue;
        const bool cross = o1 != o2 && o3 != o4;
        crossings += cross;
        ++checked;
        ASSERT_EQ(navcore::segments_intersect(p, q), cross) << i;
    }
    EXPECT_GT(checked, 19000);
    EXPECT_GT(crossings, 1000);
}

TEST(LabelFixed, RangeErrorsAndRounding) {
    auto message = [](auto f) -> std::string {
        try {
            f();
        } catch (const std::range_error& e) {
            return e.what();
        }
        return "none";
    };
    const fixed two47 = fixed(1) << 47;
    EXPECT_EQ(message([] { navcore::fixdiv(5, 0); }), "fixdiv");
    EXPECT_EQ(message([&] { navcore::fixdiv(-two47, navcore::fixed_one); }), "fixdiv");       // exactly -2^47
    EXPECT_EQ(message([&] { navcore::fixdiv(two47 - 1, navcore::fixed_one); }), "none");
    EXPECT_EQ(message([&] { navcore::fixdiv(-two47, -1); }), "fixdiv");  // -2^63 / -1
    EXPECT_EQ(message([] { navcore::fixmul(fixed(1) << 32, fixed(1) << 31); }), "fixmul");    // 2^63
    EXPECT_EQ(message([] { navcore::fixmul(-(fixed(1) << 40), fixed(1) << 23); }), "fixmul");  // -2^63
    EXPECT_EQ(message([] { navcore::fixmul(fixed(1) << 30, fixed(1) << 32); }), "none");
    EXPECT_EQ(navcore::fixmul(3 * navcore::fixed_one, -navcore::fixed_one / 2), -3 * navcore::fixed_one / 2);
    EXPECT_EQ(navcore::fixdiv(3 * navcore::fixed_one, 2 * navcore::fixed_one), 3 * navcore::fixed_one / 2);
    EXPECT_EQ(navcore::fixed_det3(2 << 16, 0, 0, 0, 3 << 16, 0, 0, 0, 4 << 16), fixed(24) << 16);

    struct Row {
        fixed v;
        int32_t i;
    } rows[] = {{0x8000, 1}, {-0x8000, 0}, {0x7FFF, 0}, {-0x8001, -1}, {3 << 16, 3}, {-(3 << 16), -3}};
    for (const auto& r : rows) EXPECT_EQ(navcore::fixed_to_int(r.v), r.i) << r.v;
    EXPECT_TRUE(navcore::fixed_le_int(2 << 16, 2));
    EXPECT_FALSE(navcore::fixed_le_int((2 << 16) + 1, 2));
}

TEST(LabelPath, GeographicShapeFitsAParabola) {
    // y = (x - 320)^2 / 400 in pixels, sampled in 26.6 at uneven abscissae.
    auto parabola = [](double px) { return (px - 320.0) * (px - 320.0) / 400.0; };
    std::vector<Label_point> points;
    for (double px : {100.0, 190.0, 260.0, 330.0, 380.0, 470.0, 540.0})
        points.push_back({int32_t(px * 64), int32_t(std::lround(parabola(px) * 64))});
    // The mean of the inner points lies off the curve; the fit passes
    // through it, the ends and nothing else.
    Label_path shaped = navcore::shape_geographic(path_from_points(points));
    ASSERT_EQ(shaped.points.size(), 5u);
    const int32_t w = points.back().x - points.front().x;
    const int32_t xs[5] = {points.front().x, points.front().x + w / 4, points.front().x + w / 2,
                           points.front().x + 3 * w / 4, points.back().x};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(shaped.points[i].x, xs[i]);
    EXPECT_NEAR(shaped.points.front().y, points.front().y, 1);
    EXPECT_NEAR(shaped.points.back().y, points.back().y, 1);

    // Points all on one parabola with the mean of the inner ones on it too:
    // three points, so the mean is the middle one.
    std::vector<Label_point> three = {{0, int32_t(parabola(0) * 64)}, {320 * 64, 0}, {640 * 64, int32_t(parabola(640) * 64)}};
    Label_path fit = navcore::shape_geographic(path_from_points(three));
    ASSERT_EQ(fit.points.size(), 5u);
    for (const Label_point& p : fit.points) EXPECT_NEAR(p.y, parabola(p.x / 64.0) * 64, 1.0) << p.x;

    // Steeper than 2:1: the chord of the leftmost and rightmost points.
    std::vector<Label_point> steep = {{0, 0}, {64, 500}, {128, 300}, {200, 1000}};
    Label_path chord = navcore::shape_geographic(path_from_points(steep));
    EXPECT_EQ(chord.points, (std::vector<Label_point>{{0, 0}, {200, 1000}}));
    // All on one abscissa: no parabola, the chord.
    Label_path upright = navcore::shape_geographic(path_from_points({{5, 0}, {5, 10}, {5, 20}}));
    EXPECT_EQ(upright.points, (std::vector<Label_point>{{5, 0}, {5, 0}}));
    EXPECT_EQ(navcore::shape_geographic(path_from_points({{1, 2}, {3, 4}})).points.size(), 2u);
    EXPECT_TRUE(navcore::shape_geographic(path_from_points({{1, 2}})).points.empty());
}

}  // namespace
