#pragma once
// A generated dense town for the store benchmarks: two databases of 60 x 60
// street grids, offset by 40 m so that their blocks overlap, built in memory
// once per program and registered with one dataset. The centre database
// names its streets in "ru_RU" with a name class; the ring database only
// has layer names that differ from the centre's in case and order.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "navcore/geo_math.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/store_pager.h"

namespace navbench {

extern const char* const dense_town_scene;

// The scene's origin (37.6 E, 55.75 N) in radians, where both grids cross.
navcore::Geo_point dense_town_origin();

struct Dense_town {
    std::map<std::string, std::shared_ptr<std::string>> files;
    navcore::Shared_ptr<navcore::Store2_pager> pager;
    navcore::Shared_ptr<navcore::Global_dataset> dataset;
    std::set<navcore::obj_id> layers;  // every layer of both databases

    Dense_town();
    // The pager's file opener refers to `files` of this object.
    Dense_town(const Dense_town&) = delete;
    Dense_town& operator=(const Dense_town&) = delete;
};

// The one town of the program, built on first use. Building it turns
// logging off.
Dense_town& dense_town();

}  // namespace navbench
