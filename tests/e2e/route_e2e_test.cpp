// A route over HTTP on the map of Liechtenstein: from a street of Vaduz to
// one of Balzers, made, described, listed and deleted through the route
// commands of the running program, announced to remote clients, kept in
// settings.db and routed again by itself after a restart; and the routing
// strategies the program comes with, each routing its own way.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <json/reader.h>
#include <json/writer.h>

#include "navcore/geo_math.h"
#include "support/command_run.h"
#include "support/program_process.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

const std::string osm_file = std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf";

// Two strategies with ids, in the format of the program folder's ".routes"
// files.
const char* const routes_file = R"([
  {"Usage": "Routing strategy", "Strategy id": "optimal", "Localized names": {"ru": "Оптимальный", "en": "Optimal"},
   "Time/distance preference": 0.5},
  {"Usage": "Routing strategy", "Strategy id": "shortest", "Localized names": {"ru": "Кратчайший"},
   "Time/distance preference": 0.0},
  {"Usage": "Router settings", "Default strategy id": "optimal"}
])";

std::string quoted(const std::string& s) { return "'" + s + "'"; }

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class RouteE2e : public testing::Test {
protected:
    Json::Value post(const char* command, const Json::Value& args) {
        Json::StreamWriterBuilder w;
        w["indentation"] = "";
        const std::string file = (dir.path() / "request.json").string();
        std::ofstream(file, std::ios::binary) << Json::writeString(w, args);
        navtest::Command_run run = navtest::run_command(
            "curl -s --max-time 300 -X POST -H 'Content-Type: application/json' --data-binary @" + quoted(file) +
            " http://127.0.0.1:" + std::to_string(port) + "/api/json/" + command);
        EXPECT_EQ(run.status, 0) << command << ": " << run.out << "\nthe program's output:\n"
                                 << readFile(dir.path() / "out.txt");
        Json::Value reply;
        Json::CharReaderBuilder builder;
        std::string errors;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        const std::string envelope = run.out.substr(0, run.out.find('\n'));
        EXPECT_TRUE(reader->parse(envelope.data(), envelope.data() + envelope.size(), &reply, &errors))
            << command << ": " << run.out;
        return reply;
    }
    Json::Value succeed(const char* command, const Json::Value& args) {
        Json::Value reply = post(command, args);
        EXPECT_EQ(reply["status"].asString(), "success") << command << ": " << reply;
        return reply["result"];
    }
    static Json::Value arg(const char* name, const Json::Value& value) {
        Json::Value args(Json::objectValue);
        args[name] = value;
        return args;
    }
    // The middle of the first road that findAddress gives for `street`.
    Json::Value streetPoint(const char* street) {
        const Json::Value found = succeed("zozodi.api.geocoding.findAddress", arg("query", street));
        for (const Json::Value& entry : found) {
            if (entry["type"].asString() != "road") continue;
            const Json::Value& box = entry["bbox"];
            Json::Value point(Json::objectValue);
            point["lat"] = (box["lat1"].asDouble() + box["lat2"].asDouble()) / 2;
            point["lon"] = (box["lon1"].asDouble() + box["lon2"].asDouble()) / 2;
            return point;
        }
        ADD_FAILURE() << "no road " << street << ": " << found;
        return Json::Value();
    }
    // Headless on the test's folder, the remote control on a free port.
    std::vector<std::string> programArgs(const std::filesystem::path& portFile) const {
        return {"--headless", "--appdir", dir.str(), "--port-file", portFile.string(), R"({"server": "127.0.0.1:0"})"};
    }
    bool isActive() { return succeed("zozodi.api.route.isActive", Json::Value(Json::objectValue)).asBool(); }

    navtest::TempDir dir;
    int port = 0;
};

