/*
 * Picks the names that the address lists show for hierarchy objects. list_language finds the
 * "ru_RU" id, hier_display_name chooses one name from an object's list for that id,
 * hier_ancestor_names walks the first parents collecting brief names, and joined_names makes them
 * one line.
 */
#include "zozodi/search/HierObjNames.h"

#include <unordered_set>

#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_hier_obj.h"
#include "navcore/store2/map_objects.h"

namespace zozodi {

using navcore::Map_name;
using navcore::obj_id;

obj_id list_language(const navcore::Global_dataset& dataset) { return dataset.find_id_by_name("ru_RU"); }

const Map_name* hier_display_name(const std::vector<Map_name>& names, obj_id language) {
    const Map_name* first_main = nullptr;
    for (const Map_name& n : names) {
        // Only main names are weighed here, and the first one met is kept as the fallback. For
        // [alternative en, main de, main ru] asked for ru, the result is the third; with no ru, it
        // is main de.
        if (n.kind != 0) continue;
        if (n.language == language) return &n;
        if (!first_main) first_main = &n;
    }
    if (first_main) return first_main;
    // With no main names, the first name of any kind is used.
    return names.empty() ? nullptr : &names.front();
}

std::vector<CString> hier_ancestor_names(const navcore::Global_dataset& dataset, navcore::Map_objects& objects,
                                         obj_id id, obj_id language) {
    std::vector<CString> out;
    // The set starts with the object itself, so a parent pointing back to it also ends the walk.
    std::unordered_set<obj_id, navcore::Obj_id_hash> seen{id};
    for (const navcore::Map_hier_obj* obj = &objects.get_hier_obj(id); !obj->parents.empty();) {
        obj_id parent = obj->parents.front();
        if (parent == navcore::invalid_obj_id || !seen.insert(parent).second) break;
        obj = &objects.get_hier_obj(parent);
        const Map_name* name = hier_display_name(obj->names, language);
        // An unnamed ancestor is skipped, but the walk goes on above it.
        if (!name) continue;
        CString brief(dataset.formatted_name(*name, navcore::name_brief).c_str());
        // Only consecutive repeats are dropped: "A, A, B" gives "A, B", while "A, B, A" stays.
        if (brief.empty() || (!out.empty() && brief == out.back())) continue;
        out.push_back(brief);
    }
    return out;
}

CString joined_names(const std::vector<CString>& names, size_t first) {
    CString out;
    for (size_t i = first; i < names.size(); ++i) {
        // A separator goes before every name but the first, so a `first` at or past the end gives
        // an empty string.
        if (i > first) out += ", ";
        out += names[i];
    }
    return out;
}

}  // namespace zozodi
