// The project's map style as installed with the program: every layer our
// maps carry gets a packet of its own in day and night at the usual scales,
// day and night differ, the renderer's own styles exist, and the file holds
// no key that the reader would skip.
#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "navcore/env.h"
#include "navcore/render/packet_lookup.h"
#include "navcore/render/props_reader.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_host.h"
#include "support/command_run.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using navcore::Ld_packet;
using navcore::Render_manager;
using navcore::String;

// The style as the build places it beside the apps; the key check at the end also reads the copy
// kept under the source tree, so both must stay in step with the reader.
const std::string style_file = std::string(NAV_BINARY_DIR) + "/apps/default.props";
const std::string demo_map = std::string(NAV_BINARY_DIR) + "/maps/demo-town.ndb";
// The OpenStreetMap extract may be absent from a checkout, and the Liechtenstein test then skips
// instead of failing.
const std::string osm_file = std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf";
const std::string categories_file = std::string(NAV_SOURCE_DIR) + "/resources/maps/categories.json";

// expect_styled tries every layer in both sets at all four scale denominators, so each layer costs
// eight lookups.
const char* const style_sets[] = {"day_1", "night_1"};
const float scales[] = {2000, 10000, 50000, 200000};

// A parse failure is only a non-fatal expectation carrying the path and reader errors; the value
// is returned as it stands and the caller carries on with it.
Json::Value read_json(const std::string& path) {
    std::ifstream in(path);
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(b, in, &v, &errors)) << path << ": " << errors;
    return v;
}

// The layer names of a map file, as the engine reads them.
std::vector<std::string> layers_of(const std::string& map) {
    // The layer table is read through the global environment while the map is open; each name is
    // copied into a std::string before the slot is closed, so the list outlives the database.
    uint32_t slot = navcore::open_map_database(map);
    std::vector<std::string> names;
    for (const auto& layer : navcore::Env_ref::get().dataset->tables()->layers.records())
        names.emplace_back(layer.name.c_str());
    navcore::close_map_database(slot);
    return names;
}

class MapStyle : public ::testing::Test {
protected:
    // If the style cannot be read, the ASSERT leaves SetUp before rm_ is built, and gtest skips
    // the test body.
    void SetUp() override {
        String kept;
        ASSERT_TRUE(navcore::read_product_props(props_, String(style_file.c_str()), kept)) << style_file;
        rm_ = std::make_unique<Render_manager>(&props_);
    }
    // Every layer selects a packet other than the root, with no "match
    // failed", in both style sets at every scale.
    void expect_styled(const std::vector<std::string>& layers, const std::string& where) {
        // The capture spans every lookup, so a "match failed" logged by any of the layers × 2 × 4
        // lookups fails the check after the loops.
        navtest::LogCapture log;
        for (const std::string& layer : layers)
            for (const char* set : style_sets)
                for (float scale : scales) {
                    String name;
                    // A lookup that finds no packet of its own falls back to the root object
                    // itself, so comparing addresses detects it.
                    Ld_packet& p = navcore::get_effective_ld_packet_aux(*rm_, layer, set, scale, name);
                    EXPECT_NE(&p, &rm_->layer_display_root()) << where << ": " << layer << " " << set << " 1:" << scale;
                }
        EXPECT_FALSE(log.contains("match failed")) << where;
    }
    // props_ is declared before rm_, so it is destroyed after the manager that holds a pointer to
    // it.
    navcore::Product_props props_;
    std::unique_ptr<Render_manager> rm_;
};

// Nineteen base names, each also with a " (poor)" variant: 38 layer names in all.
std::vector<std::string> road_layers() {
    std::vector<std::string> out;
    for (const char* name : {"road freeway", "road major", "road major other", "road local connecting", "road local HI",
                             "road local MI", "road local LI", "road parallel", "road slip", "road unstructired area",
                             "road square", "road service & parking", "road passageway", "road country",
                             "road boat ferry", "road IPM", "road trail", "road walkway", "road pedestrian zone"}) {
        out.emplace_back(name);
        out.emplace_back(std::string(name) + " (poor)");
    }
    return out;
}

