/*
 * Bulk-loads B-trees and R-trees into a database image through one shared packer, pack_level,
 * which is the only place node pages are written. Each builder checks and orders its leaf entries,
 * then loops: it packs the current level, turns each packed node into an entry of the level above
 * (key plus a 4-byte child page reference), and stops when a level packs into a single node.
 * pack_level writes that node at the fixed root page. The B-tree orders entries once, while the
 * R-tree reorders every level by sort-tile-recursive order before packing it.
 */
#include "mapbuild/gist_tree_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "mapbuild/gist_node_builder.h"
#include "navcore/store2/db_format.h"
#include "navcore/store2/gist/bt_ext.h"

namespace mapbuild {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A node of the level being built, as an entry of the level above.
struct Built_node {
    std::uint32_t page_index;
    Bytes key;  // separator or bounding rectangle
};

// The reference combines the default database index with the page index and is stored low byte
// first, as the 4-byte data of an inner entry.
Bytes child_ref(std::uint32_t page_index) {
    std::uint32_t ref = navcore::make_page_ref(navcore::default_ext_db_index, page_index);
    return {std::uint8_t(ref), std::uint8_t(ref >> 8), std::uint8_t(ref >> 16), std::uint8_t(ref >> 24)};
}

// Packs the entries of one level into nodes in order, writing all but a
// lone last node (the root) as they fill. `key_of` gives the upper level's
// key of a run of entries.
template <class Key_of>
std::vector<Built_node> pack_level(Db_image& image, std::uint32_t root_page_index, int level,
                                   const std::vector<Gist_leaf_entry>& entries, Key_of key_of,
                                   Gist_tree_info& info) {
    std::vector<Built_node> built;
    // First pass: greedily cuts the entries into runs that each fill one node, using a throwaway
    // probe node. The nodes are then built again from these runs, because the root decision
    // depends on how many runs there are.
    std::vector<std::pair<std::size_t, std::size_t>> runs;  // [first, last) per node
    std::size_t first = 0;
    Gist_node_builder probe(level);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!probe.fits(entries[i].key.size(), entries[i].data.size())) {
            // An entry that does not fit even an empty node cannot be placed anywhere, so the
            // build fails instead of looping.
            if (probe.entry_count() == 0) throw std::length_error("search tree entry larger than a node");
            runs.emplace_back(first, i);
            first = i;
            probe = Gist_node_builder(level);
        }
        probe.add(entries[i].key, entries[i].data);
    }
    runs.emplace_back(first, entries.size());
    // Only a level that fits in one node goes to the fixed root page. When a level needs several
    // nodes, all of them are appended, and a higher level will produce the root.
    const bool root = runs.size() == 1;
    for (auto [from, to] : runs) {
        Gist_node_builder node(level);
        for (std::size_t i = from; i < to; ++i) node.add(entries[i].key, entries[i].data);
        // Appended pages are numbered in append order, so children always lie below their parent's
        // page unless the parent is the root.
        std::uint32_t index = root ? root_page_index : image.append_page();
        node.write(image.page(index));
        image.set_page_kind(index, navcore::Store2_page::tag_tree_node);
        ++info.node_count;
        built.push_back({index, key_of(from, to)});
    }
    return built;
}

std::vector<Gist_leaf_entry> as_inner_entries(const std::vector<Built_node>& nodes) {
    std::vector<Gist_leaf_entry> entries;
    entries.reserve(nodes.size());
    // Each inner entry's data is the 4-byte reference to the child page.
    for (const Built_node& n : nodes) entries.push_back({n.key, child_ref(n.page_index)});
    return entries;
}

// Reads up to the first 4 data bytes, low byte first, as a signed value, treating missing bytes as
// zero. For example, bytes FF FF FF FF give -1, and a single byte 01 gives 1.
std::int32_t leading_data(const Bytes& data) {
    std::uint8_t b[4] = {};
    std::memcpy(b, data.data(), std::min<std::size_t>(4, data.size()));
    return std::int32_t(b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24);
}

// Rectangles of the R-tree as doubles (low, high per dimension).
using Rect = std::vector<double>;

