// The near searches of the hierarchy front door.
#include "navcore/env.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_host.h"
#include "zozodi/search/CHierarchyMan.h"

namespace zozodi {

using navcore::Geo_point;
using navcore::NN_obj_cursor;
using navcore::obj_id;
using navcore::Shared_ptr;

// The text goes over as a navcore string built from its C string; position and limit reach the
// manager unchanged.
Shared_ptr<NN_obj_cursor> CHierarchyMan::SearchNear(Geo_point position, const CString& text, double limit) {
    return Manager().near_name_query(position, navcore::String(text.c_str()), limit);
}

Shared_ptr<NN_obj_cursor> CHierarchyMan::SearchLayersNear(Geo_point position, std::set<obj_id> layers,
                                                          std::set<obj_id> requested, double limit) {
    // Both sets are passed straight to the manager's layer query.
    return Manager().near_layer_query(position, layers, requested, limit);
}

// The one category becomes the requested set, and the installed dataset picks the layers allowed
// for it before the same layer query runs.
Shared_ptr<NN_obj_cursor> CHierarchyMan::SearchCategoryNear(Geo_point position, obj_id category, double limit) {
    std::set<obj_id> requested{category};
    std::set<obj_id> layers = navcore::install_map_dataset()->allowed_layers(requested);
    return Manager().near_layer_query(position, layers, requested, limit);
}

}  // namespace zozodi
