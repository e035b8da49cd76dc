#pragma once
// Page_id: a page of an open map database, as the pager names it: the
// database slot in bits 24-31 and the page index in bits 0-23. Page index 0
// is never a page, so the id 0 means "no page".
#include <cstdint>

#include "navcore/assert.h"

namespace navcore {

using Page_id = std::uint32_t;

// Slot 0 is the pager's placeholder; it never holds a database.
constexpr std::uint32_t invalid_db_slot_index = 0;
constexpr Page_id invalid_page_id = 0;
// The last slot a page id can name.
constexpr std::uint32_t max_db_slot_index = 255;

constexpr std::uint32_t page_id_db_slot(Page_id page) { return page >> 24; }
constexpr std::uint32_t page_id_page_index(Page_id page) { return page & 0xFFFFFF; }

inline Page_id make_page_id(std::uint32_t db_slot_index, std::uint32_t page_index) {
    NAVCORE_ASSERT((db_slot_index < 256 || db_slot_index == invalid_db_slot_index) && page_index < (1 << 24));
    return db_slot_index << 24 | page_index;
}

}  // namespace navcore
