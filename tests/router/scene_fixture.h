#pragma once
// A scene with a road network, built by the map writer's scene front end,
// opened from memory through the real store and registered with a dataset;
// its road paths are found through the routing graph.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dataset/dataset_fixture.h"
#include "graph_fixture.h"
#include "mapbuild/scene.h"
#include "navcore/geo_math.h"
#include "navcore/router/crouter.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"

namespace navtest {

// A scene of one database at 9.5 E, 47.1 N whose features are `features`
// (the inside of a JSON array).
inline std::string road_scene(const std::string& features) {
    return R"({"origin": [9.5, 47.1], "databases": [{"map-id": "roads", "block-size": 300,
        "languages": ["en_US"], "layers": [{"name": "road local MI", "type": 2}], "features": [)" +
           features + "]}]}";
}

struct Road_scene {
    Dataset_fixture f;
    uint32_t slot = 0;
    double units_per_metre = 1;

    explicit Road_scene(const std::string& scene_json) {
        mapbuild::Database_spec spec = mapbuild::read_scene(scene_json).at(0);
        units_per_metre = mapbuild::scene_units_per_metre(scene_json);
        slot = f.open("scene.ndb", mapbuild::build_database(spec).image);
        f.dataset->register_db(slot);
    }
    ~Road_scene() { f.dataset->unregister_db(slot); }

    navcore::Map_objects& objects() { return f.dataset->objects(); }

    // The map point `east` and `north` metres from the scene's origin, as
    // the scene front end places it.
    navcore::Map_point at(double east, double north) const {
        navcore::Map_point o = *navcore::geo_to_map_point_checked(9.5 * M_PI / 180, 47.1 * M_PI / 180);
        return {int32_t(std::lround(o.x + east * units_per_metre)), int32_t(std::lround(o.y + north * units_per_metre))};
    }

    // The road path whose first stored point is nearest to `p`.
    navcore::obj_id path_starting_at(navcore::Map_point p) {
        navcore::CRouter router(f.dataset, slot);
        navcore::Road_graph& g = router.graph();
        navcore::obj_id best = 0;
        int64_t best_d = INT64_MAX;
        for (uint32_t e = 0; e < g.edge_count(); ++e) {
            navcore::obj_id id = g.road_id(e);
            const navcore::Map_path& path = objects().get_path(id);
            navcore::Map_point q = path.parts.at(0).points.front();
            int64_t dx = int64_t(q.x) - p.x, dy = int64_t(q.y) - p.y;
            if (dx * dx + dy * dy < best_d) {
                best_d = dx * dx + dy * dy;
                best = id;
            }
        }
        return best;
    }
};

}  // namespace navtest
