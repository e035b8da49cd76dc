#pragma once
// The names of hierarchy objects as the address-search lists show them:
// in the dataset's "ru_RU" names whatever the user's language is.
#include <vector>

#include "navcore/store2/map_path.h"
#include "navcore/store2/obj_id.h"
#include "zozodi/base/CString.h"

namespace navcore {
class Global_dataset;
class Map_objects;
}  // namespace navcore

namespace zozodi {

// The dataset's id of "ru_RU"; 0 when it has none.
navcore::obj_id list_language(const navcore::Global_dataset& dataset);

// The main name in `language`, else the first main name, else the first
// name of any kind; null without names.
const navcore::Map_name* hier_display_name(const std::vector<navcore::Map_name>& names, navcore::obj_id language);

// The brief names up the first-parent chain, immediate parent first, the
// object itself left out and a name equal to the one before it left out. A
// chain that loops in a damaged database ends at the first repeated object.
std::vector<CString> hier_ancestor_names(const navcore::Global_dataset& dataset, navcore::Map_objects& objects,
                                         navcore::obj_id id, navcore::obj_id language);

// The names joined with ", ".
CString joined_names(const std::vector<CString>& names, size_t first = 0);

}  // namespace zozodi
