// The running program driven over HTTP with curl: the map commands over a
// real map of Liechtenstein and the demo town, and a search on the map the
// navigator opened.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <json/reader.h>
#include <json/writer.h>

#include "support/command_run.h"
#include "support/program_process.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// The Liechtenstein extract; the test skips when it is absent, and MAPGEN_PATH turns it into an
// .ndb map in the temporary folder's maps directory.
const std::string osm_file = std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf";

// Wraps a path in single quotes so that the shell started by run_command takes it as one word even
// with spaces.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, so the
// failure messages built from it stay empty instead of throwing.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Holds the temporary folder that serves as the program's appdir and the remote-control port; port
// stays 0 until the test reads it from the port file, and post needs it set.
class MapCommandsE2e : public testing::Test {
protected:
    // The command's reply envelope ({"status", "result" | "error"}).
    Json::Value post(const char* command, const Json::Value& args) {
        Json::StreamWriterBuilder w;
        // An empty indentation writes the arguments on a single line.
        w["indentation"] = "";
        const std::string body = Json::writeString(w, args);
        // The body reaches curl through a file and --data-binary @file, so the JSON never passes
        // through shell quoting; every call overwrites the same request.json.
        const std::string file = (dir.path() / "request.json").string();
        std::ofstream(file, std::ios::binary) << body;
        navtest::Command_run run = navtest::run_command(
            "curl -s --max-time 60 -X POST -H 'Content-Type: application/json' --data-binary @" + quoted(file) +
            " http://127.0.0.1:" + std::to_string(port) + "/api/json/" + command);
        EXPECT_EQ(run.status, 0) << command << ": " << run.out;
        Json::Value reply;
        Json::CharReaderBuilder builder;
        std::string errors;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        // Only the first line of curl's output is parsed as the envelope; without a newline, npos
        // makes substr take the whole output.
        const size_t end = run.out.find('\n');
        const std::string envelope = run.out.substr(0, end);
        EXPECT_TRUE(reader->parse(envelope.data(), envelope.data() + envelope.size(), &reply, &errors))
            << command << ": " << run.out;
        return reply;
    }
    // A failed status is recorded without stopping the test, and the returned result member is
    // then null.
    Json::Value succeed(const char* command, const Json::Value& args) {
        Json::Value reply = post(command, args);
        EXPECT_EQ(reply["status"].asString(), "success") << command << ": " << reply;
        return reply["result"];
    }
    // Builds a one-member object, e.g. arg("path", p) gives {"path": p}.
    static Json::Value arg(const char* name, const Json::Value& value) {
        Json::Value args(Json::objectValue);
        args[name] = value;
        return args;
    }

    navtest::TempDir dir;
    int port = 0;
};

