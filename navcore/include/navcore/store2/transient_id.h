#pragma once
// Transient ids name hierarchy names that exist only in memory (names
// assembled or merged by a search). They are hierarchy-name ids in slot 255,
// which no database uses, numbered by one process-wide counter that is never
// reset, so an id is never reused within a run. They are never stored.
#include <cstdint>

#include "navcore/store2/obj_id.h"

namespace navcore {

// 1, 2, 3, ... for the whole process; safe on every thread.
std::uint32_t next_transient_id();

// The 32-bit number spans page_index (its upper half) and page_offset (its
// lower half); item_index is 0.
constexpr obj_id make_transient_obj_id(std::uint32_t transient_id) {
    return obj_id_from_words(std::uint32_t(o_hier_name) << 28 | transient_db_slot_index << 20 | transient_id >> 16,
                             transient_id << 16);
}

inline obj_id make_next_transient_obj_id() { return make_transient_obj_id(next_transient_id()); }

}  // namespace navcore
