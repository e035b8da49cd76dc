#pragma once
// B-tree extensions: stored trees whose entries are in ascending key order
// (and data order among equal keys), searched depth-first so that results
// come out in key order.
//
//   id 2 bt_int_ext    4-byte little-endian signed keys
//   id 3 bt_int64_ext  8-byte little-endian signed keys
//   id 4 bt_str_ext    zero-terminated byte strings, compared as unsigned bytes
// Leaf data is a 4-byte signed value in all three. An inner entry's key is
// the separator key followed by its data value; the separator is not greater
// than any key below it.
#include <cstdint>
#include <string_view>
#include <vector>

#include "navcore/store2/gist/gist_ext.h"

namespace navcore {

class Bt_query : public Gist_query {
public:
    enum Operator : std::int32_t {
        all = 0,
        equal = 1,
        below = 2,
        not_above = 3,
        above = 4,
        not_below = 5,
        between = 6,  // lower up to upper
    };

    Bt_query() = default;
    Bt_query(Operator op, std::vector<std::uint8_t> lower, std::vector<std::uint8_t> upper = {})
        : op(op), lower(std::move(lower)), upper(std::move(upper)) {}

    // Keys in the tree's own encoding.
    static std::vector<std::uint8_t> int_key(std::int32_t value);
    static std::vector<std::uint8_t> int64_key(std::int64_t value);
    static std::vector<std::uint8_t> str_key(std::string_view text);  // adds the zero
    // The bounds of a prefix scan: the prefix, and the prefix with its last
    // byte increased by one (0xFF wraps to 0x00 and carries into the byte
    // before).
    static Bt_query prefix(std::string_view prefix);

    std::int32_t op = all;
    std::vector<std::uint8_t> lower;
    std::vector<std::uint8_t> upper;
};

class Bt_ext : public Gist_ext {
public:
    enum class Key_type { int32, int64, str };

    constexpr Bt_ext(std::uint32_t id, const char* name, Key_type type) : Gist_ext(id, name), type_(type) {}

    Gist_rc search_node(const Gist_node& node, const Gist_query& query, int* indexes, int& count) const override;
    const Gist_cursor_kind& cursor_kind_for(const Gist_query& query) const override;

    // Negative, 0 or positive, the first key against the second; lengths
    // bound the reads (a string ends at its zero or its last byte).
    int compare_keys(const std::uint8_t* a, std::uint32_t alen, const std::uint8_t* b, std::uint32_t blen) const;
    // Bytes of a key (a string's with its zero), within `klen`.
    std::uint32_t key_size(const std::uint8_t* key, std::uint32_t klen) const;
    // Whether a key of this length can be a key of this type.
    bool key_fits(std::uint32_t klen) const;
    // Data values: 4-byte signed integers.
    static int compare_data(const std::uint8_t* a, std::uint32_t alen, const std::uint8_t* b, std::uint32_t blen);

    // Inserts in key and data order. update_key changes nothing and
    // union_keys reports no change: a B-tree's separators stay valid.
    // choose_entry: the binary search with the key and the data that
    // follows it. split_node: by key bytes, half on each side; the right
    // bound is its first key with its data, the left one the given bound or
    // the smallest key and data. check_key: the child's key and data are
    // not below the parent's.
    Gist_rc insert_entry(std::uint8_t* page, const Gist_piece* key, int key_pieces, const Gist_piece* data,
                         int data_pieces, std::uint32_t child_ref) const override;
    Gist_rc remove_entries(std::uint8_t* page, const int* indexes, int count) const override;
    Gist_rc update_key(std::uint8_t* page, int index, const std::uint8_t* key, std::uint32_t klen) const override;
    Gist_rc choose_entry(const Gist_node& node, const std::uint8_t* key, std::uint32_t klen,
                         int& index) const override;
    Gist_rc split_node(const Gist_node& node, const Gist_entry* added, int added_count,
                       const std::vector<std::uint8_t>* left_bound, Gist_split& split) const override;
    Gist_rc union_keys(const Gist_node& node, const Gist_entry* added, int added_count,
                       std::vector<std::uint8_t>& bound, bool& changed) const override;
    bool check_key(const std::uint8_t* parent, std::uint32_t plen, const std::uint8_t* child, std::uint32_t clen,
                   int level) const override;

private:
    // What orders an entry: its key, then its data (a leaf's record data,
    // in an inner node the bytes after the separator inside the key).
    struct Sort_value {
        const std::uint8_t* key;
        std::uint32_t klen;
        const std::uint8_t* data;
        std::uint32_t dlen;
    };
    Sort_value sort_value(bool leaf, const Gist_entry& e) const;
    int compare(const Sort_value& a, const Sort_value& b, bool key_only) const;
    // The first entry equal to `v`, else the last one below it, else -1;
    // false when an entry cannot be read.
    bool binary_search(const Gist_node& node, const Sort_value& v, bool key_only, int& result) const;
    // The smallest key followed by the smallest data value.
    std::vector<std::uint8_t> minimum_bound() const;

    Key_type type_;
};

extern const Bt_ext bt_int_ext;
extern const Bt_ext bt_int64_ext;
extern const Bt_ext bt_str_ext;

}  // namespace navcore
