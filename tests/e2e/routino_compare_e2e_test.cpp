// Routes of the running program beside Routino's on the Liechtenstein map:
// 100 seeded pairs of points on car roads, each asked for as a remote
// client asks ("zozodi.api.route.create" with the two points, no heading,
// no position) and measured as a client measures it ("distanceToDest" of
// "zozodi.api.route.info", checked against the line of
// "zozodi.api.route.vertices"); beside routino-router over the same
// extract: the default strategy beside Routino's quickest route (its own
// motorcar profile) and its shortest route (neutral preferences), a
// pure-distance strategy beside the shortest.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <json/value.h>
#include <json/writer.h>

#include "mapbuild/memory_file.h"
#include "navcore/geo_math.h"
#include "navcore/router/crouter.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/store_pager.h"
#include "router/routino_comparison_support.h"
#include "support/command_run.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

const std::string osm_file = std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf";

std::string quoted(const std::string& s) { return "'" + s + "'"; }

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string compact(const Json::Value& v) {
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    return Json::writeString(w, v);
}

Json::Value degrees(navcore::Geo_point g) {
    Json::Value p(Json::objectValue);
    p["lat"] = g.lat * 180 / M_PI;
    p["lon"] = g.lon * 180 / M_PI;
    return p;
}

// The length of the line through the vertices, metres.
double polylineLength(const Json::Value& vertices) {
    double metres = 0;
    for (Json::ArrayIndex i = 1; i < vertices.size(); ++i) {
        const Json::Value& a = vertices[i - 1]["point"];
        const Json::Value& b = vertices[i]["point"];
        metres += navcore::great_circle_distance(a["lon"].asDouble() * M_PI / 180, a["lat"].asDouble() * M_PI / 180,
                                                 b["lon"].asDouble() * M_PI / 180, b["lat"].asDouble() * M_PI / 180);
    }
    return metres;
}

// One Routino mode our routes of a strategy are compared with.
struct Beside {
    const char* name;
    std::string mode;
    // Both ways (either route much longer is a fault), or only ours being
    // longer (a shortest strategy beside a quickest router, whose routes
    // may well run longer for their speed).
    bool twoSided;
    std::vector<double> differences, excess;
    int routedThere = 0;
};

struct Strategy {
    const char* name;
    const char* id;  // "" for the program's default
    std::vector<Beside> besides;
    int routedHere = 0;
};

