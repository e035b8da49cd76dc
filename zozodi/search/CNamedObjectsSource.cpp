/*
 * Lists the objects that carry one name under one tag, for the address list. fill looks the name
 * up in the installed map dataset and gets its objects from the search record. It turns each
 * object into an item holding its hierarchy names and its distance from the current map position.
 */
#include "zozodi/search/CNamedObjectsSource.h"

#include <algorithm>
#include <vector>

#include "navcore/store2/global_dataset.h"
#include "navcore/store2/hier_address.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/path_geometry.h"
#include "navcore/store2/hier_query_result.h"

namespace zozodi {

using navcore::obj_id;

CNamedObjectsSource::CNamedObjectsSource(obj_id nameId, obj_id tag, const navcore::Hier_search_record& record)
    : m_NameId(nameId), m_Tag(tag), m_Record(record) {}

bool CNamedObjectsSource::fill(CAddressList& list) {
    list.m_Items.freeStorage();
    navcore::Shared_ptr<navcore::Global_dataset> dataset = navcore::install_map_dataset();
    // A copy: the search that made the name may drop it meanwhile.
    const navcore::Map_hier_name* cached = dataset->hier_names().find(m_NameId);
    if (!cached) return false;
    const navcore::Map_hier_name name = *cached;
    const auto found = navcore::objects_of_name(m_Record, name, m_Tag);
    // Sorting by id means the list order and the object the title comes from do not depend on the
    // order objects_of_name returns.
    std::vector<obj_id> objects(found.begin(), found.end());
    std::sort(objects.begin(), objects.end());
    navcore::Map_objects& cache = dataset->objects();
    const obj_id language = navcore::address_language(*dataset);
    // The title comes from the full name of the lowest-id object, and stays as it was when that
    // name record can't be found.
    if (!objects.empty()) {
        navcore::Map_name first;
        if (navcore::hier_obj_name_record(*dataset, objects.front(), language, first))
            m_Title = dataset->formatted_name(first, navcore::name_full, m_Tag).c_str();
    }
    const navcore::Map_point here = navcore::current_map_position();
    for (obj_id object : objects) {
        Hier_search_item item;
        item.id = object;
        item.record = m_Record;
        std::vector<navcore::String> ancestors;
        // An object whose ancestor names can't be collected keeps an empty label and text.
        if (navcore::collect_hier_ancestor_names(*dataset, object, ancestors, language)) {
            item.label = CString::fromBytes(std::string_view(ancestors.front().data(), ancestors.front().size()));
            item.text = CString::fromBytes(navcore::joined_names(ancestors, 1));
        }
        item.sortKey = navcore::distance_to_hier_obj(cache, object, here);
        list.m_Items.pushBack(item);
    }
    return list.m_Items.size() > 0;
}

}  // namespace zozodi
