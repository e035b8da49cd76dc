// R-trees bulk-loaded by the map writer, searched through the pager, and
// checked against brute force: every operator, and nearest searches.
#include <algorithm>
#include <cmath>
#include <random>

#include "gist_tree_support.h"
#include "navcore/store2/gist/rt_ext.h"

namespace {

using namespace navcore;
using navtest::Result;
using Bytes = std::vector<std::uint8_t>;

// Holds the x range and the y range, in the same field order as the stored rectangle bytes.
struct Box {
    double x1, x2, y1, y2;
};

// Map-like rectangles: mostly small, a few long, on a grid of map units.
std::vector<Box> random_boxes(std::mt19937& rng, int n) {
    std::vector<Box> boxes;
    std::uniform_int_distribution<int> pos(-100000, 100000), size(0, 3000);
    for (int i = 0; i < n; ++i) {
        double x = pos(rng), y = pos(rng);
        // Coordinates are whole numbers, so equality and edge tests are exact. Every 50th box is
        // up to ten times wider, and a size of 0 gives a flat or point box.
        double w = i % 50 == 0 ? size(rng) * 10 : size(rng), h = size(rng);
        boxes.push_back({x, x + w, y, y + h});
    }
    return boxes;
}

// The operators' meaning written out independently of the extension's
// tables: leaf key k against the argument.
bool brute_rect(int op, const Box& k, bool point_arg, const Box& q) {
    // A point argument uses only q.x1 and q.y1. Operators 1 and 4 then match only a point
    // rectangle at that spot; the others match keys containing the point.
    if (point_arg) {
        bool inside = k.x1 <= q.x1 && q.x1 <= k.x2 && k.y1 <= q.y1 && q.y1 <= k.y2;
        bool is_point = k.x1 == k.x2 && k.y1 == k.y2 && k.x1 == q.x1 && k.y1 == q.y1;
        switch (op) {
            case 0: case 5: return true;
            case 1: case 4: return is_point;
            default: return inside;
        }
    }
    // Overlap is inclusive, so shared edges and corners count.
    bool overlap = !(k.x2 < q.x1 || k.x1 > q.x2 || k.y2 < q.y1 || k.y1 > q.y2);
    switch (op) {
        case 0: case 5: return true;
        case 1: return k.x1 == q.x1 && k.x2 == q.x2 && k.y1 == q.y1 && k.y2 == q.y2;
        case 3: return k.x1 <= q.x1 && q.x2 <= k.x2 && k.y1 <= q.y1 && q.y2 <= k.y2;
        case 4: return q.x1 <= k.x1 && k.x2 <= q.x2 && q.y1 <= k.y1 && k.y2 <= q.y2;
        default: return overlap;
    }
}

// The results are sorted because the scan order is not part of what is being checked; only the set
// of boxes is compared.
std::vector<std::int32_t> ids_of(const std::vector<Result>& results) {
    std::vector<std::int32_t> ids;
    for (const Result& r : results) ids.push_back(navtest::data_value(r.data));
    std::sort(ids.begin(), ids.end());
    return ids;
}

struct Rect_tree {
    navtest::Tree_db t;
    std::vector<Box> boxes;
    std::unique_ptr<Gist_index> index;

    explicit Rect_tree(std::vector<Box> b, bool points = false) : boxes(std::move(b)) {
        std::vector<mapbuild::Gist_leaf_entry> entries;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Box& x = boxes[i];
            // The point tree stores only each box's lower corner.
            Bytes key = points ? navtest::doubles({x.x1, x.y1}) : navtest::doubles({x.x1, x.x2, x.y1, x.y2});
            // The data is the box's index in three little-endian bytes, which data_value later
            // reads back.
            entries.push_back({key, {std::uint8_t(i), std::uint8_t(i >> 8), std::uint8_t(i >> 16), 0}});
        }
        auto info = mapbuild::build_rtree(t.image, Store2_pager::default_rtree_root_page_index, 2, points, entries);
        // More than 500 boxes must produce at least one inner level.
        EXPECT_GE(info.height, boxes.size() > 500 ? 2 : 1);
        t.open();
        index = std::make_unique<Gist_index>(t.pager.get());
        index->open("", Store2_pager::default_rtree_root_page_index, points ? &rt_point_ext : &rt_rect_ext);
        index->set_db(t.db);
    }
};

