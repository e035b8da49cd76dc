// Geocoding replies over a map whose street is damaged: its path holds
// lines of one point each, so nothing on it can be measured to. The replies
// still come, without a distance for that path.
#include <gtest/gtest.h>

#include <cmath>

#include <json/value.h>

#include "mapbuild/complete_db.h"
#include "mapbuild/osm_mapping.h"
#include "navcore/env.h"
#include "navcore/route_nav_fix.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/global_dataset.h"
#include "support/temp_dir.h"
#include "zozodi/api/CApiDispatcher.h"
#include "support/program_location_provider.h"

using namespace navcore;

namespace {

// A street with an address point beside it, mapped as OpenStreetMap data
// is; then every road line becomes lines of one point each.
mapbuild::Database_spec damaged_street() {
    // The origin lies at 47.14°N 9.52°E, with longitude passed first. The road runs 800 and then
    // 1600 map units east of it, and the address point sits 150 units north of the road's middle
    // point.
    const Map_point o = geo_to_map_point(9.52 * M_PI / 180, 47.14 * M_PI / 180);
    mapbuild::Osm_extract extract;
    mapbuild::Osm_road road;
    road.highway = "residential";
    road.names.name = "Lindenweg";
    road.points = {{o.x, o.y}, {o.x + 800, o.y}, {o.x + 1600, o.y + 100}};
    extract.roads.push_back(road);
    mapbuild::Osm_address_point house;
    house.address = {"Lindenweg", "3"};
    house.at = {o.x + 800, o.y + 150};
    extract.address_points.push_back(house);
    mapbuild::Map_summary summary;
    mapbuild::Database_spec spec = mapbuild::map_osm_extract(extract, {}, summary);
    // In every list whose layer name begins with "road", each part is replaced by one part per
    // point. All the new parts get the same first value.
    for (mapbuild::Block_spec& block : spec.content.blocks)
        for (mapbuild::Layer_list_spec& list : block.lists) {
            if (spec.vocabulary.layers.at(list.layer).name.rfind("road", 0) != 0) continue;
            for (mapbuild::Path_spec& path : list.paths) {
                std::vector<mapbuild::Part_spec> parts;
                for (const mapbuild::Part_spec& part : path.parts)
                    for (const Map_point& p : part.points) parts.push_back({2, {p}});
                path.parts = std::move(parts);
            }
        }
    return spec;
}

class Geocoding_damaged_path : public ::testing::Test {
protected:
    // The damaged map is built, written to a temporary directory and opened. Then the street's
    // object id is made from the written place of path 0 in each road list. If there are several
    // road lists, the last one wins.
    void SetUp() override {
        const mapbuild::Database_spec spec = damaged_street();
        mapbuild::Built_database built = mapbuild::build_database(spec);
        slot_ = open_map_database(dir_.write("damaged.ndb", built.image.bytes()).string());
        for (size_t b = 0; b < spec.content.blocks.size(); ++b)
            for (size_t l = 0; l < spec.content.blocks[b].lists.size(); ++l) {
                const mapbuild::Layer_list_spec& list = spec.content.blocks[b].lists[l];
                if (spec.vocabulary.layers.at(list.layer).name.rfind("road", 0) != 0) continue;
                const mapbuild::Written_path& street = built.written.paths.at(b).at(l).at(0);
                street_path_ = make_record_obj_id(o_path, make_page_id(slot_, street.place.page_index),
                                                  street.place.page_offset, street.place.item_index);
            }
        // This guards the setup: if the street path could still give a nearest point, the tests
        // below would prove nothing.
        ASSERT_FALSE(install_map_dataset()->objects().get_path(street_path_).has_nearest_point());

        // The provider holds a fix at the origin, so every reply that can be measured carries a
        // distance.
        ASSERT_TRUE(position_.start());
        zozodi::CLocationFix here;
        here.latitude = 47.14 * M_PI / 180;
        here.longitude = 9.52 * M_PI / 180;
        ASSERT_TRUE(position_.deliver(here));
    }
    // The provider and the guidance fix are cleared before the map closes, so no later test
    // inherits either.
    void TearDown() override {
        position_.stop();
        {
            Env_write_lock lock;
            lock.env().nav_fix = Shared_ptr<Route_nav_fix>();
        }
        close_map_database(slot_);
    }
    // Calls a command through the dispatcher and fails the test if the call reports failure.
    static Json::Value call(const char* command, const Json::Value& args) {
        Json::Value result;
        EXPECT_TRUE(zozodi::CApiDispatcher::instance().call(command, args, result)) << result.toStyledString();
        return result;
    }

    navtest::TempDir dir_;
    uint32_t slot_ = 0;
    navtest::ProgramLocationProvider position_;
    obj_id street_path_ = invalid_obj_id;
};

// The road alone matches. It has no distance, yet the call succeeds.
TEST_F(Geocoding_damaged_path, AddressSearchAnswersWithoutADistance) {
    Json::Value args;
    args["query"] = "Lindenweg";
    Json::Value reply = call("zozodi.api.geocoding.findAddress", args);
    ASSERT_EQ(reply.size(), 1u) << reply.toStyledString();
    EXPECT_EQ(reply[0]["type"], "road");
    EXPECT_FALSE(reply[0].isMember("distance"));
    // The house's own path is sound: it has its distance.
    args["query"] = "Lindenweg 3";
    reply = call("zozodi.api.geocoding.findAddress", args);
    ASSERT_EQ(reply.size(), 1u) << reply.toStyledString();
    // The house about 150 units off the road still has a positive distance from the fix.
    EXPECT_GT(reply[0]["distance"].asDouble(), 0.0);
}

// The street path is recorded at the current clock value, so currentStreet with default arguments
// finds it. The reply names the street but carries no distance.
TEST_F(Geocoding_damaged_path, CurrentStreetAnswersWithoutADistance) {
    int64_t now = 1'000'000;
    Shared_ptr<Route_nav_fix> fix(new Route_nav_fix([&] { return now; }));
    {
        Env_write_lock lock;
        lock.env().nav_fix = fix;
    }
    fix->record_at(street_path_, now);
    const Json::Value reply = call("zozodi.api.geocoding.currentStreet", Json::Value());
    EXPECT_EQ(reply["id"].asUInt64(), street_path_);
    EXPECT_EQ(reply["formattedAddress"], "Lindenweg");
    EXPECT_FALSE(reply.isMember("distance"));
}

}  // namespace
