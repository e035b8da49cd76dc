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

private:
    Key_type type_;
};

extern const Bt_ext bt_int_ext;
extern const Bt_ext bt_int64_ext;
extern const Bt_ext bt_str_ext;

}  // namespace navcore
