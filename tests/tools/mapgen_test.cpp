/*
 * Tests of the map builder and the map checker, in two ways: in process, through
 * navtest::Mapped_map, which maps data and builds a database in memory, and as separate programs
 * (MAPGEN_PATH, NDB_CHECK_PATH, NDB_DUMP_PATH) run through run_command, whose exit status and
 * printed text are matched. The Liechtenstein fixture reads the OpenStreetMap extract and builds
 * its map once per suite. Its tests first skip when the extract is absent, because the shared
 * pointers are then left null. The Mapgen and Demo_town tests need no extract. They make their
 * inputs in a TempDir or use the demo town plan and the demo-town map made by the build.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include <json/reader.h>
#include <json/writer.h>

#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>

#include "mapbuild/category_table.h"
#include "mapbuild/osm_reader.h"
#include "mapbuild/road_network.h"
#include "navcore/geo_math.h"
#include "navcore/store2/store_pager.h"
#include "mapbuild/plane_geometry.h"
#include "mapbuild/town_plan.h"
#include "support/command_run.h"
#include "support/temp_dir.h"
#include "tools/map_fixture.h"

namespace {

// Every Liechtenstein test and some Mapgen tests read this file. When it is missing, the fixture
// builds nothing and those tests skip.
const std::string osm_file = std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf";

using navtest::Command_run;
using navtest::run_command;

// Plain substring search. Most checks match a fragment of a program's output rather than the whole
// text.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Single quotes keep a path with spaces as one shell argument in the command lines given to
// run_command.
std::string shell_quoted(const std::string& s) { return "'" + s + "'"; }

// The "props" of a map file's metadata, read through the pager.
Json::Value map_props(const std::string& path) {
    navcore::Store2_pager pager;
    // The slot number is what metadata and close take, so the file stays open only while its props
    // are read.
    const uint32_t slot = pager.open(path, false);
    Json::Value props = (*pager.metadata(slot))["props"];
    pager.close(slot);
    return props;
}

// The trailing %c lets sscanf accept only day.month.year with nothing after it. Any text after the
// year fills end and makes sscanf return 4 instead of 3, so the string is refused. The range
// checks then refuse a month of 13, a day of 0 or a year below 2000.
bool is_dotted_date(const std::string& text) {
    int d = 0, m = 0, y = 0;
    char end = 0;
    return std::sscanf(text.c_str(), "%d.%d.%d%c", &d, &m, &y, &end) == 3 && d >= 1 && d <= 31 && m >= 1 &&
           m <= 12 && y >= 2000;
}

// GTEST_SKIP returns from the test body, so the macro must come before any use of map_ or
// extract_. Both stay null when the extract is absent. The if has no braces, so the macro has to
// stand alone as a statement.
#define SKIP_WITHOUT_OSM()                                                                                     \
    if (!std::filesystem::exists(osm_file))                                                                    \
    GTEST_SKIP() << "OpenStreetMap extract " << osm_file << " is absent (it comes from ../shared/data/osm)"

// The Liechtenstein map, built once for the suite.
class Liechtenstein : public ::testing::Test {
protected:
    // Reading the extract and building its map is done once for the whole suite. The tests share
    // the result and must not change it. A test that needs other options builds its own
    // Mapped_map.
    static void SetUpTestSuite() {
        // With no extract, both pointers stay null and each test skips through SKIP_WITHOUT_OSM.
        if (!std::filesystem::exists(osm_file)) return;
        extract_ = new mapbuild::Osm_extract(mapbuild::read_osm_file(osm_file));
        map_ = new navtest::Mapped_map(*extract_);
    }
    static void TearDownTestSuite() {
        // The map is freed before the extract it was made from, the reverse of the order of
        // creation.
        delete map_;
        delete extract_;
        // The pointers are reset so a later run of the suite in the same process starts again from
        // null.
        map_ = nullptr;
        extract_ = nullptr;
    }
    static mapbuild::Osm_extract* extract_;
    static navtest::Mapped_map* map_;
};
mapbuild::Osm_extract* Liechtenstein::extract_ = nullptr;
navtest::Mapped_map* Liechtenstein::map_ = nullptr;

// Checks the town's layer, its chain of parents up to the country, and the mapping and keyword
// counts of the shared build.
TEST_F(Liechtenstein, VaduzIsATownInItsRegionAndCountry) {
    SKIP_WITHOUT_OSM();
    navtest::Mapped_map& m = *map_;
    int vaduz = m.find("Vaduz");
    // find returns -1 when no main name matches. The assertion stops the test before that value is
    // cast to size_t.
    ASSERT_GE(vaduz, 0);
    EXPECT_EQ(m.layer_of(m.hier(size_t(vaduz)).paths.at(0)), "admin:town");
    EXPECT_EQ(m.chain(m.hier_id(size_t(vaduz))),
              (std::vector<std::string>{"Vaduz", "Wahlkreis Oberland", "Liechtenstein"}));
    // Boundaries of the neighbours reach beyond the extract.
    EXPECT_GT(m.summary.skipped_relations, 0u);
    // More than 100 address points or buildings were attached to streets while mapping.
    EXPECT_GT(m.summary.addresses_attached, 100u);
    // Every name is searchable; settlements and regions are parents.
    EXPECT_GT(m.built.keywords.names, 700u);
    EXPECT_GT(m.built.keywords.parent_entries, 0u);
    // At least 14 regions were put into the keyword index as possible parents.
    EXPECT_GE(m.built.keywords.regions, 14u);
}

// Addresses of the data, on nodes and on buildings, are house numbers of a
// street of their name, at their position.
TEST_F(Liechtenstein, AddressesAreItemsAtTheirPositions) {
    // The expected addresses come from the extract itself. The map is then searched for a street
    // object with that name and an item with that house number near the same spot.
    SKIP_WITHOUT_OSM();
    navtest::Mapped_map& m = *map_;
    struct Expected {
        std::string street, number;
        navcore::Map_point at;
        bool building;
    };
    // Addresses whose street is a road of the data.
    std::set<std::string> roads;
    // Only addresses whose street name is also the name of a road are kept, since only those can
    // find a street object by name.
    for (const auto& r : extract_->roads) roads.insert(r.names.name);
    // Unnamed roads give an empty name, and that must not match addresses that have no street.
    roads.erase("");
    std::vector<Expected> expected;
    // Takes every third address point, up to 8 of them, so the sample is spread over the list.
    for (size_t i = 0; i < extract_->address_points.size() && expected.size() < 8; i += 3) {
        const auto& a = extract_->address_points[i];
        if (roads.count(a.address.street)) expected.push_back({a.address.street, a.address.housenumber, a.at, false});
    }
    // Up to 8 buildings that have a street of the data and a house number. The expected position
    // of each is the centre of its ring's box.
    for (size_t i = 0, taken = 0; i < extract_->buildings.size() && taken < 8; ++i) {
        const auto& b = extract_->buildings[i];
        if (!roads.count(b.address.street) || b.address.housenumber.empty()) continue;
        navcore::Map_rect box = mapbuild::box_of(b.ring);
        // The coordinates are summed in 64 bits because two int32 values near the top of their
        // range would overflow when added. For example, 2000000000 + 2000000000 fits only in
        // int64, and halving it gives back 2000000000.
        expected.push_back({b.address.street, b.address.housenumber,
                            {int32_t((int64_t(box.min_x) + box.max_x) / 2), int32_t((int64_t(box.min_y) + box.max_y) / 2)},
                            true});
        ++taken;
    }
    // Each source adds at most 8, so at least 12 in total means at least 4 of each kind, nodes and
    // buildings.
    ASSERT_GE(expected.size(), 12u);
    size_t found = 0;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.street + " " + e.number);
        // Holds the smallest distance over all items with this street and number. It stays 1e9
        // when nothing matches, which then fails the 30 limit.
        double best = 1e9;
        for (size_t i = 0; i < m.hier_count(); ++i) {
            const navcore::Map_hier_obj& o = m.hier(i);
            if (o.names.empty() || e.street != o.names[0].text.c_str()) continue;
            for (const navcore::Map_hier_obj_item& item : o.items) {
                if (e.number != item.name.c_str()) continue;
                // The item's position is the centre of its bounding box, read through the shared
                // objects, measured the same way as the building centres above.
                navcore::Map_rect box = item.bbox(m.objects);
                best = std::min(best, navcore::map_point_distance(int32_t((int64_t(box.min_x) + box.max_x) / 2),
                                                                  int32_t((int64_t(box.min_y) + box.max_y) / 2),
                                                                  e.at.x, e.at.y));
            }
        }
        // An item counts as found within 30 units of map_point_distance. A miss is reported with
        // its kind and best distance, so each miss can be told apart.
        if (best <= 30) ++found;
        else ADD_FAILURE() << e.street << " " << e.number << (e.building ? " building" : " node") << " best " << best;
    }
    EXPECT_EQ(found, expected.size());
}

// Runs the mapgen program end to end, then ndb-check and ndb-dump on its output, and reads the
// metadata back through the pager.
TEST_F(Liechtenstein, MapgenBuildsAMapThatNdbCheckPasses) {
    SKIP_WITHOUT_OSM();
    navtest::TempDir dir;
    // The maps folder does not exist yet, so a successful run also shows that mapgen creates
    // missing folders for its output.
    std::string out = (dir.path() / "maps" / "li.ndb").string();
    Command_run built = run_command(std::string(MAPGEN_PATH) + " " + shell_quoted(osm_file) + " " + shell_quoted(out));
    ASSERT_EQ(built.status, 0) << built.out;
    // Each fragment is a line of mapgen's summary. Each failure prints the fragment that was
    // missing together with the whole output.
    for (const char* line : {"admin:country", "admin:town", "struct:house", "struct:address point",
                             "addresses: ", "keywords: ", "skipped relations: ", "pages: ", "file size: ", "time: ",
                             "poi:fuel", "points of interest: ", "languages: en_US, de_DE, ru_RU (default en_US)",
                             "tags in vocabulary: "})
        EXPECT_TRUE(has(built.out, line)) << line << "\n" << built.out;
    // After a successful run, no temporary file named output plus ".partial" is left beside the
    // map.
    EXPECT_FALSE(std::filesystem::exists(out + ".partial"));
    Command_run check = run_command(std::string(NDB_CHECK_PATH) + " " + shell_quoted(out));
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_TRUE(has(check.out, "ndb-check: no errors")) << check.out;
    EXPECT_TRUE(has(check.out, "OpenStreetMap contributors")) << check.out;
    EXPECT_TRUE(has(check.out, "nearest: ")) << check.out;
    EXPECT_TRUE(has(check.out, "enclosing regions: ")) << check.out;
    EXPECT_TRUE(has(check.out, "name search: ")) << check.out;
    EXPECT_TRUE(has(check.out, "address search: ")) << check.out;
    EXPECT_TRUE(has(check.out, "category search: ")) << check.out;
    EXPECT_TRUE(has(built.out, "  graph: ")) << built.out;
    EXPECT_TRUE(has(built.out, "maxspeed values not understood: ")) << built.out;
    EXPECT_TRUE(has(check.out, "\ngraph: ")) << check.out;
    // The fork vertices: the summary's figure is the one ndb-check reads
    // back from the road paths' node flags.
    std::smatch forks;
    // The fork count is taken from mapgen's text. It must be a positive number, and ndb-check must
    // print the same number.
    ASSERT_TRUE(std::regex_search(built.out, forks, std::regex("strongly connected, ([0-9]+) forks"))) << built.out;
    EXPECT_GT(std::stoul(forks[1].str()), 0u);
    // The leading phrase and the newline bound the number on both sides, so a count such as 12
    // cannot match inside a line with 123.
    EXPECT_TRUE(has(check.out, "strongly connected, " + forks[1].str() + " forks\n")) << check.out;

    // Every address of the data asked of the address search.
    Command_run addresses =
        run_command(std::string(NDB_CHECK_PATH) + " " + shell_quoted(out) + " --addresses " + shell_quoted(osm_file) +
                    " --min-hit 97");
    EXPECT_EQ(addresses.status, 0) << addresses.out;
    // The number asked must equal the number mapgen attached, with none left out, so each address
    // of the data is both mapped and searched.
    EXPECT_TRUE(has(addresses.out, "addresses asked: 196\n")) << addresses.out;
    EXPECT_TRUE(has(built.out, "addresses: 196 attached, 0 not attached")) << built.out;

    // What the map catalogue shows, read back through the pager.
    const Json::Value props = map_props(out);
    EXPECT_EQ(props["dataset:name"].asString(), "Liechtenstein") << props;
    EXPECT_EQ(props["dataset:coverage"].asString(), "Liechtenstein") << props;
    EXPECT_TRUE(has(props["dataset:copyright"].asString(), "OpenStreetMap")) << props;
    EXPECT_EQ(props["dataset:copyright"].asString(), "© OpenStreetMap contributors, ODbL 1.0") << props;
    EXPECT_TRUE(has(props["dataset:supplier"].asString(), "OpenStreetMap")) << props;
    // The release is the data's date (the extract's header), the build's
    // date stands beside it.
    EXPECT_EQ(props["dataset:source-date"].asString(), "3.8.2013") << props;
    EXPECT_EQ(props["dataset:release-date"].asString(), "3.8.2013") << props;
    // The build date changes from run to run, so only its form is checked.
    EXPECT_TRUE(is_dotted_date(props["dataset:build-date"].asString())) << props;
    // The map opens at the capital's place node, not at the middle of the
    // country's box (the northern border).
    float lat = 0, lon = 0;
    int scale = 0;
    // The default position has the form "lat lon 1:scale". All three fields must parse, or the
    // rest of the test stops.
    ASSERT_EQ(std::sscanf(props["dataset:default-position"].asCString(), "%f %f 1:%d", &lat, &lon, &scale), 3) << props;
    EXPECT_EQ(scale, 20000);
    const mapbuild::Osm_place* vaduz = nullptr;
    for (const mapbuild::Osm_place& p : extract_->places)
        if (p.names.name == "Vaduz" && !p.place.empty()) vaduz = &p;
    ASSERT_NE(vaduz, nullptr);
    // geo_to_map_point takes longitude first and angles in radians, so the degrees parsed above
    // are converted here.
    const navcore::Map_point opening = navcore::geo_to_map_point(lon * M_PI / 180, lat * M_PI / 180);
    // The opening point must lie within 1000 units of the place node. The middle of the country's
    // box would fail this check.
    EXPECT_LT(navcore::map_point_distance(opening.x, opening.y, vaduz->at.x, vaduz->at.y), 1000) << props;
    // ndb-dump must print the same props, as JSON members, that the pager read.
    Command_run dump = run_command(std::string(NDB_DUMP_PATH) + " " + shell_quoted(out));
    EXPECT_TRUE(has(dump.out, "\"dataset:name\" : \"Liechtenstein\"")) << dump.out;
    EXPECT_TRUE(has(dump.out, "\"dataset:release-date\" : \"3.8.2013\"")) << dump.out;
    EXPECT_TRUE(has(dump.out, "\"dataset:default-position\" : \"" + props["dataset:default-position"].asString()))
        << dump.out;
}

// With --languages the name has a member per locale and "neutral".
TEST_F(Liechtenstein, NamesOfTheDataAreGivenPerLanguage) {
    SKIP_WITHOUT_OSM();
    mapbuild::Mapping_options options;
    options.languages = {"de_DE", "ru_RU"};
    navtest::Mapped_map m(*extract_, options);
    Json::Value meta;
    // The metadata is read from the spec before the build, not from a written file.
    Json::Reader().parse(m.spec.metadata_json, meta);
    const Json::Value& name = meta["props"]["dataset:name"];
    // With more than one language the name is an object with a member per language, not a plain
    // string.
    ASSERT_TRUE(name.isObject()) << meta;
    EXPECT_EQ(name["neutral"].asString(), "Liechtenstein");
    EXPECT_EQ(name["de_DE"].asString(), "Liechtenstein");
    EXPECT_FALSE(name["ru_RU"].asString().empty()) << name;
    EXPECT_FALSE(meta["props"].isMember("dataset:build-date"));  // only mapgen dates its builds
}

// The length of the car network straight from the OpenStreetMap file (node
// positions and the road rules, without the graph builder) against the road
// paths with car edges of the built map.
TEST_F(Liechtenstein, CarNetworkLengthMatchesTheWaysOfTheFile) {
    SKIP_WITHOUT_OSM();
    // Adds up, for each way that cars may use, the great-circle length between consecutive node
    // positions, in metres. It does not use the graph builder at all.
    struct Lengths : osmium::handler::Handler {
        double metres = 0;
        // A counter passed by reference to road_rules. This test does not read it.
        uint32_t unparsed = 0;
        void way(const osmium::Way& w) {
            const char* highway = w.tags().get_value_by_key("highway");
            const char* area = w.tags().get_value_by_key("area");
            // Ways with no highway tag, and ways tagged area=yes, are not roads here.
            if (!highway || (area && std::string(area) == "yes")) return;
            std::map<std::string, std::string> tags;
            for (const osmium::Tag& t : w.tags()) tags[t.key()] = t.value();
            // Only ways whose road rules let cars through are counted.
            if (!mapbuild::road_rules(highway, tags, unparsed).car()) return;
            double length = 0;
            for (size_t i = 0; i < w.nodes().size(); ++i) {
                const osmium::Location& l = w.nodes()[i].location();
                // If any node has no location, the whole way is dropped. The length of its earlier
                // segments is never added, because metres grows only after the loop.
                if (!l.valid()) return;  // a way leaving the extract is not built
                if (i == 0) continue;
                const osmium::Location& k = w.nodes()[i - 1].location();
                // Osmium locations are in degrees, and great_circle_distance takes radians, so
                // each coordinate is converted here.
                length += navcore::great_circle_distance(k.lon() * M_PI / 180, k.lat() * M_PI / 180,
                                                         l.lon() * M_PI / 180, l.lat() * M_PI / 180);
            }
            metres += length;
        }
    } lengths;
    using Index = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
    Index index;
    // This handler stores each node's location and fills in the node locations of later ways. Ways
    // can only be measured after it has run.
    osmium::handler::NodeLocationsForWays<Index> locations(index);
    // Without this, a way whose nodes lie outside the extract would raise an error. With it, those
    // nodes keep invalid locations, which the way handler skips.
    locations.ignore_errors();
    // Only nodes and ways are read. Relations play no part in the lengths.
    osmium::io::Reader reader(osm_file, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way);
    // The handlers run in the order given, so for each way the locations are filled in before
    // Lengths reads them.
    osmium::apply(reader, locations, lengths);
    reader.close();
    double built_km = map_->summary.graph.car_network_km;
    EXPECT_GT(built_km, 100.0);
    // The built network must match the file's length to within 0.1 percent. For 150 km that is
    // 0.15 km.
    EXPECT_NEAR(built_km, lengths.metres / 1000, lengths.metres / 1000 * 0.001);
    // At least 90 percent of the graph lies in its largest component.
    EXPECT_GE(map_->summary.graph.largest_component_share, 0.9);
}

// Runs mapgen on broken input in three formats, chosen by file extension. Each must fail with
// status 1, a message, and no map left behind.
TEST(Mapgen, RefusesBadInputWithoutLeavingAMap) {
    navtest::TempDir dir;
    std::string out = (dir.path() / "bad.ndb").string();
    struct Case {
        const char* name;
        const char* bytes;
    };
    const Case cases[] = {
        {"broken.osm.pbf", "not a pbf file at all"},
        {"broken.osm", "<osm><node id='1' lat='x'"},
        {"broken.json", "{\"town\": {\"origin\": [1]}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string in = dir.write(c.name, c.bytes).string();
        Command_run r = run_command(std::string(MAPGEN_PATH) + " " + shell_quoted(in) + " " + shell_quoted(out));
        // Status 1 is the conversion failure. Status 2 is kept for usage errors, as the
        // single-argument call below shows.
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(has(r.out, "mapgen: ")) << r.out;
        // One output path is shared by all the cases, so a leftover from any case would also fail
        // the cases after it.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // A wrong number of arguments exits with 2 before any file is touched.
    EXPECT_EQ(run_command(std::string(MAPGEN_PATH) + " only-one-argument").status, 2);
    // A map that is not there, or not a file, is named with the reason.
    std::filesystem::create_directories(dir.path() / "folder.ndb");
    const std::pair<std::string, const char*> unopenable[] = {
        {out, "No such file or directory"},
        {(dir.path() / "folder.ndb").string(), "Is a directory"},
    };
    for (const auto& [path, reason] : unopenable) {
        Command_run missing = run_command(std::string(NDB_CHECK_PATH) + " " + shell_quoted(path));
        EXPECT_EQ(missing.status, 1);
        EXPECT_TRUE(has(missing.out, "ERROR: open")) << missing.out;
        // The message gives the path and the system's reason, and shows no assertion.
        EXPECT_TRUE(has(missing.out, "cannot open " + path + ": " + reason)) << missing.out;
        EXPECT_FALSE(has(missing.out, "Assertion")) << missing.out;
    }
}

// The output never destroys the input, is checked before any conversion,
// and a refusal names the output and leaves nothing behind.
TEST(Mapgen, RefusesBadOutputsBeforeConverting) {
    // Every case uses a small input with one node, so a refused output and the good output at the
    // end differ only in where the map goes.
    navtest::TempDir dir;
    const std::string osm = "<osm version='0.6'><node id='1' lat='47.1' lon='9.5'/></osm>";
    const std::string in = dir.write("in.osm", osm).string();
    const std::string link = (dir.path() / "link.osm").string();
    // A hard link is another name for the input. Mapgen must still see it as the input, not as a
    // separate file that may be replaced.
    ASSERT_EQ(::link(in.c_str(), link.c_str()), 0);
    std::filesystem::create_directories(dir.path() / "folder");
    const std::string file = dir.write("plain-file", "x").string();
    // Special files in the test's own folder: a FIFO, a device node (the
    // null device's numbers, where the system lets us make one) and a link
    // to the null device. None may be replaced by a map.
    const std::string fifo = (dir.path() / "fifo.ndb").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = (dir.path() / "device.ndb").string();
    // Making a device node may be refused to an unprivileged user. The device case is then left
    // out of the list below.
    const bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    const std::string deviceLink = (dir.path() / "null-link.ndb").string();
    // A symbolic link that leads to a character device. Mapgen must judge what the link points to.
    ASSERT_EQ(::symlink("/dev/null", deviceLink.c_str()), 0);
    struct Case {
        std::string output;
        const char* message;
    };
    // Each case pairs an output path with the text mapgen must print after it. The cases cover the
    // input itself, a folder, a parent path that is a file, a folder that cannot be written, a
    // FIFO, and a link to a device.
    std::vector<Case> cases = {
        {in, "is the input file"},
        {link, "is the input file"},
        {(dir.path() / "folder").string(), "is a folder"},
        {file + "/map.ndb", "cannot create the folder"},
        {"/proc/mapgen-test.ndb", "cannot write in the folder"},
        {fifo, "is a FIFO, not a regular file"},
        {deviceLink, "is a character device, not a regular file"},
    };
    if (haveDevice) cases.push_back({device, "is a character device, not a regular file"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        Command_run r = run_command(std::string(MAPGEN_PATH) + " " + shell_quoted(in) + " " + shell_quoted(c.output));
        EXPECT_EQ(r.status, 1) << r.out;
        // The message has the form "mapgen: <output>: <reason>", so the refused path is named in
        // full.
        EXPECT_TRUE(has(r.out, "mapgen: " + c.output + ": " + c.message)) << r.out;
        // Refused before reading: no progress of the conversion.
        EXPECT_FALSE(has(r.out, "reading")) << r.out;
        EXPECT_FALSE(std::filesystem::exists(c.output + ".partial"));
        // The input keeps its exact text whatever output was asked for.
        EXPECT_EQ(navtest::read_text(in), osm);
    }
    // The special files are still what they were.
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(deviceLink.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    if (haveDevice) {
        ASSERT_EQ(::lstat(device.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    // The same input into a good place converts.
    Command_run good = run_command(std::string(MAPGEN_PATH) + " " + shell_quoted(in) + " " +
                                   shell_quoted((dir.path() / "folder" / "map.ndb").string()));
    EXPECT_EQ(good.status, 0) << good.out;
    // The folder holds the map and nothing else, so no partial or temporary file is left beside
    // it.
    EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir.path() / "folder"), {}),
              std::vector<std::filesystem::path>{dir.path() / "folder" / "map.ndb"});
}

// A category table that cannot be used stops the run before anything is
// written, whatever the input.
TEST(Mapgen, RefusesABadCategoryTableWithExitCode2) {
    navtest::TempDir dir;
    const std::string out = (dir.path() / "out.ndb").string();
    const std::string plan = std::string(NAV_SOURCE_DIR) + "/resources/maps/demo-town.json";
    // Two entries share the name fuel. The message names the second entry as the repeated one.
    const std::string repeated = dir.write("repeated.json", R"({"languages": ["en_US"], "categories": [
        {"name": "fuel", "osm": ["amenity=fuel"], "display": {"en_US": "fuel"}},
        {"name": "fuel", "osm": ["amenity=gas"], "display": {"en_US": "gas"}}]})").string();
    // The key form uses "~", which the table reader does not accept.
    const std::string bad_form = dir.write("form.json", R"({"languages": ["en_US"], "categories": [
        {"name": "fuel", "osm": ["amenity~fuel"], "display": {"en_US": "fuel"}}]})").string();
    struct Case {
        std::string table, input, message;
    };
    // The second case uses the OpenStreetMap extract as input without a skip. It still passes when
    // the extract is absent, because the table is refused before the input is read.
    const Case cases[] = {
        {repeated, plan, repeated + ": \"categories\" entry 2: \"fuel\" is repeated"},
        {bad_form, osm_file, bad_form + ": category \"fuel\": unknown OSM key form \"amenity~fuel\""},
        {(dir.path() / "absent.json").string(), plan, "absent.json: cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        Command_run r = run_command(std::string(MAPGEN_PATH) + " --categories " + shell_quoted(c.table) + " " +
                                    shell_quoted(c.input) + " " + shell_quoted(out));
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_TRUE(has(r.out, c.message)) << r.out;
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_FALSE(std::filesystem::exists(out + ".partial"));
    }
}

// The demo town's points of interest are of the table's categories, and
// the map built with the program finds each category.
TEST(Demo_town, PointsOfInterestOfTheTablesCategories) {
    // The town plan is built in process with the category table, which maps points of interest to
    // the table's categories.
    std::ifstream in(std::string(NAV_SOURCE_DIR) + "/resources/maps/demo-town.json");
    std::stringstream text;
    text << in.rdbuf();
    mapbuild::Mapping_options options;
    options.categories = mapbuild::read_category_table(std::string(NAV_SOURCE_DIR) + "/resources/maps/categories.json");
    navtest::Mapped_map m(mapbuild::read_town_plan(text.str()), options);
    // With the table in use, no point falls back to the generic poi:amenity layer. Without it, the
    // next test finds at least five there.
    EXPECT_EQ(m.summary.paths_per_layer.count("poi:amenity"), 0u);
    for (const char* category : {"fuel", "parking", "pharmacy", "school", "railway station"})
        EXPECT_GE(m.summary.pois_per_category[category], 1u) << category;
    EXPECT_EQ(m.summary.default_language, "ru_RU");
    // The default language comes first in the list, before the others in the order of the plan.
    EXPECT_EQ(m.summary.languages, (std::vector<std::string>{"ru_RU", "en_US", "de_DE"}));

    // This ndb-check runs on the demo-town map that the build wrote with the program, not on the
    // map built in memory above.
    Command_run check = run_command(std::string(NDB_CHECK_PATH) + " " +
                                    shell_quoted(std::string(NAV_BINARY_DIR) + "/maps/demo-town.ndb"));
    EXPECT_EQ(check.status, 0) << check.out;
    for (const char* line : {"category search: ", "fuel ", "parking ", "pharmacy "})
        EXPECT_TRUE(has(check.out, line)) << line << "\n" << check.out;
}

// The demo town is built with the program; it has the hierarchy and the
// addresses of a real map.
TEST(Demo_town, BuiltWithTheProgramAndChecked) {
    // The map is made by the build. The test fails, and does not skip, when it is absent.
    std::string map = std::string(NAV_BINARY_DIR) + "/maps/demo-town.ndb";
    ASSERT_TRUE(std::filesystem::exists(map)) << map;
    Command_run check = run_command(std::string(NDB_CHECK_PATH) + " " + shell_quoted(map));
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_TRUE(has(check.out, "ndb-check: no errors")) << check.out;
    // One car network: every vertex reaches every other.
    EXPECT_TRUE(has(check.out, " edges, ")) << check.out;
    // With 100 percent of the vertices strongly connected, any vertex can reach any other by car.
    EXPECT_TRUE(has(check.out, "100.0% of the vertices strongly connected")) << check.out;

    std::ifstream in(std::string(NAV_SOURCE_DIR) + "/resources/maps/demo-town.json");
    std::stringstream text;
    text << in.rdbuf();
    // An in-memory build of the same plan, without a category table. Its fork count must match the
    // one ndb-check prints for the map on disk.
    navtest::Mapped_map m(mapbuild::read_town_plan(text.str()));
    EXPECT_TRUE(has(check.out, "strongly connected, " + std::to_string(m.summary.graph.fork_vertices) + " forks\n"))
        << check.out;
    EXPECT_GE(m.summary.streets, 300u);
    // Every address of the plan is attached to a street.
    EXPECT_EQ(m.summary.addresses_not_attached, 0u);
    EXPECT_EQ(m.summary.paths_per_layer["admin:district"], 2u);
    EXPECT_EQ(m.summary.paths_per_layer["water:river"], 1u);
    EXPECT_GE(m.summary.paths_per_layer["landuse:park"], 2u);
    EXPECT_GE(m.summary.paths_per_layer["poi:amenity"], 5u);
    int street = m.find("улица Берёзовая");
    ASSERT_GE(street, 0);
    // The chain goes street, town, region, country, each by its first parent.
    EXPECT_EQ(m.chain(m.hier_id(size_t(street))),
              (std::vector<std::string>{"улица Берёзовая", "Заречье", "Озёрный край", "Демония"}));
    EXPECT_GE(m.hier(size_t(street)).items.size(), 10u);
    EXPECT_EQ(m.chain(m.hier_id(size_t(m.find("Северный район")))),
              (std::vector<std::string>{"Северный район", "Заречье", "Озёрный край", "Демония"}));

    // The catalogue's keys: fixed by the plan, but for the build date.
    const Json::Value props = map_props(map);
    EXPECT_EQ(props["dataset:name"].asString(), "Заречье") << props;
    EXPECT_EQ(props["dataset:coverage"].asString(), "Заречье") << props;
    EXPECT_EQ(props["dataset:supplier"].asString(), "Demo town plan") << props;
    EXPECT_EQ(props["dataset:source-date"].asString(), "1.12.2026") << props;
    EXPECT_EQ(props["dataset:release-date"].asString(), "1.12.2026") << props;
    EXPECT_TRUE(is_dotted_date(props["dataset:build-date"].asString())) << props;
    // The town's place, not the middle of its box.
    EXPECT_EQ(props["dataset:default-position"].asString(), "55.511600 37.529532 1:20000") << props;
    EXPECT_FALSE(props.isMember("dataset:copyright"));
}

}  // namespace

// A scene's own "props" reach the metadata as they stand, beside its map id.
TEST(Mapgen, CopiesAScenesPropsIntoTheMetadata) {
    // Copies a scene's "props" into the map's metadata and refuses "props" that is not an object.
    navtest::TempDir dir;
    // A scene with one database, one road layer and one line. Its props mix strings with a number,
    // to check that both are copied as they are.
    const std::string scene = dir.write("scene.json", R"({"origin": [9.5, 47.1], "databases": [{"map-id": "town",
        "block-size": 300, "languages": ["en_US"], "layers": [{"name": "road", "type": 2}],
        "props": {"base-map-id": "base-1", "dataset:default-position": "47.1 9.5 1:20000",
                  "dataset:default-mm-corridor": 35.5},
        "features": [{"layer": "road", "line": [[0, 0], [100, 0]]}]}]})").string();
    const std::string out = (dir.path() / "scene.ndb").string();
    Command_run built = run_command(std::string(MAPGEN_PATH) + " " + shell_quoted(scene) + " " + shell_quoted(out));
    ASSERT_EQ(built.status, 0) << built.out;
    Command_run dump = run_command(std::string(NDB_DUMP_PATH) + " " + shell_quoted(out));
    EXPECT_EQ(dump.status, 0) << dump.out;
    // ndb-dump must show each member with its own value, the number still 35.5, next to the map
    // id.
    for (const char* member : {R"("base-map-id" : "base-1")", R"("dataset:default-mm-corridor" : 35.5)",
                               R"("dataset:default-position" : "47.1 9.5 1:20000")", R"("map-id" : "town")"})
        EXPECT_TRUE(has(dump.out, member)) << member << "\n" << dump.out;

    // "props" that is not an object is refused.
    const std::string bad = dir.write("bad.json", R"({"origin": [9.5, 47.1], "databases": [{"map-id": "town",
        "languages": ["en_US"], "layers": [{"name": "road", "type": 2}], "props": [1], "features": []}]})").string();
    // "props" given as an array must be refused with status 1 and a message naming the member.
    Command_run refused = run_command(std::string(MAPGEN_PATH) + " " + shell_quoted(bad) + " " +
                                      shell_quoted((dir.path() / "bad.ndb").string()));
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_TRUE(has(refused.out, "\"props\" is not an object")) << refused.out;
}
