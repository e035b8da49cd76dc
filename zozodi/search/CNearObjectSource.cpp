#include "zozodi/search/CNearObjectSource.h"

#include <cfloat>
#include <unordered_set>

#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_hier_obj.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/path_geometry.h"
#include "zozodi/search/CHierarchyMan.h"

namespace zozodi {

using navcore::Geo_point;
using navcore::Global_dataset;
using navcore::Map_name;
using navcore::Map_objects;
using navcore::obj_id;

namespace {

Geo_point host_position() {
    navcore::Map_point p = navcore::current_map_position();
    return navcore::map_point_to_geo(p.x, p.y);
}

// The main name in `language`, else the first main name, else the first
// name of any kind; null without names.
const Map_name* display_name(const std::vector<Map_name>& names, obj_id language) {
    const Map_name* first_main = nullptr;
    for (const Map_name& n : names) {
        if (n.kind != 0) continue;
        if (n.language == language) return &n;
        if (!first_main) first_main = &n;
    }
    if (first_main) return first_main;
    return names.empty() ? nullptr : &names.front();
}

// The brief names up the first-parent chain, immediate parent first, a name
// equal to the one before it left out. A chain that loops in a damaged
// database ends at the first repeated object.
CString ancestor_line(const Global_dataset& dataset, Map_objects& objects, obj_id id, obj_id language) {
    CString line;
    navcore::String previous;
    bool any = false;
    std::unordered_set<obj_id, navcore::Obj_id_hash> seen{id};
    for (const navcore::Map_hier_obj* obj = &objects.get_hier_obj(id); !obj->parents.empty();) {
        obj_id parent = obj->parents.front();
        if (!seen.insert(parent).second) break;
        obj = &objects.get_hier_obj(parent);
        const Map_name* name = display_name(obj->names, language);
        if (!name) continue;
        navcore::String brief;
        dataset.format_name(*name, navcore::name_brief, brief);
        if (brief.empty() || (any && brief == previous)) continue;
        if (any) line += ", ";
        line += brief.c_str();
        previous = brief;
        any = true;
    }
    return line;
}

}  // namespace

CNearObjectSource::CNearObjectSource(const CString& text) : m_Position(host_position()) {
    m_pResult = CHierarchyMan::SearchNear(m_Position, text, DBL_MAX);
    m_Title = text;
}

CNearObjectSource::CNearObjectSource(obj_id category) : m_Position(host_position()) {
    m_pResult = CHierarchyMan::SearchCategoryNear(m_Position, category, DBL_MAX);
    m_Title = navcore::tag_display_name(category).c_str();
}

bool CNearObjectSource::fill(CAddressList& list) {
    m_bExhausted = false;
    list.m_Items.freeStorage();
    return fetch(list, pageSize);
}

Hier_search_item* CNearObjectSource::item(CAddressList& list, int32_t index) {
    if (!m_bExhausted && int64_t(index) >= int64_t(list.m_Items.size()) - 2) fetch(list, pageSize);
    return list.at(index);
}

bool CNearObjectSource::fetch(CAddressList& list, int32_t n) {
    navcore::Shared_ptr<Global_dataset> dataset = navcore::install_map_dataset();
    Map_objects& objects = dataset->objects();
    const obj_id language = dataset->find_id_by_name("ru_RU");
    const navcore::Map_point here = navcore::geo_to_map_point(m_Position.lon, m_Position.lat);
    for (int32_t i = 0; i < n && !m_bExhausted; ++i) {
        if (!m_pResult || !m_pResult->step()) {
            m_bExhausted = true;
            break;
        }
        Hier_search_item item;
        item.id = m_pResult->current_id();
        const navcore::Map_path& path = objects.get_path(m_pResult->current_item().path_id);
        // A path without a hierarchy object stands for itself: its own name,
        // and no ancestors.
        const std::vector<Map_name>& names =
            item.id != navcore::invalid_obj_id ? objects.get_hier_obj(item.id).names : path.names;
        if (!names.empty()) {
            navcore::String full;
            dataset->format_name(names.front(), navcore::name_full, full);
            item.label = full.c_str();
        }
        item.sortKey = path.encloses(here) ? 0 : int32_t(navcore::distance_to_path(path, m_Position));
        if (item.id != navcore::invalid_obj_id) item.text = ancestor_line(*dataset, objects, item.id, language);
        list.m_Items.pushBack(item);
    }
    return list.m_Items.size() > 0;
}

}  // namespace zozodi