TEST_F(RouteE2e, RouteFromVaduzToBalzersOverHttp) {
    if (!std::filesystem::exists(osm_file))
        GTEST_SKIP() << "OpenStreetMap extract " << osm_file << " is absent (it comes from ../shared/data/osm)";
    std::filesystem::create_directories(dir.path() / "maps");
    const std::string liechtenstein = (dir.path() / "maps" / "liechtenstein.ndb").string();
    navtest::Command_run built =
        navtest::run_command(std::string(MAPGEN_PATH) + " " + quoted(osm_file) + " " + quoted(liechtenstein));
    ASSERT_EQ(built.status, 0) << built.out;
    std::ofstream(dir.path() / "test.routes", std::ios::binary) << routes_file;

    const std::filesystem::path portFile = dir.path() / "port";
    navtest::ProgramProcess program(NAV_PROGRAM, programArgs(portFile), dir.path() / "out.txt");
    port = navtest::waitForPortFile(program, portFile, 60s);
    ASSERT_GT(port, 0) << readFile(dir.path() / "out.txt");

    const Json::Value maps = succeed("zozodi.api.map.getAvailable", Json::Value(Json::objectValue));
    Json::Value path;
    for (const Json::Value& m : maps)
        if (m["datasetName"].asString() == "Liechtenstein") path = m["path"];
    ASSERT_TRUE(path.isString()) << maps;
    succeed("zozodi.api.map.open", arg("path", path));

    // Exactly the strategies of the file: the built-in one has no id.
    std::set<std::string> strategies;
    for (const Json::Value& s : succeed("zozodi.api.route.strategies", Json::Value(Json::objectValue)))
        strategies.insert(s["strategy"].asString());
    EXPECT_EQ(strategies, (std::set<std::string>{"optimal", "shortest"}));

    const Json::Value vaduz = streetPoint("Städtle");
    const Json::Value balzers = streetPoint("Palduinstrasse");
    ASSERT_TRUE(vaduz.isObject() && balzers.isObject());
    EXPECT_GT(vaduz["lat"].asDouble(), balzers["lat"].asDouble());  // Balzers lies south of Vaduz
    Json::Value create(Json::objectValue);
    create["points"].append(vaduz);
    create["points"].append(balzers);
    create["strategy"] = "optimal";

    EXPECT_FALSE(isActive());
    const Json::UInt from = succeed("zozodi.api.events.currentTimestamp", Json::Value(Json::objectValue)).asUInt() + 1;
    succeed("zozodi.api.route.create", create);
    EXPECT_TRUE(isActive());
    // Remote clients heard of the request and of the new route, both to
    // the destination, and from the main screen (the route has no title).
    Json::Value receive(Json::objectValue);
    receive["minTimestamp"] = from;
    receive["timeout"] = 0;
    std::vector<std::string> routeEvents;
    for (const Json::Value& e : succeed("zozodi.api.events.receive", receive)) {
        const std::string type = e["eventType"].asString();
        if (type != "NewUserRouteRequestEvent" && type != "NewUserRouteEvent") continue;
        routeEvents.push_back(type);
        EXPECT_EQ(e["UISource"], "main") << e;
        EXPECT_FALSE(e.isMember("targetFormattedAddress")) << e;
        EXPECT_NEAR(e["targetPoint"]["lat"].asDouble(), balzers["lat"].asDouble(), 1e-5) << e;
        EXPECT_NEAR(e["targetPoint"]["lon"].asDouble(), balzers["lon"].asDouble(), 1e-5) << e;
    }
    EXPECT_EQ(routeEvents, (std::vector<std::string>{"NewUserRouteRequestEvent", "NewUserRouteEvent"}));
    const Json::Value info = succeed("zozodi.api.route.info", Json::Value(Json::objectValue));
    EXPECT_TRUE(info["isPresent"].asBool()) << info;

    const Json::Value vertices = succeed("zozodi.api.route.vertices", Json::Value(Json::objectValue));
    ASSERT_TRUE(vertices.isArray()) << vertices;
    int starts = 0, finishes = 0;
    Json::Int64 startOffset = -1, finishOffset = -1, previous = -1;
    for (const Json::Value& v : vertices) {
        const Json::Int64 offset = v["routeOffset"].asInt64();
        EXPECT_GE(offset, previous) << v;
        previous = offset;
        if (v["vertexType"] == "start") {
            ++starts;
            startOffset = offset;
        } else if (v["vertexType"] == "finish") {
            ++finishes;
            EXPECT_GE(startOffset, 0) << "the finish before the start";
            finishOffset = offset;
        }
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishes, 1);
    const double crow = navcore::great_circle_distance(
        vaduz["lon"].asDouble() * M_PI / 180, vaduz["lat"].asDouble() * M_PI / 180,
        balzers["lon"].asDouble() * M_PI / 180, balzers["lat"].asDouble() * M_PI / 180);
    const double driven = double(finishOffset - startOffset);
    EXPECT_GE(driven, crow) << "crow " << crow;
    EXPECT_LE(driven, 2 * crow) << "crow " << crow;

    succeed("zozodi.api.route.delete", Json::Value(Json::objectValue));
    EXPECT_FALSE(isActive());
    EXPECT_FALSE(succeed("zozodi.api.route.info", Json::Value(Json::objectValue))["isPresent"].asBool());

    // The asynchronous form answers at once; the plan is there already.
    create["async"] = true;
    succeed("zozodi.api.route.create", create);
    EXPECT_TRUE(isActive());

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << readFile(dir.path() / "out.txt");

    // The created route's points wait in settings.db for the next start.
    const navtest::Command_run rows = navtest::run_command(
        "sqlite3 -readonly " + quoted((dir.path() / "settings.db").string()) +
        " 'SELECT Field0, Field1 FROM RouteHintInfo ORDER BY id'");
    ASSERT_EQ(rows.status, 0) << rows.out;
    std::vector<std::pair<double, double>> stored;
    std::istringstream lines(rows.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t bar = line.find('|');
        ASSERT_NE(bar, std::string::npos) << rows.out;
        stored.emplace_back(std::stod(line.substr(0, bar)), std::stod(line.substr(bar + 1)));
    }
    ASSERT_EQ(stored.size(), 2u) << rows.out;
    EXPECT_NEAR(stored[0].first, vaduz["lat"].asDouble(), 1e-5);
    EXPECT_NEAR(stored[0].second, vaduz["lon"].asDouble(), 1e-5);
    EXPECT_NEAR(stored[1].first, balzers["lat"].asDouble(), 1e-5);
    EXPECT_NEAR(stored[1].second, balzers["lon"].asDouble(), 1e-5);

    // Started again on the same folder, the program reopens the map and
    // offers the route again; nobody answers, and 20 s after the map screen
    // appeared it routes the stored points by itself. The remote control
    // listens before the map screen comes, so the route cannot come sooner
    // than that after the port is known.
    std::filesystem::remove(portFile);
    navtest::ProgramProcess again(NAV_PROGRAM, programArgs(portFile), dir.path() / "out2.txt");
    port = navtest::waitForPortFile(again, portFile, 60s);
    ASSERT_GT(port, 0) << readFile(dir.path() / "out2.txt");
    const auto listening = std::chrono::steady_clock::now();
    EXPECT_FALSE(isActive()) << "routed before the offer's time";
    bool restored = false;
    while (!restored && std::chrono::steady_clock::now() - listening < 120s) {
        std::this_thread::sleep_for(500ms);
        restored = isActive();
    }
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - listening);
    ASSERT_TRUE(restored) << readFile(dir.path() / "out2.txt");
    EXPECT_GE(waited.count(), 19000) << "the offer routes once its 20 s have passed";
    const Json::Value restoredVertices = succeed("zozodi.api.route.vertices", Json::Value(Json::objectValue));
    // The same two points: the same drive as the one made by hand.
    Json::Int64 restoredStart = -1, restoredFinish = -1;
    for (const Json::Value& v : restoredVertices) {
        if (v["vertexType"] == "start") restoredStart = v["routeOffset"].asInt64();
        if (v["vertexType"] == "finish") restoredFinish = v["routeOffset"].asInt64();
    }
    ASSERT_TRUE(restoredStart >= 0 && restoredFinish > restoredStart) << restoredVertices;
    EXPECT_NEAR(double(restoredFinish - restoredStart), driven, 0.01 * driven);
    std::printf("the route came back %.1f s after the remote control listened\n", waited.count() / 1000.0);

    again.signal(SIGTERM);
    EXPECT_EQ(again.wait(60s), 0) << readFile(dir.path() / "out2.txt");
}