TEST_F(MapCommandsE2e, MapsAreListedOpenedDescribedAndClosedOverHttp) {
    if (!std::filesystem::exists(osm_file))
        GTEST_SKIP() << "OpenStreetMap extract " << osm_file << " is absent (it comes from ../shared/data/osm)";
    std::filesystem::create_directories(dir.path() / "maps");
    const std::string liechtenstein = (dir.path() / "maps" / "liechtenstein.ndb").string();
    navtest::Command_run built =
        navtest::run_command(std::string(MAPGEN_PATH) + " " + quoted(osm_file) + " " + quoted(liechtenstein));
    ASSERT_EQ(built.status, 0) << built.out;
    std::filesystem::copy_file(DEMO_MAP_PATH, dir.path() / "maps" / "demo-town.ndb");

    const std::filesystem::path portFile = dir.path() / "port";
    // A server address with port 0 leaves the choice of port to the system; the program writes the
    // port it got into portFile, which waitForPortFile reads.
    navtest::ProgramProcess program(NAV_PROGRAM,
                                    {"--headless", "--appdir", dir.str(), "--port-file", portFile.string(),
                                     R"({"server": "127.0.0.1:0"})"},
                                    dir.path() / "out.txt");
    port = navtest::waitForPortFile(program, portFile, 60s);
    ASSERT_GT(port, 0) << readFile(dir.path() / "out.txt");
    EXPECT_NE(readFile(dir.path() / "out.txt").find("remote control on 127.0.0.1:" + std::to_string(port)),
              std::string::npos);

    // Both maps, with their names; the Liechtenstein box holds Vaduz and
    // lies within the extract's data.
    const Json::Value maps = succeed("zozodi.api.map.getAvailable", Json::Value(Json::objectValue));
    // Exactly two maps: the generated one and the copied demo town.
    ASSERT_EQ(maps.size(), 2u) << maps;
    Json::Value li, town;
    // Each map is routed by its dataset name; with two maps the one not named Liechtenstein lands
    // in town.
    for (const Json::Value& m : maps) (m["datasetName"].asString() == "Liechtenstein" ? li : town) = m;
    ASSERT_TRUE(li.isObject()) << maps;
    EXPECT_EQ(town["datasetName"].asString(), "Заречье") << maps;
    const Json::Value& box = li["bbox"];
    // Vaduz, near lon 9.52 and lat 47.14, must fall inside the box, while the box itself must stay
    // within 9.39 to 9.68 and 46.78 to 47.53.
    EXPECT_LT(box["lon1"].asDouble(), 9.52);
    EXPECT_GT(box["lon2"].asDouble(), 9.52);
    EXPECT_LT(box["lat1"].asDouble(), 47.14);
    EXPECT_GT(box["lat2"].asDouble(), 47.14);
    EXPECT_GE(box["lon1"].asDouble(), 9.39);
    EXPECT_LE(box["lon2"].asDouble(), 9.68);
    EXPECT_GE(box["lat1"].asDouble(), 46.78);
    EXPECT_LE(box["lat2"].asDouble(), 47.53);
    EXPECT_FALSE(li["isOpened"].asBool());

    // Liechtenstein becomes the navigator's map; the demo town opens beside.
    const Json::Value liId = succeed("zozodi.api.map.open", arg("path", li["path"]));
    // The first map opened becomes the navigator's map, which is why it is later refused on close.
    ASSERT_TRUE(liId.isUInt()) << liId;
    const Json::Value info = succeed("zozodi.api.map.info", arg("openedMapId", liId));
    EXPECT_TRUE(info["isOpened"].asBool()) << info;
    EXPECT_TRUE(info["isRoutingEnabled"].asBool()) << info;
    // The list tells it open, with that id, by the system's own path.
    for (const Json::Value& m : succeed("zozodi.api.map.getAvailable", Json::Value(Json::objectValue))) {
        // Paths must use forward slashes, whatever the platform's separator.
        EXPECT_EQ(m["path"].asString().find('\\'), std::string::npos) << m;
        if (m["path"] != li["path"]) continue;
        EXPECT_TRUE(m["isOpened"].asBool()) << m;
        EXPECT_EQ(m["openedMapId"], liId) << m;
    }
    const Json::Value townId = succeed("zozodi.api.map.open", arg("path", town["path"]));
    ASSERT_TRUE(townId.isUInt()) << townId;
    // A second open of a different map must get a different id.
    EXPECT_NE(townId.asUInt(), liId.asUInt());
    EXPECT_TRUE(succeed("zozodi.api.map.close", arg("openedMapId", townId)).isNull());
    // Once closed, the id is no longer valid, so info fails with a message instead of a result.
    Json::Value gone = post("zozodi.api.map.info", arg("openedMapId", townId));
    EXPECT_EQ(gone["status"].asString(), "fail") << gone;
    EXPECT_EQ(gone["error"]["message"].asString(), "specified map file must be opened") << gone;
    Json::Value refused = post("zozodi.api.map.close", arg("openedMapId", liId));
    EXPECT_EQ(refused["error"]["message"].asString(), "the map opened by the navigator cannot be closed") << refused;

    // A search on the navigator's map.
    const Json::Value found = succeed("zozodi.api.geocoding.findAddress", arg("query", "Vaduz"));
    EXPECT_TRUE(found.isArray() && found.size() > 0) << found;

    // SIGTERM must end the program with exit status 0 within 60 s.
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << readFile(dir.path() / "out.txt");
}

}  // namespace