std::vector<std::string> category_layers() {
    std::vector<std::string> out;
    const Json::Value table = read_json(categories_file);
    // Each entry of the "categories" array yields "poi:" plus its name; a missing or empty array
    // gives no names, which the size check in the category test catches.
    for (const auto& c : table["categories"]) out.push_back("poi:" + c["name"].asString());
    return out;
}

// Twelve layers the renderer styles itself for routes, highlighted objects and jam states.
const std::vector<std::string> special_layers = {
    "special:Route highlight",           "special:Route highlight (done part)",   "special:Object highlight",
    "special:Jam highlight road",        "special:Jam highlight green",           "special:Jam highlight yellow",
    "special:Jam highlight red",         "special:Jam highlight brown",           "special:Jam highlight preferred",
    "special:Jam highlight temporary block", "special:Jam highlight permanent block", "special:Jam highlight permanent oneway"};

TEST_F(MapStyle, StylesEveryLayerOfTheDemoTown) {
    ASSERT_TRUE(std::filesystem::exists(demo_map)) << demo_map;
    std::vector<std::string> layers = layers_of(demo_map);
    // With only a few layers, expect_styled would pass almost by default, so the map must carry at
    // least 20.
    EXPECT_GE(layers.size(), 20u);
    expect_styled(layers, "demo town");
}

TEST_F(MapStyle, ALayerOfTheOpenMapGetsItsPacketAtTheRenderersStyleSetAndScale) {
    ASSERT_TRUE(std::filesystem::exists(demo_map)) << demo_map;
    // This test opens the map itself because find_layer_by_name needs an open dataset to turn
    // names into ids.
    uint32_t slot = navcore::open_map_database(demo_map);
    navcore::obj_id road = navcore::Env_ref::get().dataset->find_layer_by_name("road major");
    ASSERT_NE(road, navcore::invalid_obj_id);
    rm_->display_mode_name = "night_1";
    rm_->viewport.display_scale = 10000;
    EXPECT_EQ(navcore::get_effective_ld_packet(*rm_, road).packet_name.peek(), "road major (night)");
    // 1:5,000,000 lies beyond every scale in the scales list, yet the night packet must still be
    // the same one.
    rm_->viewport.display_scale = 5e6f;
    EXPECT_EQ(navcore::get_effective_ld_packet(*rm_, road).packet_name.peek(), "road major (night)");
    rm_->display_mode_name = "day_1";
    // display_scale is still 5e6 from above, so the day packet for houses is checked at that
    // far-out scale.
    navcore::obj_id house = navcore::Env_ref::get().dataset->find_layer_by_name("struct:house");
    EXPECT_FALSE(navcore::get_effective_ld_packet(*rm_, house).layer_enabled.get());  // hidden this far out
    navcore::close_map_database(slot);
}

TEST_F(MapStyle, StylesEveryRoadLayerAndItsPoorVariant) { expect_styled(road_layers(), "roads"); }

TEST_F(MapStyle, StylesEveryCategoryWithAPacketOfItsOwn) {
    std::vector<std::string> layers = category_layers();
    ASSERT_GE(layers.size(), 10u);
    expect_styled(layers, "categories");
    for (const std::string& layer : layers)
        for (const char* set : style_sets) {
            String name;
            navcore::get_effective_ld_packet_aux(*rm_, layer, set, 2000, name);
            // rfind at position 0 tests for a prefix: a packet named like "road major (night)"
            // passes for layer "road major", while a packet named after some other layer fails.
            EXPECT_EQ(std::string(name.c_str()).rfind(layer, 0), 0u) << layer << " " << set << ": " << name.c_str();
        }
}

