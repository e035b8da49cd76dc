/*
 * Builds the dense town once per program: the JSON scene becomes one database spec per entry, and
 * each spec is built into an in-memory byte image stored in `files` as "/town0.ndb", "/town1.ndb".
 * The pager's file opener serves those images from `files`, so the pager never touches disk. Each
 * image is then opened through the pager and registered with one dataset, and the set of all their
 * layers is gathered. dense_town() keeps the result in a function-local static, so it is built on
 * first call only.
 */
#include "support/dense_town.h"

#include <cmath>
#include <vector>

#include "mapbuild/complete_db.h"
#include "mapbuild/memory_file.h"
#include "mapbuild/scene.h"
#include "platform/log.h"

namespace navbench {

// The grids start at -2400 and -2360, which gives the 40 m offset. The centre database's "road"
// layer (type 2) is "ROAD" in the ring database, and the two list their layers in swapped order.
const char* const dense_town_scene = R"({
  "origin": [37.6, 55.75],
  "databases": [
    {"map-id": "centre", "block-size": 400, "languages": ["ru_RU", "en_US"],
     "layers": [{"name": "road", "type": 2}, {"name": "minor road"}],
     "name-classes": [{"name": "street", "texts": {"ru_RU": ["улица", "ул.", "", "", ""]}}],
     "grid": {"layer": "road", "streets": 60, "spacing": 80, "seed": 3, "name-class": "street", "at": [-2400, -2400]}},
    {"map-id": "ring", "block-size": 400, "languages": ["en_US"],
     "layers": [{"name": "minor road"}, {"name": "ROAD", "type": 2}],
     "grid": {"layer": "minor road", "streets": 60, "spacing": 80, "seed": 5, "at": [-2360, -2360]}}
  ]
})";

// Degrees to radians: 37.6 × π / 180 ≈ 0.6562 and 55.75 × π / 180 ≈ 0.9730.
navcore::Geo_point dense_town_origin() { return {37.6 * M_PI / 180, 55.75 * M_PI / 180}; }

Dense_town::Dense_town() {
    // Building and registering log every database; the figures should not
    // include that.
    platform::Log_options quiet;
    quiet.enabled = false;
    platform::configure_log(quiet);
    std::vector<mapbuild::Database_spec> specs = mapbuild::read_scene(dense_town_scene);
    for (size_t i = 0; i < specs.size(); ++i)
        files["/town" + std::to_string(i) + ".ndb"] =
            std::make_shared<std::string>(mapbuild::build_database(specs[i]).image.bytes());
    navcore::Store2_pager::Options options;
    // The lambda captures this object, so `files` must outlive the pager; files.at throws
    // std::out_of_range for a path that was never built.
    options.open_file = [this](const std::string& path, navcore::Engine_file::Mode mode) {
        return mapbuild::memory_file_factory(files.at(path))(path, mode);
    };
    // The pager must exist before the dataset, which is constructed with it.
    pager = navcore::Shared_ptr<navcore::Store2_pager>(new navcore::Store2_pager(options));
    dataset = navcore::Shared_ptr<navcore::Global_dataset>(new navcore::Global_dataset(pager));
    // The databases are opened and registered in the map's sorted path order.
    for (auto& [path, bytes] : files) dataset->register_db(pager->open(path, false));
    // The predicate accepts every layer of every registered database.
    layers = dataset->find_layers([](std::string_view, const navcore::Layer_record&) { return true; });
}

Dense_town& dense_town() {
    static Dense_town town;
    return town;
}

}  // namespace navbench
