#pragma once
// The test town (tests/dataset/data/town.json): two databases built by the
// scene front end, opened from memory and registered with the dataset.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dataset/dataset_fixture.h"
#include "mapbuild/complete_db.h"
#include "mapbuild/scene.h"

namespace navtest {

inline std::string town_scene() {
    std::ifstream in(std::string(NAV_SOURCE_DIR) + "/tests/dataset/data/town.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Town {
    Dataset_fixture f;
    std::vector<mapbuild::Built_database> built;
    std::vector<uint32_t> slots;

    explicit Town(bool register_dbs = true) {
        for (const mapbuild::Database_spec& spec : mapbuild::read_scene(town_scene()))
            built.push_back(mapbuild::build_database(spec));
        for (size_t i = 0; i < built.size(); ++i) {
            slots.push_back(f.open("town" + std::to_string(i) + ".ndb", built[i].image));
            if (register_dbs) f.dataset->register_db(slots.back());
        }
    }
};

}  // namespace navtest