TEST_F(MapStyle, StylesEveryLayerOfTheLiechtensteinMap) {
    if (!std::filesystem::exists(osm_file)) GTEST_SKIP() << "no OpenStreetMap extract at " << osm_file;
    navtest::TempDir dir;
    std::string map = (dir.path() / "liechtenstein.ndb").string();
    // The input and output paths are single-quoted for the shell; a nonzero exit fails with the
    // tool's output shown.
    navtest::Command_run run = navtest::run_command(std::string(MAPGEN_PATH) + " '" + osm_file + "' '" + map + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    expect_styled(layers_of(map), "Liechtenstein");
}

TEST_F(MapStyle, HasTheRenderersOwnStylesForBothSchemes) { expect_styled(special_layers, "special"); }

// Every colour the layer is drawn with, in one list.
std::vector<navcore::Rgba_colour> colours_of(Ld_packet& p) {
    // Vectors compare element by element in this fixed order, so two packets differ if any one of
    // the five colours differs.
    return {p.line_color.get(), p.polygon_body_color.get(), p.polygon_frame_color.get(), p.legend_font_color.get(),
            p.legend_font_halo_color.get()};
}

TEST_F(MapStyle, DayAndNightDifferInColour) {
    std::vector<std::string> layers = road_layers();
    // Roads, categories, special layers and twelve fixed area and settlement layers are all
    // checked at 1:2000.
    for (const auto& l : category_layers()) layers.push_back(l);
    for (const auto& l : special_layers) layers.push_back(l);
    for (const char* l : {"admin:country", "admin:region", "admin:town", "admin:district", "water:river", "water:area",
                          "water:stream", "landuse:park", "landuse:forest", "struct:house", "struct:building",
                          "struct:building industrial"})
        layers.emplace_back(l);
    for (const std::string& layer : layers) {
        String day_name, night_name;
        Ld_packet& day = navcore::get_effective_ld_packet_aux(*rm_, layer, "day_1", 2000, day_name);
        Ld_packet& night = navcore::get_effective_ld_packet_aux(*rm_, layer, "night_1", 2000, night_name);
        if (!day.layer_enabled.get()) continue;  // hidden alike
        // Night must be a distinct packet object, not the day one reused, and then differ in at
        // least one colour.
        EXPECT_NE(&day, &night) << layer;
        EXPECT_NE(colours_of(day), colours_of(night)) << layer;
    }
    String day_name, night_name;
    navcore::Dm_packet& day = navcore::get_effective_dm_packet(*rm_, "day_1", day_name);
    navcore::Dm_packet& night = navcore::get_effective_dm_packet(*rm_, "night_1", night_name);
    // Beyond the layers, the two display-mode packets must differ in background, and both
    // multipliers must be exactly 1.0.
    EXPECT_NE(day.map_background_color.get(), night.map_background_color.get());
    EXPECT_FALSE(day.layer_order.get().empty());
    EXPECT_EQ(day.width_interval_multiplier.get(), 1.0f);
    EXPECT_EQ(night.font_height_multiplier.get(), 1.0f);
}

// Names a map reader wants: a country's or a region's name where the area
// is small on the screen, never at the middle of whatever part of it fills
// the view; settlements ranked by their kind, the larger first.
TEST_F(MapStyle, LegendsOfAdministrativeAreasAndSettlements) {
    // Each row states whether legends are enabled for that layer at that scale; the same answer is
    // expected in both style sets.
    const struct Row {
        const char* layer;
        float scale;
        bool named;
    } rows[] = {
        {"admin:country", 10000, false},  {"admin:country", 200000, false}, {"admin:country", 2000000, true},
        {"admin:region", 10000, false},   {"admin:region", 200000, false},  {"admin:region", 500000, true},
        {"admin:town", 10000, true},      {"admin:town", 200000, true},
    };
    for (const Row& r : rows)
        for (const char* set : style_sets) {
            String name;
            Ld_packet& p = navcore::get_effective_ld_packet_aux(*rm_, r.layer, set, r.scale, name);
            EXPECT_EQ(p.enable_legends.get(), r.named) << r.layer << " " << set << " 1:" << r.scale;
            // The colour comparison runs once per row, on the night pass, against that row's day
            // packet.
            if (std::string(set) == "night_1") {
                String day_name;
                Ld_packet& day = navcore::get_effective_ld_packet_aux(*rm_, r.layer, "day_1", r.scale, day_name);
                EXPECT_NE(colours_of(day), colours_of(p)) << r.layer << " 1:" << r.scale;
            }
        }
    // A place inside a municipality that is not its place (its kind's part
    // layer) below the municipalities' places of its kind, above the next.
    int32_t previous = INT32_MAX;
    // previous starts at INT32_MAX, so the first layer passes with any rank; "part" layers,
    // villages and hamlets must rank strictly below their predecessor, the others may tie, e.g.
    // "admin:city major" may equal "admin:capital".
    for (const char* layer : {"admin:capital", "admin:city major", "admin:city minor", "admin:town", "admin:town part",
                              "admin:village", "admin:village part", "admin:hamlet", "admin:hamlet part"}) {
        String name;
        // Ranks are compared in the day set at 1:200000 only.
        const int32_t rank = navcore::get_effective_ld_packet_aux(*rm_, layer, "day_1", 200000, name).legend_rank.get();
        if (std::string(layer).find(" part") != std::string::npos || std::string(layer) == "admin:village" ||
            std::string(layer) == "admin:hamlet")
            EXPECT_LT(rank, previous) << layer;
        else
            EXPECT_LE(rank, previous) << layer;
        previous = rank;
    }
}

// A group is an array whose element 0 holds one node's keys and whose element 1 lists child groups
// of the same tree; a non-array or empty group is skipped without a report.
template <class Node>
void check_keys(const Json::Value& group, const char* tree, std::vector<std::string>& unknown) {
    if (!group.isArray() || group.empty()) return;
    // Each key not found among Node::fields() is reported as "tree: key".
    for (const std::string& key : group[0].getMemberNames())
        if (!navcore::find_field(Node::fields(), key)) unknown.push_back(std::string(tree) + ": " + key);
    if (group.size() > 1)
        for (const auto& child : group[1]) check_keys<Node>(child, tree, unknown);
}

// A record entry is [object, children]: each member of the object names one of four trees, and any
// other member name is reported as "record: name".
void check_record(const Json::Value& entry, std::vector<std::string>& unknown) {
    const Json::Value& record = entry[0];
    for (const std::string& member : record.getMemberNames()) {
        const Json::Value& group = record[member];
        if (member == "System")
            check_keys<navcore::System_settings>(group, "System", unknown);
        else if (member == "Layer display settings")
            check_keys<navcore::Ld_packet>(group, "Layer display settings", unknown);
        else if (member == "Display mode settings")
            check_keys<navcore::Display_mode_packet>(group, "Display mode settings", unknown);
        else if (member == "Layer settings (non-display)")
            check_keys<navcore::Layer_settings>(group, "Layer settings (non-display)", unknown);
        else
            unknown.push_back("record: " + member);
    }
    // Child records in element 1 are checked by the same rules, to any depth.
    if (entry.size() > 1)
        for (const auto& child : entry[1]) check_record(child, unknown);
}

TEST(MapStyleFile, HoldsOnlyKeysOfItsTrees) {
    // Both the built style and the source copy must hold only known keys.
    for (const std::string& file : {style_file, std::string(NAV_SOURCE_DIR) + "/resources/default.props"}) {
        std::vector<std::string> unknown;
        check_record(read_json(file), unknown);
        EXPECT_TRUE(unknown.empty()) << file << ": " << ::testing::PrintToString(unknown);
    }
    // The check itself sees a misspelt key.
    std::vector<std::string> unknown;
    Json::Value misspelt;
    // A one-record sample without children: "Line colour" must come back as exactly one entry,
    // prefixed with its tree, showing that dispatch and lookup both work.
    std::istringstream(R"j([{"Layer display settings": [{"Line colour": [1, 2, 3, 4]}]}])j") >> misspelt;
    check_record(misspelt, unknown);
    EXPECT_EQ(unknown, std::vector<std::string>{"Layer display settings: Line colour"});
}

}  // namespace
