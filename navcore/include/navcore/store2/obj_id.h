#pragma once
// obj_id: the one 64-bit name of every object the engine reads from a map
// database or makes up at run time. It says what kind of object it is, which
// open database holds it and where its record lies, so a reader goes from the
// id straight to the bytes.
//
//   bits 60-63 type, bits 52-59 database slot (0: dataset-wide), then
//   page form:     bits 32-51 page index, 16-31 page offset, 0-15 item index
//   integral form: bits 32-51 zero, bits 0-31 the value (layers, languages,
//                  tags, name classes)
//
// The makers saturate a field that does not fit and log it; the id is still
// made. Ids built from stored data go through make_record_obj_id instead,
// which refuses what would have to be saturated: two records must never
// share an id.
#include <cstddef>
#include <cstdint>

#include "navcore/store2/page_id.h"

namespace navcore {

using obj_id = std::uint64_t;

constexpr obj_id invalid_obj_id = 0;

enum Obj_type : std::uint32_t {
    o_path = 1,
    o_hier_obj = 2,
    o_hier_obj_item = 3,
    o_hier_name = 4,
    o_layer = 5,
    o_language = 6,
    o_tag = 7,
    o_nameclass = 8,
    o_path_segment = 11,
    o_path_entry = 12,
};

constexpr std::uint32_t obj_id_db_slot_mask = 0xFF;
constexpr std::uint32_t obj_id_page_index_mask = 0xFFFFF;
constexpr std::uint32_t obj_id_page_offset_mask = 0xFFFF;
constexpr std::uint32_t obj_id_item_index_mask = 0xFFFF;
constexpr std::uint32_t obj_id_layer_index_mask = 0xFFFF;

// Slot of transient hierarchy names, which no database uses.
constexpr std::uint32_t transient_db_slot_index = 255;

constexpr std::uint32_t obj_id_high(obj_id id) { return std::uint32_t(id >> 32); }
constexpr std::uint32_t obj_id_low(obj_id id) { return std::uint32_t(id); }
constexpr obj_id obj_id_from_words(std::uint32_t high, std::uint32_t low) {
    return obj_id(high) << 32 | low;
}

constexpr std::uint32_t obj_type(obj_id id) { return std::uint32_t(id >> 60); }
constexpr std::uint32_t obj_db_slot(obj_id id) { return std::uint32_t(id >> 52) & obj_id_db_slot_mask; }
constexpr std::uint32_t obj_page_index(obj_id id) { return std::uint32_t(id >> 32) & obj_id_page_index_mask; }
constexpr std::uint32_t obj_page_offset(obj_id id) { return std::uint32_t(id >> 16) & obj_id_page_offset_mask; }
constexpr std::uint32_t obj_item_index(obj_id id) { return std::uint32_t(id) & obj_id_item_index_mask; }
constexpr std::uint32_t obj_integral_value(obj_id id) { return std::uint32_t(id); }

namespace detail {
// Logs "obj_id(): invalid <field> value: ..." and returns the mask.
std::uint32_t saturate_obj_id_field(const char* field, std::uint32_t value, std::uint32_t mask);

inline std::uint32_t obj_id_field(const char* field, std::uint32_t value, std::uint32_t mask) {
    return value <= mask ? value : saturate_obj_id_field(field, value, mask);
}
}  // namespace detail

// Page form from the pager's page id (slot and 24-bit page index).
inline obj_id make_page_obj_id(Obj_type type, Page_id page, std::uint32_t page_offset,
                               std::uint32_t item_index) {
    std::uint32_t index = detail::obj_id_field("page_index", page_id_page_index(page), obj_id_page_index_mask);
    std::uint32_t offset = detail::obj_id_field("page_offset", page_offset, obj_id_page_offset_mask);
    std::uint32_t item = detail::obj_id_field("item_index", item_index, obj_id_item_index_mask);
    return obj_id_from_words(std::uint32_t(type) << 28 | page_id_db_slot(page) << 20 | index, offset << 16 | item);
}

// True when a record at this place gets an id of its own.
constexpr bool page_obj_id_fits(Page_id page, std::uint32_t page_offset, std::uint32_t item_index) {
    return page_id_page_index(page) <= obj_id_page_index_mask && page_offset <= obj_id_page_offset_mask &&
           item_index <= obj_id_item_index_mask;
}

// For places taken from stored data: a record that cannot be named without
// saturating a field is a damaged or unsupported database (assertion).
inline obj_id make_record_obj_id(Obj_type type, Page_id page, std::uint32_t page_offset,
                                 std::uint32_t item_index) {
    NAVCORE_ASSERT(page_obj_id_fits(page, page_offset, item_index));
    return make_page_obj_id(type, page, page_offset, item_index);
}

inline obj_id make_path_obj_id(Page_id page, std::uint32_t page_offset, std::uint32_t item_index) {
    return make_page_obj_id(o_path, page, page_offset, item_index);
}
inline obj_id make_obj_id_type12(Page_id page, std::uint32_t page_offset, std::uint32_t entry_index) {
    return make_page_obj_id(o_path_entry, page, page_offset, entry_index);
}
inline obj_id make_path_segment_obj_id(Page_id page, std::uint32_t page_offset, std::uint32_t part_index) {
    return make_page_obj_id(o_path_segment, page, page_offset, part_index);
}
inline obj_id make_hier_obj_id(Page_id page, std::uint32_t page_offset) {
    return make_page_obj_id(o_hier_obj, page, page_offset, 0);
}
inline obj_id make_hier_obj_item_id(Page_id page, std::uint32_t page_offset, std::uint32_t item_index) {
    return make_page_obj_id(o_hier_obj_item, page, page_offset, item_index);
}

// Integral form; a value of 0xFFFFFFFF is the records' marker for "none" and
// gives invalid_obj_id.
inline obj_id make_integral_obj_id(Obj_type type, std::uint32_t db_slot_index, std::uint32_t value) {
    if (value == 0xFFFFFFFF) return invalid_obj_id;
    std::uint32_t slot = detail::obj_id_field("db_slot_index", db_slot_index, obj_id_db_slot_mask);
    return obj_id_from_words(std::uint32_t(type) << 28 | slot << 20, value);
}

// A layer of the database whose slot sits in `high_word` (the high word of
// any id of that database); layer indexes are 16 bits.
inline obj_id make_layer_obj_id(std::uint32_t layer_index, std::uint32_t high_word) {
    std::uint32_t index = detail::obj_id_field("integral_id", layer_index, obj_id_layer_index_mask);
    return obj_id_from_words(std::uint32_t(o_layer) << 28 | (high_word & 0x0FF00000), index);
}

struct Obj_id_hash {
    std::size_t operator()(obj_id id) const noexcept {
        // Ids of one page differ in their low bits, ids of one offset on
        // different pages in their high word: mix both.
        std::uint64_t h = id * 0x9E3779B97F4A7C15ull;
        return std::size_t(h ^ h >> 32);
    }
};

// Where a page-form id's record lies: the pager's page id and the offset in
// the data area of that page's chain.
struct Item_ref {
    Page_id page;
    std::uint32_t page_offset;
};

inline Item_ref obj_id_to_item_ref(obj_id id) {
    return {make_page_id(obj_db_slot(id), obj_page_index(id)), obj_page_offset(id)};
}

// The hierarchy object that an o_hier_obj_item id is an item of.
constexpr obj_id hier_obj_of_item(obj_id item_id) {
    return obj_id_from_words((obj_id_high(item_id) & 0x0FFFFFFF) | std::uint32_t(o_hier_obj) << 28,
                             obj_id_low(item_id) & 0xFFFF0000);
}

}  // namespace navcore
