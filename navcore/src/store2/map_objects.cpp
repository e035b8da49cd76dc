/*
 * Looks up cached paths and hierarchy objects by id after asserting the id's object type. An item
 * has no cache of its own: it is found by index among the items of its parent hierarchy object. A
 * failed read is logged and thrown as a store error.
 */
#include "navcore/store2/map_objects.h"

#include <string>

#include "navcore/assert.h"
#include "navcore/store2/store_pager.h"

namespace navcore {

[[noreturn]] void map_obj_read_failed(const Map_obj_context& context, const char* kind, obj_id id) {
    char text[96];
    std::snprintf(text, sizeof text, "cannot read %s %016" PRIx64, kind, id);
    platform::log_printf("T_cache::get(): %s", text);
    std::string path;
    // The file name is added only when the id's slot is open; otherwise the error carries an empty
    // path.
    if (context.pager->is_opened(obj_db_slot(id))) path = context.pager->db_file_name(obj_db_slot(id));
    throw E_store_db_error(text, path, "map object error");
}

const Map_path& Map_objects::get_path(obj_id path_id) {
    NAVCORE_ASSERT(obj_type(path_id) == o_path);
    return paths_.get(path_id);
}

const Map_hier_obj& Map_objects::get_hier_obj(obj_id hier_obj_id) {
    NAVCORE_ASSERT(obj_type(hier_obj_id) == o_hier_obj);
    return hier_objs_.get(hier_obj_id);
}

const Map_hier_obj_item& Map_objects::get_hier_obj_item(obj_id item_id) {
    NAVCORE_ASSERT(obj_type(item_id) == o_hier_obj_item);
    const Map_hier_obj& object = get_hier_obj(hier_obj_of_item(item_id));
    NAVCORE_ASSERT(obj_item_index(item_id) < object.items.size());
    return object.items[obj_item_index(item_id)];
}

}  // namespace navcore