// The strategies the build puts into the program folder (the demo folder),
// with its language files, on the Liechtenstein map: listed with their
// names (from the first answer after start), and each makes its own route
// from Balzers to Vaduz, where the main road is longer than the way
// through the villages.
TEST_F(RouteE2e, TheProgramFolderShipsStrategiesThatRouteEachTheirOwnWay) {
    if (!std::filesystem::exists(osm_file))
        GTEST_SKIP() << "OpenStreetMap extract " << osm_file << " is absent (it comes from ../shared/data/osm)";
    const std::filesystem::path programFolder = std::filesystem::path(NAV_PROGRAM).parent_path();
    int shipped = 0;
    for (const auto& entry : std::filesystem::directory_iterator(programFolder))
        if (entry.path().extension() == ".routes") {
            std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
            ++shipped;
        }
    ASSERT_GT(shipped, 0) << "no .routes file in " << programFolder;
    std::filesystem::copy(programFolder / "langres", dir.path() / "langres", std::filesystem::copy_options::recursive);
    // Each strategy is named in every language of the program.
    auto parsed = [](const std::filesystem::path& file) {
        Json::Value value;
        Json::CharReaderBuilder builder;
        std::string errors;
        const std::string text = readFile(file);
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << file << errors;
        return value;
    };
    std::vector<Json::Value> languages;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "langres"))
        languages.push_back(parsed(entry.path()));
    EXPECT_GE(languages.size(), 2u);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().extension() == ".routes")
            for (const Json::Value& block : parsed(entry.path())) {
                if (!block.isMember("Strategy id")) continue;
                const std::string name = block["Localized names"].asString();
                for (const Json::Value& language : languages)
                    EXPECT_FALSE(language["Strings"][name].asString().empty())
                        << block["Strategy id"] << " has no name in " << language["Locale id"];
            }
    std::filesystem::create_directories(dir.path() / "maps");
    const std::string liechtenstein = (dir.path() / "maps" / "liechtenstein.ndb").string();
    ASSERT_EQ(navtest::run_command(std::string(MAPGEN_PATH) + " " + quoted(osm_file) + " " + quoted(liechtenstein)).status,
              0);

    const std::filesystem::path portFile = dir.path() / "port";
    navtest::ProgramProcess program(NAV_PROGRAM, programArgs(portFile), dir.path() / "out.txt");
    port = navtest::waitForPortFile(program, portFile, 60s);
    ASSERT_GT(port, 0) << readFile(dir.path() / "out.txt");
    // Asked first thing, while the program is still starting: the same
    // strategies as once a map is open, not none.
    const Json::Value first = succeed("zozodi.api.route.strategies", Json::Value(Json::objectValue));
    succeed("zozodi.api.map.open", arg("path", liechtenstein));

    const Json::Value listed = succeed("zozodi.api.route.strategies", Json::Value(Json::objectValue));
    EXPECT_EQ(first, listed);
    std::set<std::string> strategies;
    for (const Json::Value& s : listed) {
        strategies.insert(s["strategy"].asString());
        // Named by the language files, not by their text ids.
        EXPECT_FALSE(s["name"].asString().empty()) << s;
        EXPECT_NE(s["name"].asString().rfind("T_ID_", 0), 0u) << s;
    }
    EXPECT_GE(strategies.size(), 3u);
    for (const char* id : {"fastest", "balanced", "shortest"}) EXPECT_TRUE(strategies.count(id)) << id;

    // The length of the route each strategy makes.
    const Json::Value balzers = streetPoint("Palduinstrasse");
    const Json::Value vaduz = streetPoint("Städtle");
    ASSERT_TRUE(vaduz.isObject() && balzers.isObject());
    std::map<std::string, Json::Int64> length;
    for (const char* id : {"fastest", "balanced", "shortest"}) {
        Json::Value create(Json::objectValue);
        create["points"].append(balzers);
        create["points"].append(vaduz);
        create["strategy"] = id;
        succeed("zozodi.api.route.create", create);
        Json::Int64 start = -1, finish = -1;
        for (const Json::Value& v : succeed("zozodi.api.route.vertices", Json::Value(Json::objectValue))) {
            if (v["vertexType"] == "start") start = v["routeOffset"].asInt64();
            if (v["vertexType"] == "finish") finish = v["routeOffset"].asInt64();
        }
        ASSERT_TRUE(start >= 0 && finish > start) << id;
        length[id] = finish - start;
    }
    EXPECT_LT(length["shortest"], length["fastest"]);
    EXPECT_LE(length["shortest"], length["balanced"]);
    EXPECT_LE(length["balanced"], length["fastest"]);

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << readFile(dir.path() / "out.txt");
}

}  // namespace
