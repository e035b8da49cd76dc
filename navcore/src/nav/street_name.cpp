/*
 * Finds the display name of a map path for guidance. street_name first checks that the id is a
 * path and that its database slot is open. It then fetches the path and formats the name that
 * guidance_road_name picks. guidance_road_name prefers the product's language, then its fallback
 * language, and looks in name class 0 before class 1. A missing environment, a closed slot, a
 * failed lookup or a path with no name all give an empty String.
 */
#include "navcore/street_name.h"

#include <exception>

#include "navcore/env.h"
#include "navcore/render/product_props.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace navcore {
namespace {

obj_id language_id(const Global_dataset& dataset, const String& name) {
    // An empty language name maps to invalid_obj_id without asking the dataset.
    return name.empty() ? invalid_obj_id : dataset.find_id_by_name(std::string_view(name.data(), name.size()));
}

}  // namespace

String street_name(obj_id path_id) {
    if (path_id == invalid_obj_id || obj_type(path_id) != o_path) return String();
    Env& env = Env_ref::get();
    // obj_db_slot gives the store slot of the id, and a path in an unopened slot is never read.
    if (!env.dataset || !env.pager || !env.pager->is_opened(obj_db_slot(path_id))) return String();
    const Map_path* path = nullptr;
    try {
        path = &env.dataset->objects().get_path(path_id);
    } catch (const std::exception& e) {
        // Rules may hand over any number; one that names no path has no name.
        platform::log_printf("street_name(): no path %llu: %s", static_cast<unsigned long long>(path_id), e.what());
        return String();
    }
    const Map_name* name = guidance_road_name(*path);
    if (!name) return String();
    return env.dataset->formatted_name(*name, 1);
}

const Map_name* guidance_road_name(const Map_path& path) {
    Env& env = Env_ref::get();
    // Both stay 0 when there is no dataset or no product properties, so find_name gets no language
    // preference.
    obj_id wanted = 0, fallback = 0;
    if (env.dataset) {
        if (const Product_props* props = env.product_props) {
            wanted = language_id(*env.dataset, props->system.language.peek());
            fallback = language_id(*env.dataset, props->system.fallback_language.peek());
        }
    }
    // Class 1 is looked at only when the path has no class-0 name at all.
    const Map_name* name = Global_dataset::find_name(path.names, 0, wanted, fallback);
    if (!name) name = Global_dataset::find_name(path.names, 1, wanted, fallback);
    return name;
}

}  // namespace navcore