TEST(RTree, EveryOperatorMatchesABruteForceScan) {
    std::mt19937 rng(3);
    std::vector<Box> boxes = random_boxes(rng, 10000);
    boxes.push_back({500, 500, 700, 700});  // a point rectangle, for the equality operators
    for (bool points : {false, true}) {
        SCOPED_TRACE(points ? "rt_point_ext" : "rt_rect_ext");
        std::vector<Box> stored = boxes;
        if (points)
            for (Box& b : stored) b = {b.x1, b.x1, b.y1, b.y1};
        Rect_tree tree(stored, points);
        // The windows are a mid-size area, a degenerate one at the origin, the exact point
        // rectangle, one covering every box, and two stored boxes, which give exact matches for
        // equality.
        std::vector<Box> windows = {{-5000, 5000, -5000, 5000}, {0, 0, 0, 0}, {500, 500, 700, 700},
                                    {-200000, 200000, -200000, 200000}, stored[17], stored[4000]};
        for (const Box& w : windows)
            for (bool point_arg : {false, true})
                for (int op = 0; op <= 8; ++op) {
                    std::vector<std::int32_t> expected;
                    for (std::size_t i = 0; i < stored.size(); ++i)
                        if (brute_rect(op, stored[i], point_arg, w)) expected.push_back(std::int32_t(i));
                    auto key = point_arg ? Key_buffer::point({w.x1, w.y1}) : Key_buffer::rect({w.x1, w.x2, w.y1, w.y2});
                    Rt_query q(op, point_arg ? Rt_query::point_argument : Rt_query::rect_argument, std::move(key));
                    EXPECT_EQ(ids_of(navtest::fetch_all(*tree.index, q)), expected)
                        << "op " << op << (point_arg ? " point" : " rect") << " window " << &w - windows.data();
                    tree.index->unpin_pages();
                }
        EXPECT_EQ(tree.t.pager->pin_count(), 0u);
    }
}

double distance_to(const Box& b, double x, double y) {
    // Each axis contributes its gap to the box, which is 0 when the coordinate is within the box's
    // range. From (0, 0), box x 3..5 y 4..9 gives dx 3, dy 4, distance 5.
    double dx = x < b.x1 ? b.x1 - x : x > b.x2 ? x - b.x2 : 0;
    double dy = y < b.y1 ? b.y1 - y : y > b.y2 ? y - b.y2 : 0;
    return std::sqrt(dx * dx + dy * dy);
}

TEST(RTree, NearestComesOutInBruteForceDistanceOrder) {
    std::mt19937 rng(4);
    for (bool points : {false, true}) {
        SCOPED_TRACE(points ? "rt_point_ext" : "rt_rect_ext");
        std::vector<Box> boxes = random_boxes(rng, 10000);
        if (points)
            for (Box& b : boxes) b = {b.x1, b.x1, b.y1, b.y1};
        Rect_tree tree(boxes, points);
        for (int trial = 0; trial < 5; ++trial) {
            double x = std::uniform_real_distribution<double>(-120000, 120000)(rng);
            double y = std::uniform_real_distribution<double>(-120000, 120000)(rng);
            std::vector<double> expected;
            // The test compares sorted distances rather than ids, so equal distances may come back
            // in either order.
            for (const Box& b : boxes) expected.push_back(distance_to(b, x, y));
            std::sort(expected.begin(), expected.end());

            Rt_query q(Rt_query::nearest, Rt_query::point_argument, Key_buffer::point({x, y}));
            // Caps the fetch at 200 results.
            auto got = navtest::fetch_all(*tree.index, q, 200);
            ASSERT_EQ(got.size(), 200u);  // k honoured
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_DOUBLE_EQ(distance_to(boxes[std::size_t(navtest::data_value(got[i].data))], x, y), expected[i])
                    << i;
            std::size_t pages = tree.index->pinned_pages().size();
            EXPECT_LT(pages, 40u);  // best-first reads few pages for a few results
            tree.index->unpin_pages();

            // A page limit ends the descent; what comes out is still in order.
            auto limited = navtest::fetch_all(*tree.index, q, 0, 2);
            EXPECT_LE(tree.index->pinned_pages().size(), 2u);
            for (std::size_t i = 1; i < limited.size(); ++i)
                EXPECT_LE(distance_to(boxes[std::size_t(navtest::data_value(limited[i - 1].data))], x, y),
                          distance_to(boxes[std::size_t(navtest::data_value(limited[i].data))], x, y));
            tree.index->unpin_pages();
        }
        EXPECT_EQ(tree.t.pager->pin_count(), 0u);
    }
}

TEST(RTree, NearestFromInsideOverlappingRectanglesGivesBothFirst) {
    // The point (7, 7) lies inside boxes 0 and 1, at distance 0 from both. Box 2 is about 32.5
    // away and box 3 about 47.4 away, so box 2 comes third.
    std::vector<Box> boxes = {{0, 10, 0, 10}, {5, 20, 5, 20}, {30, 40, 30, 40}, {-50, -40, 0, 1}};
    Rect_tree tree(boxes);
    Rt_query q(Rt_query::nearest, Rt_query::point_argument, Key_buffer::point({7, 7}));
    auto got = navtest::fetch_all(*tree.index, q);
    ASSERT_EQ(got.size(), 4u);
    std::vector<std::int32_t> first_two = {navtest::data_value(got[0].data), navtest::data_value(got[1].data)};
    // The first two results are tied at distance 0, so their order is not checked.
    std::sort(first_two.begin(), first_two.end());
    EXPECT_EQ(first_two, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(navtest::data_value(got[2].data), 2);
}

}  // namespace
