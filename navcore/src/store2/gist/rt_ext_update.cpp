// Node updates of the R-tree extensions: entries in no particular order,
// inner keys the bounding rectangles of their children, leaf keys points
// (rt_point_ext) or rectangles (rt_rect_ext).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "navcore/store2/gist/gist_node_edit.h"
#include "navcore/store2/gist/rt_ext.h"

namespace navcore {
namespace {

// Low and high bound per dimension, the key order.
using Rect = std::vector<double>;

// Reads a double from possibly unaligned key bytes through memcpy, in the machine's own byte
// order.
double load_double(const std::uint8_t* p) {
    double d;
    std::memcpy(&d, p, sizeof d);
    return d;
}

// A rectangle key (16 bytes a dimension) as it is, a point (8) as a
// rectangle of no extent; false for any other length. `dims` 0 takes the
// key's own dimension count (as a rectangle when `point` is false).
bool as_rect(const std::uint8_t* key, std::uint32_t klen, bool point, int& dims, Rect& r) {
    // Each dimension takes one double for a point and a low/high pair for a rectangle; a 32-byte
    // key is 2 dimensions as a rectangle but 4 as a point, so the caller's choice of form decides
    // the count.
    const std::uint32_t per_dim = point ? 8 : 16;
    if (klen == 0 || klen % per_dim != 0) return false;
    int d = int(klen / per_dim);
    // A preset dims makes every key of one node agree: a key of another dimension count fails here
    // rather than yielding a Rect of a different size.
    if (dims != 0 && d != dims) return false;
    dims = d;
    r.resize(2 * std::size_t(d));
    for (int i = 0; i < d; ++i) {
        r[2 * i] = load_double(key + per_dim * i);
        // A point's coordinate fills both bounds, so the point (3, 5) becomes [3, 3, 5, 5].
        r[2 * i + 1] = point ? r[2 * i] : load_double(key + per_dim * i + 8);
    }
    return true;
}

// Either form, by its length against a known dimension count.
bool any_as_rect(const std::uint8_t* key, std::uint32_t klen, int dims, Rect& r) {
    // Against 2 dimensions a 16-byte key reads as a point and a 32-byte key as a rectangle; any
    // other length fails in as_rect.
    return as_rect(key, klen, klen == 8 * std::uint32_t(dims), dims, r);
}

// Product of the extents; an inverted dimension yields 0, and so does a point, whose extents are
// all 0. For example [0, 2, 0, 3] gives 6.
double area(const Rect& r) {
    double a = 1;
    for (std::size_t i = 0; i < r.size(); i += 2) {
        if (r[i + 1] < r[i]) return 0;
        a *= r[i + 1] - r[i];
    }
    return a;
}

// Grows r in place to the bounding box of both; the two must have the same size, which the shared
// dims of as_rect ensure.
void enlarge(Rect& r, const Rect& by) {
    for (std::size_t i = 0; i < r.size(); i += 2) {
        r[i] = std::min(r[i], by[i]);
        r[i + 1] = std::max(r[i + 1], by[i + 1]);
    }
}

Rect united(Rect r, const Rect& by) {
    enlarge(r, by);
    return r;
}

// How much a rectangle's area grows to take in another; 0 when it does not.
double growth(const Rect& r, const Rect& by) {
    // For r = [0, 2, 0, 2] and by = [1, 3, 1, 3] the union [0, 3, 0, 3] has area 9, so the growth
    // is 9 - 4 = 5; the clamp keeps the result from ever being negative.
    double g = area(united(r, by)) - area(r);
    return g > 0 ? g : 0;
}

// Writes low then high per dimension in native byte order, the layout as_rect reads as a
// rectangle, so bounds built here read back as inner keys.
std::vector<std::uint8_t> encode(const Rect& r) {
    std::vector<std::uint8_t> key(r.size() * 8);
    std::memcpy(key.data(), r.data(), key.size());
    return key;
}

}  // namespace

// Fills rects with one Rect per existing entry in slot order, then one per added entry, so index
// entry_count() + j is added[j]; the first key fixes dims, and any unreadable entry or key of
// another length fails the whole call.
bool Rt_ext::node_rects(const Gist_node& node, const Gist_entry* added, int added_count,
                        std::vector<std::vector<double>>& rects) const {
    // Keys of a leaf are the extension's leaf keys; inner keys and the
    // keys added to an inner node are rectangles.
    const bool point = node.is_leaf() && point_leaves_;
    int dims = 0;
    rects.assign(std::size_t(node.entry_count() + added_count), {});
    for (int i = 0, n = node.entry_count(); i < n + added_count; ++i) {
        Gist_entry e;
        if (i >= n)
            e = added[i - n];
        else if (!node.entry(i, e))
            return false;
        if (!as_rect(e.key, e.klen, point, dims, rects[std::size_t(i)])) return false;
    }
    return true;
}

Gist_rc Rt_ext::insert_entry(std::uint8_t* page, const Gist_piece* key, int key_pieces, const Gist_piece* data,
                             int data_pieces, std::uint32_t child_ref) const {
    Gist_node node;
    if (!editable_node(page, node)) return RC_BAD_NODE;
    std::vector<std::uint8_t> record;
    if (Gist_rc rc = make_entry_record(!node.is_leaf(), key, key_pieces, data, data_pieces, child_ref, record))
        return rc;
    // The record starts with the key length as two little-endian bytes and holds the key from byte
    // 4; parsing it here rejects a key of the wrong form before the page is changed.
    std::uint32_t klen = record[0] | std::uint32_t(record[1]) << 8;
    int dims = 0;
    Rect r;
    if (!as_rect(record.data() + 4, klen, node.is_leaf() && point_leaves_, dims, r)) return RC_BAD_ENTRY;
    Gist_node_edit edit(page);
    // Appended after the last slot; the extension keeps no order among entries.
    return edit.insert_records(edit.slot_count(), &record, 1);
}

Gist_rc Rt_ext::remove_entries(std::uint8_t* page, const int* indexes, int count) const {
    return remove_node_entries(page, indexes, count);
}

Gist_rc Rt_ext::update_key(std::uint8_t* page, int index, const std::uint8_t* key, std::uint32_t klen) const {
    Gist_node node;
    if (!editable_node(page, node)) return RC_BAD_NODE;
    Gist_entry e;
    if (!node.entry(index, e)) return RC_BAD_ENTRY;
    // The new key with the entry's data (its child reference) kept.
    Gist_piece key_piece{key, klen}, data_piece{e.data, e.dlen};
    std::vector<std::uint8_t> record;
    // The record is built with the old entry's data bytes and a child reference of 0.
    if (Gist_rc rc = make_entry_record(false, &key_piece, 1, &data_piece, 1, 0, record)) return rc;
    // Entry index i is slot i + 1 for Gist_node_edit, hence the offset.
    return Gist_node_edit(page).replace_record(index + 1, record);
}

// Picks the entry whose rectangle grows least to take in the key, and the strict comparison keeps
// the earliest on ties: entries [0, 2, 0, 2] and [5, 6, 5, 6] with the point (1, 1) grow by 0 and
// 24, so index 0 wins.
Gist_rc Rt_ext::choose_entry(const Gist_node& given, const std::uint8_t* key, std::uint32_t klen, int& index) const {
    Gist_node node = given;
    if (!node.check()) return RC_BAD_NODE;
    std::vector<Rect> rects;
    if (!node_rects(node, nullptr, 0, rects)) return RC_BAD_NODE;
    index = -1;
    // An empty node has nothing to choose, and index stays -1.
    if (rects.empty()) return RC_BAD_ENTRY;
    Rect added;
    // The node's own dimension count decides whether the key reads as a point or a rectangle.
    if (!any_as_rect(key, klen, int(rects[0].size() / 2), added)) return RC_BAD_ENTRY;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        double penalty = growth(rects[i], added);
        if (index < 0 || penalty < best) best = penalty, index = int(i);
    }
    return RCOK;
}

