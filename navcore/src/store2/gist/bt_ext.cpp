/*
 * Defines three B-tree extensions, for int32, int64 and zero-terminated string keys, together with
 * the key builders of Bt_query and the node search that the GiST code calls. Keys are
 * little-endian: integer keys compare as signed values and string keys compare byte by byte as
 * unsigned. search_node reads entries through get_key, finds the range bounds by binary search,
 * then walks the range and writes the matching entry indexes into the caller's array. A key that
 * cannot be read ends the search with RC_BAD_NODE.
 */
#include "navcore/store2/gist/bt_ext.h"

#include <algorithm>
#include <cstring>

#include "navcore/store2/gist/gist_cursor.h"

namespace navcore {

constinit const Bt_ext bt_int_ext(2, "bt_int_ext", Bt_ext::Key_type::int32);
constinit const Bt_ext bt_int64_ext(3, "bt_int64_ext", Bt_ext::Key_type::int64);
constinit const Bt_ext bt_str_ext(4, "bt_str_ext", Bt_ext::Key_type::str);

namespace {

// p[0] is the lowest byte.
std::uint64_t load_u64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

template <class T>
int three_way(T a, T b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

// Little-endian, matching compare_keys. Example: -2 gives FE FF FF FF.
std::vector<std::uint8_t> Bt_query::int_key(std::int32_t value) {
    std::uint32_t u = std::uint32_t(value);
    return {std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16), std::uint8_t(u >> 24)};
}

std::vector<std::uint8_t> Bt_query::int64_key(std::int64_t value) {
    std::vector<std::uint8_t> key(8);
    for (int i = 0; i < 8; ++i) key[i] = std::uint8_t(std::uint64_t(value) >> (8 * i));
    return key;
}

std::vector<std::uint8_t> Bt_query::str_key(std::string_view text) {
    std::vector<std::uint8_t> key(text.begin(), text.end());
    key.push_back(0);
    return key;
}

// The upper bound is the prefix with its last byte incremented, carrying over 0xFF bytes. Example:
// "ab" gives "ac", and "a\xFF" gives "b" followed by zeros.
Bt_query Bt_query::prefix(std::string_view prefix) {
    std::vector<std::uint8_t> upper(prefix.begin(), prefix.end());
    for (std::size_t i = upper.size(); i-- > 0;)
        if (++upper[i] != 0) break;
    upper.push_back(0);
    return Bt_query(between, str_key(prefix), std::move(upper));
}

// The shortest key that can be read: 4 or 8 bytes for integers, and at least the terminator for a
// string.
bool Bt_ext::key_fits(std::uint32_t klen) const {
    switch (type_) {
        case Key_type::int32: return klen >= 4;
        case Key_type::int64: return klen >= 8;
        case Key_type::str: return klen >= 1;
    }
    return false;
}

// A string's size includes its zero; a key without a zero uses all of klen.
std::uint32_t Bt_ext::key_size(const std::uint8_t* key, std::uint32_t klen) const {
    switch (type_) {
        case Key_type::int32: return 4;
        case Key_type::int64: return 8;
        case Key_type::str: {
            auto* zero = static_cast<const std::uint8_t*>(std::memchr(key, 0, klen));
            return zero ? std::uint32_t(zero - key) + 1 : klen;
        }
    }
    return klen;
}

int Bt_ext::compare_keys(const std::uint8_t* a, std::uint32_t alen, const std::uint8_t* b, std::uint32_t blen) const {
    switch (type_) {
        case Key_type::int32: {
            // a[3] is widened before the shift so a high byte of 0x80 or more does not overflow
            // int.
            std::int32_t x = std::int32_t(a[0] | a[1] << 8 | a[2] << 16 | std::uint32_t(a[3]) << 24);
            std::int32_t y = std::int32_t(b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24);
            return three_way(x, y);
        }
        case Key_type::int64:
            return three_way(std::int64_t(load_u64(a)), std::int64_t(load_u64(b)));
        case Key_type::str:
            // Up to the first key's zero or the first difference; a key cut
            // short by its length reads as ending there.
            for (std::uint32_t i = 0;; ++i) {
                int x = i < alen ? a[i] : 0;
                int y = i < blen ? b[i] : 0;
                // A key that is a prefix of a longer one sorts first, because its end reads as 0.
                if (x != y) return x - y;
                if (x == 0) return 0;
            }
    }
    return 0;
}

Gist_rc Bt_ext::search_node(const Gist_node& node, const Gist_query& query, int* indexes, int& count) const {
    const auto& q = static_cast<const Bt_query&>(query);
    count = 0;
    const int n = node.entry_count();
    if (n == 0) return RCOK;
    const bool leaf = node.is_leaf();
    // A query key too short for the key type matches nothing.
    if (q.op != Bt_query::all && !key_fits(std::uint32_t(q.lower.size()))) return RCOK;
    if (q.op == Bt_query::between && !key_fits(std::uint32_t(q.upper.size()))) return RCOK;

    bool damaged = false;
    auto entry_key = [&](int i, const std::uint8_t*& key, std::uint32_t& klen) {
        if (get_key(node, i, key, klen) && key_fits(klen)) return true;
        damaged = true;
        return false;
    };
    // The first entry equal to `key`, else the last one below it, else -1.
    auto search = [&](const std::vector<std::uint8_t>& key) {
        int lo = 0, hi = n - 1;
        while (hi >= lo) {
            int mid = (lo + hi) / 2;
            const std::uint8_t* k;
            std::uint32_t klen;
            if (!entry_key(mid, k, klen)) return -1;
            int c = compare_keys(key.data(), std::uint32_t(key.size()), k, klen);
            if (c < 0) {
                hi = mid - 1;
            } else if (c > 0) {
                lo = mid + 1;
            } else {
                hi = mid;
                if (mid == lo) return mid;
            }
        }
        return hi;
    };
    auto compare_lower = [&](int i, int& c) {
        const std::uint8_t* k;
        std::uint32_t klen;
        if (!entry_key(i, k, klen)) return false;
        c = compare_keys(k, klen, q.lower.data(), std::uint32_t(q.lower.size()));
        return true;
    };
    // In an inner node the child before the first separator equal to the
    // lower key may hold keys equal to it too (equal keys can run across a
    // node boundary): step back to it.
    auto step_back = [&](int first) {
        int c;
        if (!leaf && first > 0 && compare_lower(first, c) && c == 0) return first - 1;
        return first;
    };

    int first = 0, last = n - 1;
    switch (q.op) {
        case Bt_query::all:
            break;
        case Bt_query::equal:
            first = search(q.lower);
            if (first < 0) return damaged ? RC_BAD_NODE : RCOK;
            first = step_back(first);
            break;
        case Bt_query::below:
        case Bt_query::not_above:
            last = search(q.lower);
            break;
        case Bt_query::above:
            // -1 is clamped to 0, and the leaf scan below drops that first entry unless it is
            // above the key.
            first = std::max(search(q.lower), 0);
            break;
        case Bt_query::not_below:
            first = step_back(std::max(search(q.lower), 0));
            break;
        case Bt_query::between:
            first = step_back(std::max(search(q.lower), 0));
            last = search(q.upper);
            break;
        default:
            return RCOK;
    }
    // Checked only after the searches, which set damaged through entry_key.
    if (damaged) return RC_BAD_NODE;

    // indexes needs room for entry_count values.
    for (int i = first; i <= last; ++i) {
        bool match = true;
        if (q.op != Bt_query::all && q.op != Bt_query::not_above) {
            int c;
            if (!compare_lower(i, c)) return RC_BAD_NODE;
            switch (q.op) {
                case Bt_query::equal:
                    // In a leaf the scan ends at the first key that is not equal. In an inner node
                    // it ends at the first separator above the key, since children before it may
                    // hold equal keys.
                    if (leaf ? c != 0 : c > 0) return RCOK;
                    break;
                case Bt_query::below:
                    // The last entry is left out when it equals the key, since below is strict.
                    match = i != last || c < 0;
                    break;
                case Bt_query::above:
                    match = !leaf || i != first || c > 0;
                    break;
                default:  // not_below, between
                    // Inner nodes take every child in range, because a separator only bounds its
                    // child from below.
                    match = !leaf || i != first || c >= 0;
                    break;
            }
        }
        if (match) indexes[count++] = i;
    }
    return RCOK;
}

// Every query uses cursor kind 0.
const Gist_cursor_kind& Bt_ext::cursor_kind_for(const Gist_query&) const { return *gist_cursor_kind(0); }

}  // namespace navcore