TEST(RoutinoE2e, RoutesMadeThroughTheCreateCommandMatchRoutino) {
    if (!std::filesystem::exists(osm_file))
        GTEST_SKIP() << "OpenStreetMap extract " << osm_file << " is absent (it comes from ../shared/data/osm)";
    navtest::TempDir dir;
    std::filesystem::create_directories(dir.path() / "maps");
    const std::filesystem::path map = dir.path() / "maps" / "liechtenstein.ndb";
    const navtest::Command_run built =
        navtest::run_command(std::string(MAPGEN_PATH) + " " + quoted(osm_file) + " " + quoted(map.string()));
    ASSERT_EQ(built.status, 0) << built.out;
    std::filesystem::create_directories(dir.path() / "routino");
    ASSERT_TRUE(navtest::build_routino_database((dir.path() / "routino").string(), osm_file))
        << "planetsplitter (Debian package routino) failed";
    std::ofstream(dir.path() / "distance.routes", std::ios::binary)
        << R"({"Usage": "Routing strategy", "Strategy id": "distance", "Time/distance preference": 1.0})";

    // The pairs, from the map file the program opens.
    auto bytes = std::make_shared<std::string>(readFile(map));
    navcore::Shared_ptr<navcore::Store2_pager> pager(
        new navcore::Store2_pager(navcore::Store2_pager::Options{mapbuild::memory_file_factory(bytes), nullptr}));
    navcore::Shared_ptr<navcore::Global_dataset> dataset(new navcore::Global_dataset(pager));
    const uint32_t slot = pager->open("liechtenstein.ndb", false);
    dataset->register_db(slot);
    std::vector<std::pair<navcore::Map_point, navcore::Map_point>> pairs;
    {
        navcore::CRouter graph(dataset, slot);
        pairs = navtest::random_road_point_pairs(graph, dataset->objects(), 100, 63);
    }

    const std::filesystem::path portFile = dir.path() / "port";
    navtest::ProgramProcess program(
        NAV_PROGRAM,
        {"--headless", "--appdir", dir.str(), "--port-file", portFile.string(), R"({"server": "127.0.0.1:0"})"},
        dir.path() / "out.txt");
    const int port = navtest::waitForPortFile(program, portFile, 60s);
    ASSERT_GT(port, 0) << readFile(dir.path() / "out.txt");
    Json::Value open(Json::objectValue);
    open["path"] = map.string();
    const Json::Value opened = navtest::callCommand(port, "zozodi.api.map.open", compact(open));
    ASSERT_EQ(opened["status"].asString(), "success") << opened << "\nthe program's output:\n"
                                                       << readFile(dir.path() / "out.txt");

    const std::string neutralShortest = std::string("--shortest ") + navtest::routino_neutral_preferences();
    // The default strategy is the built-in one, a short strategy (its
    // "Time/distance preference" 0.9 weighs distance nine times as much as
    // time): beside Routino's quickest route only ours being the longer
    // one counts; beside its shortest route both ways do.
    std::vector<Strategy> strategies = {
        {"default strategy", "", {{"Routino quickest", "--quickest", false, {}, {}}, {"Routino shortest", neutralShortest, true, {}, {}}}},
        {"pure distance", "distance", {{"Routino shortest", neutralShortest, true, {}, {}}}},
    };
    // Routino's route of a pair in a mode, run once: two strategies are set
    // beside its shortest routes.
    std::map<std::pair<std::string, size_t>, std::optional<double>> routinoRoutes;
    auto routino = [&](const std::string& mode, size_t pair, navcore::Geo_point a, navcore::Geo_point b) {
        const auto key = std::make_pair(mode, pair);
        auto known = routinoRoutes.find(key);
        if (known == routinoRoutes.end())
            known = routinoRoutes.emplace(key, navtest::routino_length((dir.path() / "routino").string(), mode, a, b))
                        .first;
        return known->second;
    };
    // One strategy after the other: a strategy named in a create stays the
    // current one.
    for (Strategy& s : strategies) {
        int lineMismatches = 0;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const navcore::Geo_point a = navcore::map_point_to_geo(pairs[i].first.x, pairs[i].first.y);
            const navcore::Geo_point b = navcore::map_point_to_geo(pairs[i].second.x, pairs[i].second.y);
            char where[96];
            std::snprintf(where, sizeof where, "(%.6f %.6f -> %.6f %.6f)", a.lat * 180 / M_PI, a.lon * 180 / M_PI,
                          b.lat * 180 / M_PI, b.lon * 180 / M_PI);
            Json::Value create(Json::objectValue);
            create["points"].append(degrees(a));
            create["points"].append(degrees(b));
            if (*s.id) create["strategy"] = s.id;
            const Json::Value made = navtest::callCommand(port, "zozodi.api.route.create", compact(create));
            std::optional<double> ours;
            if (made["status"].asString() == "success") {
                const Json::Value info = navtest::callCommand(port, "zozodi.api.route.info");
                const Json::Value vertices = navtest::callCommand(port, "zozodi.api.route.vertices")["result"];
                ours = info["result"]["distanceToDest"].asDouble();
                EXPECT_GT(info["result"]["timeToDest"].asUInt(), 0u) << s.name << " pair " << i << ": " << info;
                // The distance is the line's (single-precision degrees
                // shift each vertex by up to half a metre).
                if (std::fabs(polylineLength(vertices) - *ours) > std::max(2.0, 0.005 * *ours)) ++lineMismatches;
            } else {
                std::printf("routino comparison: %s: pair %zu %s not routed here: %s\n", s.name, i, where,
                            compact(made).c_str());
            }
            s.routedHere += ours ? 1 : 0;
            for (Beside& r : s.besides) {
                const std::optional<double> theirs = routino(r.mode, i, a, b);
                r.routedThere += theirs ? 1 : 0;
                if (!theirs) std::printf("routino comparison: %s: pair %zu %s not routed by %s\n", s.name, i, where, r.name);
                if (!ours || !theirs) continue;
                const double d = std::fabs(*ours - *theirs) / std::max(*theirs, 1.0);
                r.differences.push_back(d);
                r.excess.push_back(std::max(0.0, *ours - *theirs) / std::max(*theirs, 1.0));
                if (d > 0.10)
                    std::printf("routino comparison: %s beside %s: pair %zu %s: ours %.0f m, Routino %.0f m\n", s.name,
                                r.name, i, where, *ours, *theirs);
            }
        }
        SCOPED_TRACE(s.name);
        EXPECT_EQ(lineMismatches, 0) << "routes whose distance is not their line's";
        for (Beside& r : s.besides) {
            SCOPED_TRACE(r.name);
            const double median = navtest::percentile(r.differences, 0.5) * 100;
            const double p90 = navtest::percentile(r.differences, 0.9) * 100;
            const double excess90 = navtest::percentile(r.excess, 0.9) * 100;
            std::printf("routino comparison: %s beside %s: %zu pairs, %zu routed by both (here %d, Routino %d), median "
                        "length difference %.2f %%, 90th percentile %.2f %%; ours longer: 90th percentile %.2f %%\n",
                        s.name, r.name, pairs.size(), r.differences.size(), s.routedHere, r.routedThere, median, p90,
                        excess90);
            EXPECT_GE(r.differences.size(), 90u);
            EXPECT_LE(median, 2.0);
            EXPECT_LE(r.twoSided ? p90 : excess90, 6.0);
        }
    }
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << readFile(dir.path() / "out.txt");
}

}  // namespace
