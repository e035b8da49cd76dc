// The key extensions on single nodes laid out by the map writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mapbuild/gist_node_builder.h"
#include "navcore/store2/gist/bt_ext.h"
#include "navcore/store2/gist/gist_cursor.h"
#include "navcore/store2/gist/rt_ext.h"

namespace {

using namespace navcore;
using Bytes = std::vector<std::uint8_t>;
using Indexes = std::vector<int>;

// Lays a built node out in one page-sized zeroed buffer and wraps a Gist_node around that buffer.
struct Node_page {
    Bytes bytes = Bytes(Gist_node_format::page_size, 0);
    Gist_node node;

    explicit Node_page(const mapbuild::Gist_node_builder& builder) {
        builder.write(bytes.data());
        node = Gist_node(bytes.data(), 0x4000001);
        // Runs the node's own check and reports a failure without stopping the test.
        EXPECT_TRUE(node.check());
    }
};

// Collects the entry positions that search_node selects, in the order it writes them.
Indexes search(const Gist_ext& ext, const Gist_node& node, const Gist_query& q) {
    int indexes[Gist_node_format::max_entries];
    int count = -1;
    EXPECT_EQ(ext.search_node(node, q, indexes, count), RCOK);
    return Indexes(indexes, indexes + count);
}

// Encodes a 4-byte data value the same way as an int key.
Bytes data4(std::int32_t v) { return Bt_query::int_key(v); }

// Leaf keys [3, 5, 5, 7], every operator against several lower keys.
TEST(BtExt, OperatorsOnALeaf) {
    mapbuild::Gist_node_builder b(1);
    int i = 0;
    // Leaf positions 0 to 3 hold keys 3, 5, 5, 7. For example, op 6 from 4 to 5 gives only
    // position 1, because the scan stops at the first 5. Op 5 from 4 gives positions 1, 2 and 3.
    for (int k : {3, 5, 5, 7}) b.add(Bt_query::int_key(k), data4(i++));
    Node_page leaf(b);
    struct Case {
        int op, lower, upper;
        Indexes expected;
    };
    const Case cases[] = {
        {0, 5, 0, {0, 1, 2, 3}},
        {1, 5, 0, {1, 2}}, {1, 4, 0, {}}, {1, 2, 0, {}}, {1, 9, 0, {}},
        {2, 5, 0, {0}}, {2, 4, 0, {0}}, {2, 2, 0, {}}, {2, 9, 0, {0, 1, 2, 3}},
        // Not above: the scan stops at the first entry equal to the bound.
        {3, 5, 0, {0, 1}}, {3, 2, 0, {}}, {3, 9, 0, {0, 1, 2, 3}},
        // Above: only the first entry equal to the bound is left out.
        {4, 5, 0, {2, 3}}, {4, 4, 0, {1, 2, 3}}, {4, 2, 0, {0, 1, 2, 3}}, {4, 9, 0, {}},
        {5, 5, 0, {1, 2, 3}}, {5, 4, 0, {1, 2, 3}}, {5, 2, 0, {0, 1, 2, 3}}, {5, 9, 0, {}},
        {6, 5, 7, {1, 2, 3}}, {6, 4, 5, {1}}, {6, 2, 3, {0}}, {6, 9, 10, {}},
    };
    for (const Case& c : cases) {
        // Every case passes an upper key, but only operator 6 reads it.
        Bt_query q(Bt_query::Operator(c.op), Bt_query::int_key(c.lower), Bt_query::int_key(c.upper));
        EXPECT_EQ(search(bt_int_ext, leaf.node, q), c.expected) << "op " << c.op << " lower " << c.lower;
    }
    // An empty leaf must select nothing for any operator.
    mapbuild::Gist_node_builder empty(1);
    Node_page none(empty);
    for (int op = 0; op <= 6; ++op)
        EXPECT_EQ(search(bt_int_ext, none.node, Bt_query(Bt_query::Operator(op), data4(5), data4(6))), Indexes{});
}

TEST(BtExt, EqualInAnInnerNodeIncludesTheChildBeforeTheFirstEqualSeparator) {
    // Inner keys are the separator followed by its data value.
    mapbuild::Gist_node_builder b(2);
    // The INT32_MIN separator makes child 0 cover every key below the first 5.
    for (int k : {INT32_MIN, 5, 5, 9}) {
        Bytes key = Bt_query::int_key(k);
        Bytes data = data4(0);
        key.insert(key.end(), data.begin(), data.end());
        b.add(key, Bytes{1, 0, 0, 4});
    }
    Node_page inner(b);
    // Equal keys can lie at the end of the child before the first equal separator, so child 0 is
    // selected along with children 1 and 2. Child 3 starts at 9 and is left out.
    EXPECT_EQ(search(bt_int_ext, inner.node, Bt_query(Bt_query::equal, data4(5))), (Indexes{0, 1, 2}));
    EXPECT_EQ(search(bt_int_ext, inner.node, Bt_query(Bt_query::equal, data4(9))), (Indexes{2, 3}));
    // Child 0 may also hold 5s, so not_below from 5 keeps every child.
    EXPECT_EQ(search(bt_int_ext, inner.node, Bt_query(Bt_query::not_below, data4(5))), (Indexes{0, 1, 2, 3}));
}

TEST(BtExt, PrefixRangeOnStrings) {
    mapbuild::Gist_node_builder b(1);
    for (const char* k : {"ab", "abc", "abd", "ac", "ac", "b"}) b.add(Bt_query::str_key(k), data4(0));
    Node_page leaf(b);
    Bt_query range(Bt_query::between, Bt_query::str_key("ab"), Bt_query::str_key("ac"));
    // Only the first "ac" (position 3) is included, because the scan stops at the first entry
    // equal to the bound.
    EXPECT_EQ(search(bt_str_ext, leaf.node, range), (Indexes{0, 1, 2, 3}));
    // The prefix scan's upper bound is the prefix with its last byte raised.
    Bt_query prefix = Bt_query::prefix("ab");
    EXPECT_EQ(prefix.upper, Bt_query::str_key("ac"));
    // Raising a 0xFF byte carries into the byte before it. The result keeps the original length
    // and is padded with zeros.
    EXPECT_EQ(Bt_query::prefix("a\xFF").upper, (Bytes{'b', 0, 0}));  // "b" as a string
    EXPECT_EQ(search(bt_str_ext, leaf.node, prefix), (Indexes{0, 1, 2, 3}));
    // The prefix "abc" is raised to "abd", so the scan gets "abc" and the first "abd".
    EXPECT_EQ(search(bt_str_ext, leaf.node, Bt_query::prefix("abc")), (Indexes{1, 2}));
}

TEST(BtExt, KeyOrder) {
    auto str = [](const char* a, const char* b) {
        Bytes x = Bt_query::str_key(a), y = Bt_query::str_key(b);
        return bt_str_ext.compare_keys(x.data(), std::uint32_t(x.size()), y.data(), std::uint32_t(y.size()));
    };
    EXPECT_GT(str("\xC3\xA9", "z"), 0);  // unsigned bytes
    EXPECT_LT(str("ab", "abc"), 0);
    EXPECT_EQ(str("abc", "abc"), 0);
    auto i64 = [](std::int64_t a, std::int64_t b) {
        Bytes x = Bt_query::int64_key(a), y = Bt_query::int64_key(b);
        return bt_int64_ext.compare_keys(x.data(), 8, y.data(), 8);
    };
    EXPECT_LT(i64(-1, 1), 0);
    // The two keys differ only across the 32-bit boundary, so a comparison of the low words alone
    // would order them wrongly.
    EXPECT_GT(i64(std::int64_t(1) << 32, (std::int64_t(1) << 32) - 1), 0);
    EXPECT_LT(i64(INT64_MIN, INT64_MAX), 0);
    // A stored string without its zero ends at its last byte.
    Bytes cut = {'a', 'b'}, whole = Bt_query::str_key("ab");
    EXPECT_EQ(bt_str_ext.compare_keys(cut.data(), 2, whole.data(), 3), 0);
}

// A rectangle is stored as four native doubles in the order x1, x2, y1, y2; a point as x, y.
Bytes rect(double x1, double x2, double y1, double y2) {
    Bytes b(32);
    double v[4] = {x1, x2, y1, y2};
    std::memcpy(b.data(), v, 32);
    return b;
}
Bytes point(double x, double y) {
    Bytes b(16);
    double v[2] = {x, y};
    std::memcpy(b.data(), v, 16);
    return b;
}

TEST(RtExt, PredicatesOnLeavesAndInnerNodes) {
    // Rectangles: 0 x 0..10 y 0..10; 1 x 10..20 y 0..10 (shares an edge);
    // 2 the point rectangle (5, 5); 3 x 30..40 y 30..40.
    mapbuild::Gist_node_builder leaves(1), inner(2), points(1);
    for (const Bytes& r : {rect(0, 10, 0, 10), rect(10, 20, 0, 10), rect(5, 5, 5, 5), rect(30, 40, 30, 40)}) {
        leaves.add(r, data4(0));
        // The inner node holds the same rectangles as child bounds, so inner and leaf rules can be
        // compared on identical geometry.
        inner.add(r, Bytes{2, 0, 0, 4});
    }
    for (const Bytes& p : {point(5, 5), point(10, 0), point(35, 35)}) points.add(p, data4(0));
    Node_page rect_leaf(leaves), inner_node(inner), point_leaf(points);

    auto r = [](double x1, double x2, double y1, double y2) { return Key_buffer::rect({x1, x2, y1, y2}); };
    auto p = [](double x, double y) { return Key_buffer::point({x, y}); };
    struct Case {
        const Rt_ext* ext;
        const Node_page* page;
        int op;
        std::unique_ptr<Key_buffer> key;
        int argument;
        Indexes expected;
    };
    std::vector<Case> cases;
    auto add = [&](const Rt_ext& e, const Node_page& n, int op, std::unique_ptr<Key_buffer> k, Indexes ex) {
        // The key is a rectangle argument when it has two values per dimension. For example, r()
        // gives 4 values for 2 dimensions, a rectangle. A null key or p() counts as a point.
        int argument = k && int(k->values.size()) == 2 * k->dims ? Rt_query::rect_argument : Rt_query::point_argument;
        cases.push_back({&e, &n, op, std::move(k), argument, std::move(ex)});
    };
    add(rt_rect_ext, rect_leaf, 0, nullptr, {0, 1, 2, 3});
    // The window's corner (20, 10) lies on rectangle 1's corner, and it touches nothing else.
    add(rt_rect_ext, rect_leaf, 2, r(20, 25, 10, 12), {1});  // touches a corner: bounds are inclusive
    add(rt_rect_ext, rect_leaf, 2, p(10, 5), {0, 1});        // a point on a shared border
    add(rt_rect_ext, rect_leaf, 1, r(5, 5, 5, 5), {2});
    add(rt_rect_ext, rect_leaf, 1, p(5, 5), {2});
    // Only rectangle 0 contains the whole window 4..6. The point rectangle (5, 5) does not.
    add(rt_rect_ext, rect_leaf, 3, r(4, 6, 4, 6), {0});
    add(rt_rect_ext, rect_leaf, 4, r(-1, 21, -1, 11), {0, 1, 2});
    add(rt_rect_ext, rect_leaf, 4, p(5, 5), {2});
    add(rt_rect_ext, rect_leaf, 7, r(35, 36, 0, 40), {3});
    // For equality, an inner node keeps the children whose bounds contain the argument, since only
    // those can hold an equal key. Only rectangle 0 contains 6..7.
    add(rt_rect_ext, inner_node, 1, r(6, 7, 6, 7), {0});   // inner: containment of the argument
    // Any key inside the argument must lie under a child that overlaps it. Window 9..11 overlaps
    // rectangles 0 and 1, but not the point (5, 5).
    add(rt_rect_ext, inner_node, 4, r(9, 11, 9, 11), {0, 1});  // inner: overlap
    add(rt_rect_ext, inner_node, 3, p(5, 5), {0, 2});
    add(rt_point_ext, point_leaf, 2, r(0, 10, 0, 10), {0, 1});
    add(rt_point_ext, point_leaf, 1, p(10, 0), {1});
    add(rt_point_ext, point_leaf, 4, r(35, 35, 35, 35), {2});
    add(rt_point_ext, point_leaf, 1, r(35, 35, 35, 35), {2});
    add(rt_point_ext, point_leaf, 5, nullptr, {0, 1, 2});
    // The one-dimensional point has a dimension count that does not match the two-dimensional
    // keys, and it selects nothing.
    add(rt_point_ext, point_leaf, 2, Key_buffer::point({5}), {});  // too few dimensions: nothing
    for (const Case& c : cases) {
        // Each query gets its own copy of the key, and the case keeps its original.
        Rt_query q(c.op, c.argument, c.key ? std::make_unique<Key_buffer>(*c.key) : nullptr);
        EXPECT_EQ(search(*c.ext, c.page->node, q), c.expected) << "case " << &c - cases.data();
    }
}

TEST(RtExt, DistancesAndCursorKinds) {
    Bytes box = rect(3, 5, 4, 9);
    auto origin = Key_buffer::point({0, 0});
    // The box spans x 3..5 and y 4..9, so from the origin dx = 3 and dy = 4, and the distance is
    // 5.
    EXPECT_DOUBLE_EQ(rt_rect_distance(box.data(), 32, *origin), 5.0);
    EXPECT_DOUBLE_EQ(rt_rect_distance(box.data(), 32, *Key_buffer::point({4, 5})), 0.0);
    Bytes p = point(3, 4);
    EXPECT_DOUBLE_EQ(rt_point_distance(p.data(), 16, *origin), 5.0);

    Rt_query nearest(Rt_query::nearest, Rt_query::point_argument, Key_buffer::point({0, 0}));
    // A nearest query gets cursor kind 1 on the point extension and kind 2 on the rectangle
    // extension. Other queries get kind 0.
    EXPECT_EQ(rt_point_ext.cursor_kind_for(nearest).index(), 1);
    EXPECT_EQ(rt_rect_ext.cursor_kind_for(nearest).index(), 2);
    EXPECT_EQ(rt_rect_ext.cursor_kind_for(Rt_query()).index(), 0);
    EXPECT_EQ(bt_str_ext.cursor_kind_for(Bt_query()).index(), 0);
    EXPECT_TRUE(gist_cursor_kind(1)->is_ordered());
    EXPECT_FALSE(gist_cursor_kind(0)->is_ordered());
    // Extension ids 0 to 4 each look up an extension reporting that id; id 5 has none.
    for (std::uint32_t id = 0; id < 5; ++id) EXPECT_EQ(gist_ext_by_id(id)->id(), id);
    EXPECT_STREQ(gist_ext_by_id(4)->name(), "bt_str_ext");
    EXPECT_EQ(gist_ext_by_id(5), nullptr);
}

}  // namespace
