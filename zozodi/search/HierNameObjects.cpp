/*
 * Gathers the objects of a hierarchy name into a set, dropping the tags and any object listed
 * under several tags.
 */
#include "zozodi/search/HierNameObjects.h"

namespace zozodi {

std::unordered_set<navcore::obj_id, navcore::Obj_id_hash> copy_hier_name_objects(const navcore::Map_hier_name& name) {
    std::unordered_set<navcore::obj_id, navcore::Obj_id_hash> out;
    out.reserve(name.objects.size());
    for (const auto& [tag, object] : name.objects) out.insert(object);
    return out;
}

}  // namespace zozodi
