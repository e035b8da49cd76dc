/*
 * Builds the address of a hierarchy object by following each object's first parent up to the root,
 * with a visited set ending any loop. Each level gives a JSON component with its id, brief and
 * full names and tag names, plus a brief name; a level whose brief name repeats the previous
 * level's is dropped. The kept names, lowest level first, become a formatted address joined
 * highest first. collect_hier_ancestor_names uses the same walk but starts above the object and
 * drops repeats by raw text as well.
 */
#include "navcore/store2/hier_address.h"

#include <unordered_set>

#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_objects.h"

namespace navcore {
namespace {

// Builds the JSON string from the bytes with an explicit end, so the whole String is taken,
// embedded zeros included.
Json::Value json_text(const String& text) { return Json::Value(text.data(), text.data() + text.size()); }

// The first parent to go on with, or 0 at the root, at a loop, or at a
// parent that names the object itself.
obj_id next_parent(const Map_hier_obj& object, obj_id current, std::unordered_set<obj_id, Obj_id_hash>& visited) {
    // Only the first parent is followed; visited is shared across one walk, so each parent is
    // returned at most once.
    if (object.parents.empty()) return invalid_obj_id;
    obj_id parent = object.parents.front();
    if (parent == invalid_obj_id || !visited.insert(parent).second || parent == current) return invalid_obj_id;
    return parent;
}

// One level's component; `brief` receives its brief name ("" when unnamed).
Json::Value hier_address_component(const Global_dataset& dataset, obj_id id, obj_id language, String& brief) {
    Json::Value component;
    component["id"] = Json::UInt64(id);
    Map_name record;
    brief.clear();
    if (hier_obj_name_record(dataset, id, language, record)) {
        brief = dataset.formatted_name(record, name_brief);
        component["name"] = json_text(brief);
        component["fullName"] = json_text(dataset.formatted_name(record, name_full));
    }
    const Map_hier_obj& object = dataset.objects().get_hier_obj(id);
    for (uint32_t number : object.tags) {
        if (number == 0xFFFFFFFF) continue;
        // The tag number is scoped to the object's own database slot, then mapped to its global
        // id.
        obj_id tag = dataset.to_global_id(make_integral_obj_id(o_tag, obj_db_slot(id), number));
        // A number the database's tag table lacks maps to nothing; asking
        // for its name would fail.
        if (tag == invalid_obj_id || !dataset.tables()->tags.find(tag)) continue;
        component["tags"].append(json_text(dataset.tag_name(tag)));
    }
    return component;
}

}  // namespace

obj_id address_language(const Global_dataset& dataset) { return dataset.find_id_by_name("ru_RU"); }

bool hier_obj_name_record(const Global_dataset& dataset, obj_id hier_obj, obj_id language, Map_name& out) {
    const Map_hier_obj& object = dataset.objects().get_hier_obj(hier_obj);
    // Tries find_name with 0 first and falls back to 1, in the given language either way.
    const Map_name* name = Global_dataset::find_name(object.names, 0, language, invalid_obj_id);
    if (!name) name = Global_dataset::find_name(object.names, 1, language, invalid_obj_id);
    if (!name) return false;
    out = *name;
    return true;
}

void walk_hier_address(const Global_dataset& dataset, obj_id start, obj_id language, Json::Value* components,
                       std::vector<String>& names) {
    String previous;
    String name;
    std::unordered_set<obj_id, Obj_id_hash> visited;
    for (obj_id current = start; current != invalid_obj_id;) {
        Json::Value component = hier_address_component(dataset, current, language, name);
        // previous starts empty, so an unnamed start object adds nothing; levels named Street,
        // Town, Town, Country give Street, Town, Country.
        if (name != previous) {
            names.push_back(name);
            // names gets every kept level even when components is null.
            if (components) components->append(std::move(component));
        }
        previous = name;
        current = next_parent(dataset.objects().get_hier_obj(current), current, visited);
    }
}

// {"5 Main St", "Town", "Country"} gives "Country, Town, 5 Main St".
std::string formatted_address(const std::vector<String>& names_lowest_first) {
    std::string line;
    for (auto it = names_lowest_first.rbegin(); it != names_lowest_first.rend(); ++it) {
        if (it != names_lowest_first.rbegin()) line += ", ";
        line.append(it->data(), it->size());
    }
    return line;
}

// Keeps the given order from index first on; first at or past the end gives "".
std::string joined_names(const std::vector<String>& names, size_t first) {
    std::string line;
    for (size_t i = first; i < names.size(); ++i) {
        if (i > first) line += ", ";
        line.append(names[i].data(), names[i].size());
    }
    return line;
}

Shared_ptr<Json::Value> hier_address_json(const Global_dataset& dataset, obj_id hier_obj, int32_t& count) {
    count = 0;
    Shared_ptr<Json::Value> result(new Json::Value());
    // The invalid id gives an empty object, without formattedAddress.
    if (hier_obj == invalid_obj_id) return result;
    Json::Value components(Json::arrayValue);
    std::vector<String> names;
    walk_hier_address(dataset, hier_obj, address_language(dataset), &components, names);
    count = int32_t(components.size());
    // "address" appears only when some component exists, while formattedAddress is always set, to
    // "" when there are no names.
    if (count > 0) (*result)["address"]["components"] = std::move(components);
    (*result)["formattedAddress"] = formatted_address(names);
    return result;
}

bool collect_hier_ancestor_names(const Global_dataset& dataset, obj_id hier_obj, std::vector<String>& out,
                                 obj_id language) {
    std::vector<obj_id> ancestors;
    std::unordered_set<obj_id, Obj_id_hash> visited;
    for (obj_id current = hier_obj;;) {
        // The walk starts with the object's parent, so the object's own name is never collected.
        obj_id parent = next_parent(dataset.objects().get_hier_obj(current), current, visited);
        if (parent == invalid_obj_id) break;
        ancestors.push_back(parent);
        current = parent;
    }
    String previous_text;
    String previous_name;
    for (obj_id ancestor : ancestors) {
        Map_name record;
        // Unnamed ancestors are skipped and leave previous_text as it was.
        if (!hier_obj_name_record(dataset, ancestor, language, record)) continue;
        // Two checks drop repeats: an ancestor whose raw text equals the previous named
        // ancestor's, and one whose brief name equals the last name added.
        if (record.text != previous_text) {
            String name = dataset.formatted_name(record, name_brief);
            if (name != previous_name) {
                out.push_back(name);
                previous_name = name;
            }
        }
        previous_text = record.text;
    }
    // Also true when out held names before the call.
    return !out.empty();
}

}  // namespace navcore