// Divides the node's entries plus up to two added entries into a left and a right group, returning
// the right group's indexes and the bounding rectangle of each group.
Gist_rc Rt_ext::split_node(const Gist_node& given, const Gist_entry* added, int added_count,
                           const std::vector<std::uint8_t>*, Gist_split& split) const {
    Gist_node node = given;
    if (!node.check()) return RC_BAD_NODE;
    if (added_count < 0 || added_count > 2) return RC_BAD_ENTRY;
    std::vector<Rect> keys;
    if (!node_rects(node, added, added_count, keys)) return RC_BAD_ENTRY;
    // Indexes below entries are existing slots; entries + j is added[j].
    const int n = int(keys.size()), entries = node.entry_count();
    if (n < 2) return RC_BAD_ENTRY;

    // Seeds: the pair that wastes the most area together; the last of
    // equal pairs wins. Every pair is a candidate, however much its keys
    // overlap (the waste of two large overlapping keys is far below zero).
    double best = -std::numeric_limits<double>::infinity();
    int seed_left = 0, seed_right = 1;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            // For example [0, 1, 0, 1] and [3, 4, 3, 4] waste 16 - 1 - 1 = 14, while two identical
            // unit squares waste -1.
            double waste = area(united(keys[i], keys[j])) - area(keys[i]) - area(keys[j]);
            if (waste >= best) best = waste, seed_left = i, seed_right = j;
        }

    // right[i] marks membership; everything starts on the left except the right seed.
    std::vector<bool> right(std::size_t(n), false);
    Rect left_rect = keys[seed_left], right_rect = keys[seed_right];
    int left_count = 1, right_count = 1;
    right[seed_right] = true;
    std::vector<int> remaining;
    for (int i = 0; i < n; ++i)
        if (i != seed_left && i != seed_right) remaining.push_back(i);

    // half is n / 2 rounded down, so 2 for 5 keys.
    const int half = int(n * 0.5);
    while (!remaining.empty()) {
        const int rest = int(remaining.size());
        // When one side could not reach half even with every remaining key, all remaining keys go
        // to that side at once, as to_right selects.
        if (left_count + rest < half || right_count + rest < half) {
            const bool to_right = left_count + rest >= half;
            for (int i : remaining) {
                right[i] = to_right;
                enlarge(to_right ? right_rect : left_rect, keys[i]);
            }
            (to_right ? right_count : left_count) += rest;
            break;
        }
        // The next key is the one with the largest gap between its two growths; starting at -1
        // makes the first key a candidate, and the strict comparison keeps the first of equal
        // gaps.
        std::size_t pick = 0;
        double pick_difference = -1;
        for (std::size_t r = 0; r < remaining.size(); ++r) {
            const Rect& k = keys[remaining[r]];
            double difference = std::fabs(growth(left_rect, k) - growth(right_rect, k));
            if (difference > pick_difference) pick_difference = difference, pick = r;
        }
        const int i = remaining[pick];
        remaining.erase(remaining.begin() + std::ptrdiff_t(pick));
        const double grow_left = growth(left_rect, keys[i]), grow_right = growth(right_rect, keys[i]);
        const double area_left = area(left_rect), area_right = area(right_rect);
        bool to_right;
        // Ties fall through in order: smaller growth, then smaller current area, then fewer
        // members; with equal counts the key goes left.
        if (grow_left != grow_right)
            to_right = grow_right < grow_left;
        else if (area_left != area_right)
            to_right = area_right < area_left;
        else
            to_right = right_count < left_count;
        right[i] = to_right;
        enlarge(to_right ? right_rect : left_rect, keys[i]);
        ++(to_right ? right_count : left_count);
    }

    // Reset so nothing from a previous split survives.
    split = Gist_split{};
    for (int i = 0; i < n; ++i)
        if (right[i]) split.right.push_back(i);
    // Added entries are also reported by whether their combined index went right.
    for (int j = 0; j < added_count; ++j) split.added_right[j] = right[entries + j];
    split.left_bound = encode(left_rect);
    split.right_bound = encode(right_rect);
    return RCOK;
}

