#pragma once
// Rows of the address-search lists: a head (id and label) shared by the
// entries of a search result row and the items of an address list, and the
// address-list item with its address line and distance.
#include <cstdint>

#include "navcore/store2/hier_search_record.h"
#include "navcore/store2/obj_id.h"
#include "zozodi/base/CString.h"

namespace zozodi {

struct Hier_search_head {
    navcore::obj_id id = navcore::invalid_obj_id;  // a tag id, an object id, or 0
    CString label;  // an entry's label; an item's name
    navcore::Hier_search_record record;  // how the name was found; empty where none
};

struct Hier_search_item : Hier_search_head {
    CString text;          // the address line
    int32_t sortKey = 0;   // whole metres
};

}  // namespace zozodi
