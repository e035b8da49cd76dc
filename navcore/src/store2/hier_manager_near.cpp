// The near searches of the hierarchy manager.
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/hier_manager.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/nn_obj_cursor.h"

namespace navcore {

// Makes a near search by name: the dataset from install_map_dataset, the position, the text and
// the distance all go to a new NN_obj_cursor, and the caller owns it through the returned shared
// pointer.
Shared_ptr<NN_obj_cursor> Hier_manager_impl::near_name_query(Geo_point position, const String& text,
                                                             double distance) {
    Shared_ptr<Global_dataset> dataset = install_map_dataset();
    return Shared_ptr<NN_obj_cursor>(new NN_obj_cursor(*dataset, position, text, distance));
}

// Works like near_name_query, except that the cursor is given the set of layers and the set of
// requested ids instead of a text.
Shared_ptr<NN_obj_cursor> Hier_manager_impl::near_layer_query(Geo_point position, const std::set<obj_id>& layers,
                                                              const std::set<obj_id>& requested, double distance) {
    Shared_ptr<Global_dataset> dataset = install_map_dataset();
    return Shared_ptr<NN_obj_cursor>(new NN_obj_cursor(*dataset, position, layers, requested, distance));
}

}  // namespace navcore
