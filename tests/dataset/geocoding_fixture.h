#pragma once
// The geocoding test town: a town plan mapped like OpenStreetMap data
// (country, region, districts, town, streets with houses, buildings and
// address points), written once per test program and opened through the
// engine host for each test. Commands run through the dispatcher.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <json/value.h>

#include "mapbuild/complete_db.h"
#include "mapbuild/osm_mapping.h"
#include "mapbuild/town_plan.h"
#include "navcore/geo_math.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/map_objects.h"
#include "support/temp_dir.h"
#include "zozodi/api/CApiDispatcher.h"

namespace navtest {

class Geocoding_town : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        mapbuild::Map_summary summary;
        mapbuild::Database_spec spec = mapbuild::map_osm_extract(
            mapbuild::read_town_plan(read_text(std::string(NAV_SOURCE_DIR) + "/tests/dataset/data/geocode_town.json")),
            {}, summary);
        spec_ = new mapbuild::Database_spec(spec);
        mapbuild::Built_database built = mapbuild::build_database(spec);
        written_ = new mapbuild::Written_map(built.written);
        path_ = new std::string(dir_->write("geocode.ndb", built.image.bytes()).string());
    }
    static void TearDownTestSuite() {
        delete path_;
        delete spec_;
        delete written_;
        delete dir_;
    }
    void SetUp() override {
        slot_ = navcore::open_map_database(*path_);
        dataset_ = navcore::install_map_dataset();
    }
    void TearDown() override {
        if (slot_ != no_slot) navcore::close_map_database(slot_);
    }
    void close_map() {
        navcore::close_map_database(slot_);
        slot_ = no_slot;
    }

    // Runs a command; `ok` receives its answer.
    static Json::Value run(const char* command, const Json::Value& args, bool& ok) {
        Json::Value result;
        ok = zozodi::CApiDispatcher::instance().call(command, args, result);
        return result;
    }

    navcore::Map_objects& objects() { return dataset_->objects(); }
    // The layer name of a path.
    std::string layer_of(navcore::obj_id path) const {
        return spec_->vocabulary.layers.at(navcore::obj_item_index(path)).name;
    }
    // The id of the hierarchy object at index i of the map's content.
    navcore::obj_id hier_id(int i) const {
        const mapbuild::Written_place& p = written_->hier_objs.at(size_t(i));
        return navcore::make_hier_obj_id(navcore::make_page_id(slot_, p.page_index), p.page_offset);
    }
    // The index of the first hierarchy object whose main name is `name`; -1
    // when none.
    static int find(const std::string& name) {
        const auto& objs = spec_->content.hier_objs;
        for (size_t i = 0; i < objs.size(); ++i)
            if (!objs[i].names.empty() && objs[i].names[0].text == name) return int(i);
        return -1;
    }
    // {"lon", "lat"} in degrees of a map point.
    static Json::Value point_at(navcore::Map_point p) {
        navcore::Geo_point g = navcore::map_point_to_geo(p.x, p.y);
        Json::Value point;
        point["lon"] = g.lon * 180 / M_PI;
        point["lat"] = g.lat * 180 / M_PI;
        return point;
    }

    static constexpr uint32_t no_slot = 0xFFFFFFFF;
    static inline TempDir* dir_ = nullptr;
    static inline std::string* path_ = nullptr;
    static inline mapbuild::Database_spec* spec_ = nullptr;
    static inline mapbuild::Written_map* written_ = nullptr;
    uint32_t slot_ = no_slot;
    navcore::Shared_ptr<navcore::Global_dataset> dataset_;
};

}  // namespace navtest
