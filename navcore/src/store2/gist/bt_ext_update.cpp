// Node updates of the B-tree extensions. Entries stay in ascending order of
// key, then data: an inner entry's key field is its separator followed by
// 4 data bytes, a leaf's data is its record data.
#include <algorithm>
#include <cstring>

#include "navcore/store2/gist/bt_ext.h"
#include "navcore/store2/gist/gist_node_edit.h"

namespace navcore {
namespace {

std::int32_t load_i32(const std::uint8_t* p) {
    return std::int32_t(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24);
}

}  // namespace

int Bt_ext::compare_data(const std::uint8_t* a, std::uint32_t alen, const std::uint8_t* b, std::uint32_t blen) {
    // A value too short to hold its 4 bytes (only in a damaged node) sorts
    // first, so that comparisons stay a total order.
    if (alen < 4 || blen < 4) return int(alen >= 4) - int(blen >= 4);
    std::int32_t x = load_i32(a), y = load_i32(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

Bt_ext::Sort_value Bt_ext::sort_value(bool leaf, const Gist_entry& e) const {
    if (leaf) return {e.key, e.klen, e.data, e.dlen};
    std::uint32_t size = key_size(e.key, e.klen);
    return {e.key, e.klen, e.key + size, e.klen - size};
}

int Bt_ext::compare(const Sort_value& a, const Sort_value& b, bool key_only) const {
    int c = compare_keys(a.key, a.klen, b.key, b.klen);
    if (c == 0 && !key_only) c = compare_data(a.data, a.dlen, b.data, b.dlen);
    return c;
}

bool Bt_ext::binary_search(const Gist_node& node, const Sort_value& v, bool key_only, int& result) const {
    int lo = 0, hi = node.entry_count() - 1;
    while (hi >= lo) {
        int mid = (lo + hi) / 2;
        Gist_entry e;
        if (!node.entry(mid, e) || !key_fits(e.klen)) return false;
        int c = compare(v, sort_value(node.is_leaf(), e), key_only);
        if (c < 0) {
            hi = mid - 1;
        } else if (c > 0) {
            lo = mid + 1;
        } else {
            hi = mid;
            if (mid == lo) break;
        }
    }
    result = hi;
    return true;
}

std::vector<std::uint8_t> Bt_ext::minimum_bound() const {
    std::vector<std::uint8_t> bound;
    switch (type_) {
        case Key_type::int32: bound = {0, 0, 0, 0x80}; break;
        case Key_type::int64: bound = {0, 0, 0, 0, 0, 0, 0, 0x80}; break;
        case Key_type::str: bound = {0}; break;
    }
    bound.insert(bound.end(), {0, 0, 0, 0x80});  // data -2^31
    return bound;
}

Gist_rc Bt_ext::insert_entry(std::uint8_t* page, const Gist_piece* key, int key_pieces, const Gist_piece* data,
                             int data_pieces, std::uint32_t child_ref) const {
    Gist_node node;
    if (!editable_node(page, node)) return RC_BAD_NODE;
    std::vector<std::uint8_t> record;
    if (Gist_rc rc = make_entry_record(!node.is_leaf(), key, key_pieces, data, data_pieces, child_ref, record))
        return rc;
    const std::uint8_t* r = record.data();
    const std::uint32_t klen = r[0] | std::uint32_t(r[1]) << 8, dlen = r[2] | std::uint32_t(r[3]) << 8;
    const Gist_entry added{r + 4, klen, r + 4 + klen, dlen};
    if (!key_fits(klen)) return RC_BAD_ENTRY;
    int after;
    if (!binary_search(node, sort_value(node.is_leaf(), added), false, after)) return RC_BAD_NODE;
    return Gist_node_edit(page).insert_records(after + 2, &record, 1);
}

Gist_rc Bt_ext::remove_entries(std::uint8_t* page, const int* indexes, int count) const {
    return remove_node_entries(page, indexes, count);
}

Gist_rc Bt_ext::update_key(std::uint8_t*, int, const std::uint8_t*, std::uint32_t) const { return RCOK; }

Gist_rc Bt_ext::choose_entry(const Gist_node& given, const std::uint8_t* key, std::uint32_t klen, int& index) const {
    Gist_node node = given;
    if (!node.check()) return RC_BAD_NODE;
    if (!key_fits(klen)) return RC_BAD_ENTRY;
    // The key in its inner form: separator, then the data that orders it.
    std::uint32_t size = key_size(key, klen);
    return binary_search(node, {key, klen, key + size, klen - size}, false, index) ? RCOK : RC_BAD_NODE;
}

Gist_rc Bt_ext::split_node(const Gist_node& given, const Gist_entry* added, int added_count,
                           const std::vector<std::uint8_t>* left_bound, Gist_split& split) const {
    Gist_node node = given;
    if (!node.check()) return RC_BAD_NODE;
    const bool leaf = node.is_leaf();
    const int n = node.entry_count();
    if (added_count < 0 || added_count > 2 || n + added_count < 2) return RC_BAD_ENTRY;

    struct Item {
        int index;
        Gist_entry entry;
        Sort_value value;
    };
    // The node's entries in their order, each added key right after the
    // entry that the search with its key and data finds.
    std::vector<Item> node_items(n), added_items;
    for (int i = 0; i < n; ++i) {
        Gist_entry e;
        if (!node.entry(i, e) || !key_fits(e.klen)) return RC_BAD_NODE;
        node_items[i] = {i, e, sort_value(leaf, e)};
    }
    std::vector<int> after(added_count);
    for (int j = 0; j < added_count; ++j) {
        if (!key_fits(added[j].klen) || (!leaf && added[j].dlen < 4)) return RC_BAD_ENTRY;
        Item item{n + j, added[j], sort_value(leaf, added[j])};
        if (!binary_search(node, item.value, false, after[j])) return RC_BAD_NODE;
        added_items.push_back(item);
    }
    std::vector<Item> order;
    auto add_after = [&](int position) {
        std::vector<Item> here;
        for (int j = 0; j < added_count; ++j)
            if (after[j] == position) here.push_back(added_items[j]);
        std::stable_sort(here.begin(), here.end(),
                         [&](const Item& a, const Item& b) { return compare(a.value, b.value, false) < 0; });
        order.insert(order.end(), here.begin(), here.end());
    };
    add_after(-1);
    for (int i = 0; i < n; ++i) {
        order.push_back(node_items[i]);
        add_after(i);
    }

    // The keys from the one at which their running length reaches half of
    // the total go right; at least one key stays on each side, or the split
    // would leave one node empty and the other as full as before.
    std::uint64_t total = 0;
    for (const Item& item : order) total += item.entry.klen;
    const std::uint64_t half = total / 2;
    std::size_t first_right = order.size() - 1;
    std::uint64_t sum = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        sum += order[k].entry.klen;
        if (sum >= half) {
            first_right = k;
            break;
        }
    }
    first_right = std::clamp<std::size_t>(first_right, 1, order.size() - 1);

    split = Gist_split{};
    for (std::size_t k = first_right; k < order.size(); ++k) {
        split.right.push_back(order[k].index);
        if (order[k].index >= n) split.added_right[order[k].index - n] = true;
    }
    std::sort(split.right.begin(), split.right.end());
    const Sort_value& first = order[first_right].value;
    std::uint32_t size = key_size(first.key, first.klen);
    split.right_bound.assign(first.key, first.key + size);
    split.right_bound.insert(split.right_bound.end(), first.data, first.data + std::min<std::uint32_t>(first.dlen, 4));
    split.left_bound = left_bound ? *left_bound : minimum_bound();
    return RCOK;
}

Gist_rc Bt_ext::union_keys(const Gist_node&, const Gist_entry*, int, std::vector<std::uint8_t>&, bool& changed) const {
    changed = false;
    return RCOK;
}

bool Bt_ext::check_key(const std::uint8_t* parent, std::uint32_t plen, const std::uint8_t* child, std::uint32_t clen,
                       int level) const {
    if (!key_fits(plen) || !key_fits(clen)) return false;
    int c = compare_keys(child, clen, parent, plen);
    if (c < 0) return false;
    // Above the leaves keys are ordered by key, then by the data that
    // follows: the data decides only between equal keys.
    if (c == 0 && level > 1) {
        std::uint32_t ps = key_size(parent, plen), cs = key_size(child, clen);
        if (compare_data(child + cs, clen - cs, parent + ps, plen - ps) < 0) return false;
    }
    return true;
}

}  // namespace navcore
