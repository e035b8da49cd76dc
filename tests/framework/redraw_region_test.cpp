/*
 * These tests cover CRedrawRegion, which keeps the union of integer rectangles as horizontal
 * bands. Each band holds sorted intervals that never touch, and the region gives them back as
 * rectangles from top to bottom and left to right, with the far corners exclusive. A band boundary
 * with no intervals marks a gap or the bottom edge. Table cases fix the exact rectangles, and
 * other tests cover the band count, stopping the enumeration early, set, assign, clamping at the
 * top of the int range and a randomised check against a pixel grid.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "zozodi/framework/CRedrawRegion.h"

namespace {

using zozodi::CRedrawRegion;

struct Rect {
    int x, y, w, h;
};
struct Corners {
    int x1, y1, x2, y2;
    bool operator==(const Corners& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
};

std::ostream& operator<<(std::ostream& os, const Corners& c) {
    return os << "(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")";
}

// The callback returns true, so every rectangle is collected in the order the region gives them.
std::vector<Corners> rectsOf(const CRedrawRegion& region) {
    std::vector<Corners> out;
    region.forEachRect([&](int x1, int y1, int x2, int y2) {
        out.push_back({x1, y1, x2, y2});
        return true;
    });
    return out;
}

// Adds each rectangle in turn as x, y, width and height.
CRedrawRegion regionOf(std::initializer_list<Rect> rects) {
    CRedrawRegion region;
    for (const Rect& r : rects) region.add(r.x, r.y, r.w, r.h);
    return region;
}

struct UnionCase {
    const char* name;
    std::vector<Rect> added;
    std::vector<Corners> expected;
};

// Touching bands are not merged even when their intervals match, as the case with one above the
// other shows. Touching intervals within a band are merged. For example, the overlapping pair
// splits into three bands at y 0, 5 and 10.
TEST(RedrawRegion, UnionsComeOutAsBandsTopToBottomLeftToRight) {
    const UnionCase cases[] = {
        {"one rectangle", {{10, 10, 20, 5}}, {{10, 10, 30, 15}}},
        {"overlapping", {{0, 0, 10, 10}, {5, 5, 10, 10}}, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        {"touching side by side", {{0, 0, 10, 10}, {10, 0, 10, 10}}, {{0, 0, 20, 10}}},
        {"touching one above the other", {{0, 0, 10, 10}, {0, 10, 10, 10}}, {{0, 0, 10, 10}, {0, 10, 10, 20}}},
        {"gap between them", {{0, 0, 10, 5}, {0, 20, 10, 5}}, {{0, 0, 10, 5}, {0, 20, 10, 25}}},
        {"two in one band", {{0, 0, 5, 5}, {10, 0, 5, 5}}, {{0, 0, 5, 5}, {10, 0, 15, 5}}},
        {"a third bridges two", {{0, 0, 5, 5}, {10, 0, 5, 5}, {3, 0, 9, 5}}, {{0, 0, 15, 5}}},
        {"inside another", {{0, 0, 20, 20}, {5, 5, 5, 5}}, {{0, 0, 20, 5}, {0, 5, 20, 10}, {0, 10, 20, 20}}},
        {"added above the first", {{0, 10, 10, 10}, {0, 0, 4, 4}}, {{0, 0, 4, 4}, {0, 10, 10, 20}}},
        {"negative coordinates", {{-10, -10, 5, 5}}, {{-10, -10, -5, -5}}},
        {"zero width adds nothing", {{0, 0, 0, 10}, {0, 0, 10, -1}}, {}},
        {"zero size to an existing one", {{1, 1, 2, 2}, {0, 0, 0, 0}}, {{1, 1, 3, 3}}},
    };
    for (const UnionCase& c : cases) {
        CRedrawRegion region;
        for (const Rect& r : c.added) region.add(r.x, r.y, r.w, r.h);
        EXPECT_EQ(rectsOf(region), c.expected) << c.name;
        EXPECT_EQ(region.isEmpty(), c.expected.empty()) << c.name;
    }
}

// One rectangle needs two boundaries: its top, holding its interval, and its bottom, holding none.
// The gap case adds an empty boundary at 5 and ends at 25.
TEST(RedrawRegion, GapBandHasNoIntervalsAndRectangleIsTwoBands) {
    CRedrawRegion one = regionOf({{3, 4, 5, 6}});
    EXPECT_EQ(one.bandCount(), 2u);
    CRedrawRegion gap = regionOf({{0, 0, 10, 5}, {0, 20, 10, 5}});
    EXPECT_EQ(gap.bandCount(), 4u);  // 0, 5 (empty), 20, 25 (end)
}

// The first false ends the enumeration, so only one of the three rectangles is reported.
TEST(RedrawRegion, FalseFromTheCallbackEndsTheEnumeration) {
    CRedrawRegion region = regionOf({{0, 0, 10, 10}, {5, 5, 10, 10}});
    int calls = 0;
    region.forEachRect([&](int, int, int, int) {
        ++calls;
        return false;
    });
    EXPECT_EQ(calls, 1);
}

TEST(RedrawRegion, SetReplacesAndEmptySetClears) {
    CRedrawRegion region = regionOf({{0, 0, 10, 10}, {50, 50, 5, 5}});
    // set drops every earlier rectangle. A zero width then leaves the region empty.
    region.set(1, 2, 3, 4);
    EXPECT_EQ(rectsOf(region), (std::vector<Corners>{{1, 2, 4, 6}}));
    region.set(1, 2, 0, 4);
    EXPECT_TRUE(region.isEmpty());
}

TEST(RedrawRegion, AssignSharesUntilOneSideChanges) {
    CRedrawRegion first = regionOf({{0, 0, 10, 10}});
    CRedrawRegion second;
    // After assign, a change to one side leaves the other as it was.
    second.assign(first);
    first.add(20, 0, 5, 5);
    EXPECT_EQ(rectsOf(second), (std::vector<Corners>{{0, 0, 10, 10}}));
    EXPECT_EQ(rectsOf(first), (std::vector<Corners>{{0, 0, 10, 5}, {20, 0, 25, 5}, {0, 5, 10, 10}}));

    // The way the window surface takes a region over: assign, then release.
    CRedrawRegion taken;
    taken.assign(first);
    // After release, first is empty while taken keeps all three rectangles.
    first.release();
    EXPECT_TRUE(first.isEmpty());
    EXPECT_EQ(rectsOf(taken).size(), 3u);
    taken.assign(taken);  // to itself: nothing changes
    EXPECT_EQ(rectsOf(taken).size(), 3u);
}

TEST(RedrawRegion, RectanglesAtTheEndOfTheRangeDoNotWrap) {
    CRedrawRegion region;
    // 2147483600 + 1000 does not fit in an int, so the right edge stops at 2147483647.
    region.add(2147483600, 0, 1000, 10);
    EXPECT_EQ(rectsOf(region), (std::vector<Corners>{{2147483600, 0, 2147483647, 10}}));
}

// Random rectangles on a small grid: the region covers exactly the union, each
// pixel once, and its bands keep their invariants.
TEST(RedrawRegion, CoversExactlyTheUnionOfRandomRectangles) {
    constexpr int size = 40;
    // A fixed seed makes every round reproducible.
    std::mt19937 rng(1234);
    // Positions run from -5 to 35 and extents from -2 to 15, so every covered pixel fits the grids
    // once shifted by 10. Negative extents add nothing to want, just as they add nothing to the
    // region.
    std::uniform_int_distribution<int> pos(-5, size - 5), ext(-2, 15);
    for (int round = 0; round < 300; ++round) {
        std::array<std::array<int, size + 20>, size + 20> want{}, got{};
        CRedrawRegion region;
        // Each round adds between 1 and 8 rectangles, in a repeating cycle.
        const int count = 1 + round % 8;
        for (int i = 0; i < count; ++i) {
            const Rect r{pos(rng), pos(rng), ext(rng), ext(rng)};
            region.add(r.x, r.y, r.w, r.h);
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) want[y + 10][x + 10] = 1;
        }
        // Tracks the previous rectangle so the band order and the gaps within a band can be
        // checked.
        int lastY1 = -1000, lastX2 = -1000;
        region.forEachRect([&](int x1, int y1, int x2, int y2) {
            EXPECT_LT(x1, x2);
            EXPECT_LT(y1, y2);
            // Top to bottom; within a band left to right, intervals never touching.
            if (y1 == lastY1) {
                EXPECT_LT(lastX2, x1);
            }
            EXPECT_GE(y1, lastY1);
            lastY1 = y1;
            lastX2 = x2;
            for (int y = y1; y < y2; ++y)
                for (int x = x1; x < x2; ++x) got[y + 10][x + 10] += 1;
            return true;
        });
        // Equality with want means every pixel of the union was covered exactly once and nothing
        // outside it was covered.
        ASSERT_EQ(got, want) << "round " << round;
    }
}

}  // namespace