// Point keys hold one double per dimension and become degenerate rectangles with low equal to
// high. Rectangle keys hold a low and a high double per dimension. The bytes are copied as the
// machine's doubles.
Rect rect_of(const Bytes& key, int dims, bool point) {
    Rect r(2 * std::size_t(dims));
    for (int d = 0; d < dims; ++d) {
        double lo, hi;
        std::memcpy(&lo, key.data() + (point ? 8 * d : 16 * d), 8);
        if (point)
            hi = lo;
        else
            std::memcpy(&hi, key.data() + 16 * d + 8, 8);
        r[2 * d] = lo;
        r[2 * d + 1] = hi;
    }
    return r;
}

// Writes the rectangle layout (low, high per dimension), which rect_of reads back with point
// false.
Bytes bytes_of(const Rect& r) {
    Bytes b(r.size() * 8);
    std::memcpy(b.data(), r.data(), b.size());
    return b;
}

// Orders entries so that consecutive runs are spatially tight: sort by the
// first dimension's centre, cut into slabs, sort each slab by the next
// dimension, and so on.
void sort_tile_recursive(std::vector<Gist_leaf_entry>& entries, std::vector<Rect>& rects, std::size_t per_node,
                         int dims) {
    // Sorts a permutation of indices, so that entries and rects can be reordered together
    // afterwards and stay aligned.
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Returns low plus high, twice the centre, which sorts the same as the centre itself.
    auto centre = [&](std::size_t i, int d) { return rects[i][2 * d] + rects[i][2 * d + 1]; };
    std::function<void(std::size_t, std::size_t, int)> tile = [&](std::size_t from, std::size_t to, int d) {
        std::stable_sort(order.begin() + std::ptrdiff_t(from), order.begin() + std::ptrdiff_t(to),
                         [&](std::size_t a, std::size_t b) { return centre(a, d) < centre(b, d); });
        if (d + 1 >= dims) return;
        // Example with 1,000 entries, 50 per node and 2 dimensions: 20 nodes give ceil(sqrt(20)) =
        // 5 slabs of 200 entries, and each slab is then sorted by the second dimension. The slab
        // size is rounded up to a whole number of nodes, so that slab cuts fall on node cuts when
        // the nodes are full.
        double nodes = std::ceil(double(to - from) / double(per_node));
        std::size_t slabs = std::size_t(std::ceil(std::pow(nodes, 1.0 / double(dims - d))));
        std::size_t slab = std::max<std::size_t>(per_node, std::size_t(std::ceil(double(to - from) / double(slabs))));
        slab = (slab + per_node - 1) / per_node * per_node;
        for (std::size_t s = from; s < to; s += slab) tile(s, std::min(to, s + slab), d + 1);
    };
    if (!entries.empty()) tile(0, entries.size(), 0);
    std::vector<Gist_leaf_entry> sorted_entries;
    std::vector<Rect> sorted_rects;
    sorted_entries.reserve(entries.size());
    sorted_rects.reserve(entries.size());
    for (std::size_t i : order) {
        sorted_entries.push_back(std::move(entries[i]));
        sorted_rects.push_back(std::move(rects[i]));
    }
    entries = std::move(sorted_entries);
    rects = std::move(sorted_rects);
}

// Counts how many entries the size of the first one fit one node. It returns at least 1, so that
// slab arithmetic never divides by zero.
std::size_t entries_per_node(const std::vector<Gist_leaf_entry>& entries, int level) {
    if (entries.empty()) return 1;
    Gist_node_builder probe(level);
    std::size_t n = 0;
    while (probe.fits(entries[0].key.size(), entries[0].data.size())) {
        probe.add(entries[0].key, entries[0].data);
        ++n;
    }
    return std::max<std::size_t>(n, 1);
}

Gist_tree_info write_empty_root(Db_image& image, std::uint32_t root_page_index) {
    // An empty tree is still a valid tree: a single leaf with no entries at the root page, of
    // height 1 with 1 node.
    Gist_node_builder(1).write(image.page(root_page_index));
    image.set_page_kind(root_page_index, navcore::Store2_page::tag_tree_node);
    return {1, 1};
}

}  // namespace

