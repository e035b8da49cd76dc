#pragma once
// Maps built from JSON scenes by the scene front end: opened from memory
// over a pager and dataset of their own, or written to files and opened
// through the engine host. The test town (tests/dataset/data/town.json)
// is one such scene of two databases.
#include <functional>
#include <string>
#include <vector>

#include "dataset/dataset_fixture.h"
#include "mapbuild/complete_db.h"
#include "mapbuild/scene.h"
#include "navcore/store2/map_host.h"
#include "support/temp_dir.h"

namespace navtest {

inline std::string town_scene() { return read_text(std::string(NAV_SOURCE_DIR) + "/tests/dataset/data/town.json"); }

struct Scene_options {
    std::string file_prefix = "m";  // the databases are "<prefix><index>.ndb"
    bool register_dbs = true;
    std::function<void(mapbuild::Database_spec&)> adjust;  // applied to each database before building
};

// A scene's databases opened from memory and, unless asked not to,
// registered with the dataset.
struct Scene_maps {
    Dataset_fixture f;
    std::vector<mapbuild::Built_database> built;
    std::vector<uint32_t> slots;

    explicit Scene_maps(const std::string& scene, const Scene_options& options = {}) {
        for (mapbuild::Database_spec spec : mapbuild::read_scene(scene)) {
            if (options.adjust) options.adjust(spec);
            built.push_back(mapbuild::build_database(spec));
        }
        for (size_t i = 0; i < built.size(); ++i) {
            slots.push_back(f.open(options.file_prefix + std::to_string(i) + ".ndb", built[i].image));
            if (options.register_dbs) f.dataset->register_db(slots.back());
        }
    }
};

struct Town : Scene_maps {
    explicit Town(bool register_dbs = true) : Scene_maps(town_scene(), {"town", register_dbs, {}}) {}
};

// Writes a scene's databases into `dir` as "<prefix><index>.ndb" and opens
// them through the engine host (close them with close_map_database);
// `slots` receives their slots. The built databases come back in scene
// order, for the places their objects were written at.
inline std::vector<mapbuild::Built_database> open_scene_on_host(const TempDir& dir, const std::string& scene,
                                                                std::vector<uint32_t>& slots,
                                                                const std::string& file_prefix = "town") {
    std::vector<mapbuild::Built_database> built;
    for (const mapbuild::Database_spec& spec : mapbuild::read_scene(scene)) {
        built.push_back(mapbuild::build_database(spec));
        auto path = dir.write(file_prefix + std::to_string(slots.size()) + ".ndb", built.back().image.bytes());
        slots.push_back(navcore::open_map_database(path.string()));
    }
    return built;
}

}  // namespace navtest