// Computes the bounding rectangle of every entry and added key, and reports whether it differs
// byte for byte from the bound passed in, which it then replaces.
Gist_rc Rt_ext::union_keys(const Gist_node& given, const Gist_entry* added, int added_count,
                           std::vector<std::uint8_t>& bound, bool& changed) const {
    changed = false;
    Gist_node node = given;
    if (!node.check()) return RC_BAD_NODE;
    if (added_count < 0) return RC_BAD_ENTRY;
    std::vector<Rect> keys;
    if (!node_rects(node, added, added_count, keys)) return RC_BAD_ENTRY;
    std::vector<std::uint8_t> united_key;
    // With no keys at all the bound becomes empty, and changed is true only if the incoming bound
    // was not.
    if (!keys.empty()) {
        Rect all = keys[0];
        for (const Rect& k : keys) enlarge(all, k);
        united_key = encode(all);
    }
    changed = united_key != bound;
    bound = std::move(united_key);
    return RCOK;
}

// The child, point or rectangle, must lie inside the parent rectangle in every dimension, borders
// included; a child length that does not fit the parent's dimension count fails.
bool Rt_ext::check_key(const std::uint8_t* parent, std::uint32_t plen, const std::uint8_t* child, std::uint32_t clen,
                       int) const {
    int dims = 0;
    Rect p, c;
    if (!as_rect(parent, plen, false, dims, p) || !any_as_rect(child, clen, dims, c)) return false;
    for (std::size_t i = 0; i < p.size(); i += 2)
        if (!(p[i] <= c[i] && c[i + 1] <= p[i + 1])) return false;
    return true;
}

}  // namespace navcore