Gist_tree_info build_btree(Db_image& image, std::uint32_t root_page_index, const navcore::Bt_ext& ext,
                           std::vector<Gist_leaf_entry> entries) {
    image.page(root_page_index);  // the fixed pages stay below the appended nodes
    for (const Gist_leaf_entry& e : entries)
        if (!ext.key_fits(std::uint32_t(e.key.size())))
            throw std::invalid_argument("B-tree key too short for " + std::string(ext.name()));
    // A stable sort ordered by key, with the leading data value breaking ties, so that equal keys
    // get a fixed order that the separators below record.
    std::stable_sort(entries.begin(), entries.end(), [&](const Gist_leaf_entry& a, const Gist_leaf_entry& b) {
        int c = ext.compare_keys(a.key.data(), std::uint32_t(a.key.size()), b.key.data(), std::uint32_t(b.key.size()));
        return c != 0 ? c < 0 : leading_data(a.data) < leading_data(b.data);
    });
    if (entries.empty()) return write_empty_root(image, root_page_index);
    Gist_tree_info info;
    int level = 1;
    for (;;) {
        // The separator of a node: its first key and data value; in inner
        // levels the first entry's key already is one.
        auto separator = [&](std::size_t from, std::size_t) {
            const Gist_leaf_entry& e = entries[from];
            if (level > 1) return e.key;
            // A leaf separator is the key cut to the length the extension reports, followed by the
            // entry's leading data value as 4 bytes, low byte first. Its order therefore matches
            // the sort.
            Bytes key(e.key.begin(), e.key.begin() + ext.key_size(e.key.data(), std::uint32_t(e.key.size())));
            std::int32_t d = leading_data(e.data);
            for (int i = 0; i < 4; ++i) key.push_back(std::uint8_t(std::uint32_t(d) >> (8 * i)));
            return key;
        };
        std::vector<Built_node> nodes = pack_level(image, root_page_index, level, entries, separator, info);
        info.height = level;
        if (nodes.size() == 1) return info;
        // The nodes just written become the entries of the next level up. The separator lambda
        // sees these entries and the raised level through its reference captures.
        entries = as_inner_entries(nodes);
        ++level;
    }
}

Gist_tree_info build_rtree(Db_image& image, std::uint32_t root_page_index, int dims, bool point_leaves,
                           std::vector<Gist_leaf_entry> entries) {
    image.page(root_page_index);
    // For example, 2 dimensions need 16-byte point keys or 32-byte rectangle keys.
    const std::size_t key_size = std::size_t(dims) * (point_leaves ? 8 : 16);
    std::vector<Rect> rects;
    rects.reserve(entries.size());
    for (const Gist_leaf_entry& e : entries) {
        if (e.key.size() != key_size) throw std::invalid_argument("R-tree key of the wrong size");
        rects.push_back(rect_of(e.key, dims, point_leaves));
    }
    if (entries.empty()) return write_empty_root(image, root_page_index);
    Gist_tree_info info;
    int level = 1;
    for (;;) {
        // Every level is retiled, inner entries included, with the per-node count measured for
        // that level's own entry size.
        sort_tile_recursive(entries, rects, entries_per_node(entries, level), dims);
        auto bounds = [&](std::size_t from, std::size_t to) {
            // A node's key is the smallest rectangle that holds all the rectangles of its run.
            Rect r = rects[from];
            for (std::size_t i = from + 1; i < to; ++i)
                for (int d = 0; d < dims; ++d) {
                    r[2 * d] = std::min(r[2 * d], rects[i][2 * d]);
                    r[2 * d + 1] = std::max(r[2 * d + 1], rects[i][2 * d + 1]);
                }
            return bytes_of(r);
        };
        std::vector<Built_node> nodes = pack_level(image, root_page_index, level, entries, bounds, info);
        info.height = level;
        if (nodes.size() == 1) return info;
        entries = as_inner_entries(nodes);
        rects.clear();
        // The next level's rectangles come from the bounds keys just computed, and they are always
        // rectangles, never points.
        for (const Built_node& n : nodes) rects.push_back(rect_of(n.key, dims, false));
        ++level;
    }
}

}  // namespace mapbuild
