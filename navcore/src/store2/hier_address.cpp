#include "navcore/store2/hier_address.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_objects.h"

namespace navcore {
namespace {

const Map_name* choose(const std::vector<Map_name>& names, uint32_t kind, obj_id language) {
    const Map_name* fallback = nullptr;
    const Map_name* last = nullptr;
    for (const Map_name& n : names) {
        if (n.kind != kind) continue;
        if (n.language == language) return &n;
        if (n.language == invalid_obj_id) fallback = &n;
        last = &n;
    }
    return fallback ? fallback : last;
}

}  // namespace

bool hier_obj_name_record(Global_dataset& dataset, obj_id hier_obj, obj_id language, Map_name& out) {
    const Map_hier_obj& object = dataset.objects().get_hier_obj(hier_obj);
    const Map_name* name = choose(object.names, 0, language);
    if (!name) name = choose(object.names, 1, language);
    if (!name) return false;
    out = *name;
    return true;
}

Shared_ptr<Json::Value> hier_address_json(Global_dataset& dataset, obj_id hier_obj, int32_t& count) {
    count = 0;
    obj_id language = dataset.find_id_by_name("ru_RU");
    Shared_ptr<Json::Value> result(new Json::Value());
    if (hier_obj == invalid_obj_id) return result;
    std::string previous;
    std::set<obj_id> visited;
    std::vector<std::string> line;
    for (obj_id current = hier_obj;;) {
        Json::Value component;
        Map_name record;
        bool named = hier_obj_name_record(dataset, current, language, record);
        std::string name = named ? dataset.formatted_name(record, name_brief).c_str() : "";
        component["id"] = Json::UInt64(current);
        if (named) {
            component["name"] = name;
            component["fullName"] = dataset.formatted_name(record, name_full).c_str();
        }
        const Map_hier_obj& object = dataset.objects().get_hier_obj(current);
        for (uint32_t t : object.tags) {
            if (t == 0xFFFFFFFF) continue;
            obj_id tag = dataset.to_global_id(make_integral_obj_id(o_tag, obj_db_slot(current), t));
            if (tag == invalid_obj_id || !dataset.tables()->tags.find(tag)) continue;
            component["tags"].append(dataset.tag_name(tag).c_str());
        }
        if (name != previous) {
            line.push_back(name);
            (*result)["address"]["components"].append(component);
            ++count;
        }
        previous = name;
        if (object.parents.empty()) break;
        obj_id parent = object.parents.front();
        if (parent == invalid_obj_id || !visited.insert(parent).second || parent == current) break;
        current = parent;
    }
    std::reverse(line.begin(), line.end());
    std::string joined;
    for (const std::string& n : line) joined += (joined.empty() ? "" : ", ") + n;
    (*result)["formattedAddress"] = joined;
    return result;
}

}  // namespace navcore
