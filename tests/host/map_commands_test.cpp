// The map commands through the dispatcher: every error of their table,
// what they list and describe, what they leave open, the navigator's own
// map, the routing map, a close under a running search, and many calls in
// a row.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include <json/reader.h>
#include <json/writer.h>

#include "host/map_fixture.h"
#include "support/heap_in_use.h"
#include "support/fifo.h"
#include "navcore/store2/global_dataset.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/host/MapDescription.h"

namespace hosttest {
namespace {

const char* const getAvailable = "zozodi.api.map.getAvailable";
const char* const openMap = "zozodi.api.map.open";
const char* const closeMap = "zozodi.api.map.close";
const char* const mapInfo = "zozodi.api.map.info";
const char* const enableRouting = "zozodi.api.map.enableRouting";

Json::Value json(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
    return value;
}

std::string text(const Json::Value& value) {
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    return Json::writeString(w, value);
}

class MapCommandsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        forgetMapDescriptions();
        navcore::exchange_map_opened(0);
    }
    void TearDown() override {
        CMapDataset::instance().close();
        for (uint32_t slot : navcore::install_map_dataset()->pager().opened_dbs()) navcore::close_map_database(slot);
        forgetMapDescriptions();
        HostTest::TearDown();
    }

    static Json::Value call(const char* command, const Json::Value& args, bool& ok) {
        Json::Value result;
        ok = CApiDispatcher::instance().call(command, args, result);
        return result;
    }
    static Json::Value succeed(const char* command, const Json::Value& args) {
        bool ok = false;
        Json::Value result = call(command, args, ok);
        EXPECT_TRUE(ok) << command << " " << text(args) << " -> " << text(result);
        return result;
    }
    static Json::Value pathArgs(const std::string& path) {
        Json::Value args;
        args["path"] = path;
        return args;
    }
    static Json::Value idArgs(uint32_t id) {
        Json::Value args;
        args["openedMapId"] = Json::UInt(id);
        return args;
    }
    // A scene map in the program folder's "maps", named as the commands
    // report it (the system's own path).
    std::string writeMap(const std::string& name, const std::string& props) {
        return tmp.write("maps/" + name, buildScene(townScene(props)).image.bytes()).string();
    }
    static std::vector<uint32_t> openSlots() {
        std::vector<uint32_t> slots;
        for (uint32_t slot : navcore::install_map_dataset()->pager().opened_dbs()) slots.push_back(slot);
        std::sort(slots.begin(), slots.end());
        return slots;
    }
    static Json::Value byPath(const Json::Value& list, const std::string& path) {
        for (const Json::Value& d : list)
            if (d["path"].asString() == path) return d;
        return Json::Value();
    }
};

TEST_F(MapCommandsTest, EveryErrorOfTheTable) {
    const std::string a = writeMap("a.ndb", "");
    struct Case {
        const char* command;
        std::string args;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {openMap, "{}", "invalidArguments", "key <path> is required"},
        {openMap, R"({"path": 5})", "invalidArguments", "<path> must be string"},
        {openMap, R"({"path": ")" + tmp.str() + R"(/maps/none.ndb"})", "ioError", "specified map file does not exist"},
        {closeMap, R"({"path": ["x"]})", "invalidArguments", "<path> must be string"},
        {mapInfo, R"({"path": null})", "invalidArguments", "<path> must be string"},
        {enableRouting, R"({"path": {}})", "invalidArguments", "<path> must be string"},
        {closeMap, R"({"openedMapId": "1"})", "invalidArguments", "<openedMapId> must be specified"},
        {mapInfo, R"({"openedMapId": [1]})", "invalidArguments", "<openedMapId> must be specified"},
        {enableRouting, R"({"openedMapId": null})", "invalidArguments", "<openedMapId> must be specified"},
        {closeMap, "{}", "invalidArguments", "map path or id must be specified"},
        {mapInfo, "[]", "invalidArguments", "map path or id must be specified"},
        {enableRouting, R"({"id": 1})", "invalidArguments", "map path or id must be specified"},
        {closeMap, R"({"openedMapId": 0})", "invalidArguments", "specified map file must be opened first"},
        {enableRouting, R"({"openedMapId": 4000})", "invalidArguments", "specified map file must be opened first"},
        {closeMap, R"({"path": ")" + tmp.str() + R"(/maps/a.ndb"})", "invalidArguments",
         "specified map file must be opened first"},
        {mapInfo, R"({"openedMapId": 0})", "internalError", "specified map file must be opened"},
        {mapInfo, R"({"openedMapId": 4000})", "internalError", "specified map file must be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        bool ok = true;
        Json::Value result = call(c.command, json(c.args), ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(result["code"].asString(), c.code) << text(result);
        EXPECT_EQ(result["message"].asString(), c.message) << text(result);
    }
    EXPECT_TRUE(openSlots().empty());
    EXPECT_EQ(navcore::map_opened(), 0);

    // The navigator's map is not closed under it.
    const uint32_t id = succeed(openMap, pathArgs(a)).asUInt();
    bool ok = true;
    Json::Value refused = call(closeMap, idArgs(id), ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(text(refused),
              R"({"code":"invalidArguments","message":"the map opened by the navigator cannot be closed"})");
    EXPECT_EQ(openSlots(), std::vector<uint32_t>{id});
    EXPECT_EQ(navcore::map_opened(), 1);
}

TEST_F(MapCommandsTest, GetAvailableListsReadableMapsAndLeavesNothingOpen) {
    EXPECT_EQ(text(succeed(getAvailable, Json::Value())), "[]");  // no "maps" folder
    std::filesystem::create_directories(tmp.path() / "maps");
    EXPECT_EQ(text(succeed(getAvailable, Json::Value())), "[]");

    const std::string a = writeMap("a.ndb", R"({"dataset:name": {"ru_RU": "Город", "en_US": "Town"},
        "dataset:copyright": 7, "dataset:supplier": ["x"], "dataset:release-date": "2.3.2026"})");
    const std::string b = writeMap("B.NDB", R"({"dataset:name": "Bee"})");
    tmp.write("maps/corrupt.ndb", std::string(20000, 'x'));
    std::filesystem::create_directories(tmp.path() / "maps/folder.ndb");

    Json::Value list = succeed(getAvailable, Json::Value());
    ASSERT_EQ(list.size(), 2u) << text(list);
    EXPECT_TRUE(openSlots().empty());
    const Json::Value da = byPath(list, a);
    ASSERT_TRUE(da.isObject()) << text(list);
    EXPECT_EQ(da["datasetName"].asString(), "Город");
    EXPECT_TRUE(da["datasetCopyright"].isNull());
    EXPECT_TRUE(da["datasetSupplier"].isNull());
    EXPECT_EQ(da["datasetCoverage"].asString(), "");
    EXPECT_EQ(da["datasetReleaseDate"].asString(), "2.3.2026");
    EXPECT_EQ(da["baseScale"].asInt(), 20000);
    EXPECT_FALSE(da["isOpened"].asBool());
    EXPECT_FALSE(da["isRoutingEnabled"].asBool());
    EXPECT_EQ(da["props"]["map-id"].asString(), "town");
    // The box holds the town and is made of single-precision degrees.
    const Json::Value& box = da["bbox"];
    for (const char* edge : {"lon1", "lat1", "lon2", "lat2"}) {
        SCOPED_TRACE(edge);
        ASSERT_TRUE(box[edge].isDouble());
        const double v = box[edge].asDouble();
        EXPECT_EQ(double(float(v)), v);
    }
    EXPECT_LT(box["lon1"].asDouble(), 9.5);
    EXPECT_GT(box["lon2"].asDouble(), 9.5);
    EXPECT_LT(box["lat1"].asDouble(), 47.1);
    EXPECT_GT(box["lat2"].asDouble(), 47.1);
    EXPECT_NEAR(box["lon2"].asDouble() - box["lon1"].asDouble(), 1000 / (111320 * std::cos(47.1 * M_PI / 180)), 2e-3);
    EXPECT_EQ(byPath(list, b)["datasetName"].asString(), "Bee");

    // The navigator's map: open, routed on, and still open afterwards.
    const uint32_t id = succeed(openMap, pathArgs(a)).asUInt();
    list = succeed(getAvailable, Json::Value());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(byPath(list, a)["isOpened"].asBool());
    EXPECT_TRUE(byPath(list, a)["isRoutingEnabled"].asBool());
    EXPECT_EQ(byPath(list, a)["openedMapId"].asUInt(), id);
    EXPECT_FALSE(byPath(list, b)["isOpened"].asBool());
    EXPECT_EQ(openSlots(), std::vector<uint32_t>{id});
}

TEST_F(MapCommandsTest, InfoByPathOrIdAndHowTheMapIsNamed) {
    const std::string a = writeMap("a.ndb", R"({"dataset:name": "A"})");
    const std::string b = writeMap("b.ndb", R"({"dataset:name": "B"})");
    const uint32_t ida = succeed(openMap, pathArgs(a)).asUInt();

    // By path, not open: described, and nothing more is open afterwards.
    Json::Value info = succeed(mapInfo, pathArgs(b));
    EXPECT_FALSE(info["isOpened"].asBool());
    EXPECT_EQ(info["datasetName"].asString(), "B");
    EXPECT_EQ(openSlots(), std::vector<uint32_t>{ida});
    // By id: open before, and it stays open.
    info = succeed(mapInfo, idArgs(ida));
    EXPECT_TRUE(info["isOpened"].asBool());
    EXPECT_EQ(info["path"].asString(), a);
    EXPECT_EQ(openSlots(), std::vector<uint32_t>{ida});
    // By path of the open map.
    EXPECT_TRUE(succeed(mapInfo, pathArgs(a))["isOpened"].asBool());
    // "path" decides over "openedMapId".
    Json::Value both = pathArgs(b);
    both["openedMapId"] = Json::UInt(ida);
    EXPECT_EQ(succeed(mapInfo, both)["datasetName"].asString(), "B");
    // A real and a boolean name maps as numbers do.
    EXPECT_EQ(text(succeed(mapInfo, json(R"({"openedMapId": )" + std::to_string(ida) + ".0}"))),
              text(succeed(mapInfo, idArgs(ida))));
    bool okTrue = false, okOne = false;
    Json::Value byTrue = call(mapInfo, json(R"({"openedMapId": true})"), okTrue);
    Json::Value byOne = call(mapInfo, json(R"({"openedMapId": 1})"), okOne);
    EXPECT_EQ(okTrue, okOne);
    EXPECT_EQ(text(byTrue), text(byOne));
}

TEST_F(MapCommandsTest, AMapIsOneMapUnderEveryNameOfItsFile) {
    const std::string a = writeMap("a.ndb", R"({"dataset:name": "A"})");
    const std::string b = writeMap("b.ndb", R"({"dataset:name": "B"})");
    const std::string names[] = {
        platform::to_device_path(a),  // as the map-opening screen names it
        tmp.str() + "/MAPS/A.NDB",
        tmp.str() + "/maps/../maps/a.ndb",
    };
    // Listed before it is open: forward slashes, the system's own name.
    const Json::Value before = succeed(getAvailable, Json::Value());
    EXPECT_FALSE(byPath(before, a)["isOpened"].asBool()) << text(before);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const uint32_t ida = succeed(openMap, pathArgs(name)).asUInt();
        const uint32_t idb = succeed(openMap, pathArgs(b)).asUInt();
        const Json::Value list = succeed(getAvailable, Json::Value());
        ASSERT_EQ(list.size(), 2u) << text(list);
        for (const Json::Value& d : list) EXPECT_EQ(d["path"].asString().find('\\'), std::string::npos) << text(d);
        // Listed open, with the id the open command gave.
        EXPECT_TRUE(byPath(list, a)["isOpened"].asBool()) << text(list);
        EXPECT_EQ(byPath(list, a)["openedMapId"].asUInt(), ida) << text(list);
        EXPECT_TRUE(byPath(list, b)["isOpened"].asBool()) << text(list);
        EXPECT_EQ(byPath(list, b)["openedMapId"].asUInt(), idb) << text(list);
        // Any name of the file finds it.
        for (const std::string& other : names) {
            const Json::Value info = succeed(mapInfo, pathArgs(other));
            EXPECT_TRUE(info["isOpened"].asBool()) << other;
            EXPECT_EQ(info["openedMapId"].asUInt(), ida) << other;
            EXPECT_EQ(info["path"].asString(), a) << other;
            EXPECT_EQ(succeed(openMap, pathArgs(other)).asUInt(), ida) << other;
        }
        succeed(enableRouting, pathArgs(names[2]));
        EXPECT_TRUE(succeed(mapInfo, idArgs(ida))["isRoutingEnabled"].asBool());
        succeed(closeMap, pathArgs(platform::to_device_path(b)));
        EXPECT_EQ(openSlots(), std::vector<uint32_t>{ida});
        CMapDataset::instance().close();
        navcore::exchange_map_opened(0);
        EXPECT_TRUE(openSlots().empty());
    }
}

TEST_F(MapCommandsTest, OpenBesideCloseAndTheRoutingMap) {
    const std::string a = writeMap("a.ndb", "");
    const std::string b = writeMap("b.ndb", "");
    const std::string c = writeMap("c.ndb", "");
    const uint32_t ida = succeed(openMap, pathArgs(a)).asUInt();
    EXPECT_EQ(navcore::map_opened(), 1);
    EXPECT_EQ(int32_t(ida), current_db_index());
    const uint32_t idb = succeed(openMap, pathArgs(b)).asUInt();
    EXPECT_NE(idb, ida);
    EXPECT_EQ(succeed(openMap, pathArgs(b)).asUInt(), idb);  // the same path, the same id
    EXPECT_EQ(current_db_index(), int32_t(ida));

    // A missing file changes nothing.
    bool ok = true;
    call(openMap, pathArgs(tmp.str() + "/maps/none.ndb"), ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(openSlots(), (std::vector<uint32_t>{ida, idb}));

    // Routing on B, then B closed: routing goes back to the navigator's map.
    succeed(enableRouting, idArgs(idb));
    EXPECT_TRUE(succeed(mapInfo, idArgs(idb))["isRoutingEnabled"].asBool());
    EXPECT_FALSE(succeed(mapInfo, idArgs(ida))["isRoutingEnabled"].asBool());
    EXPECT_TRUE(succeed(closeMap, pathArgs(b)).isNull());
    EXPECT_EQ(openSlots(), std::vector<uint32_t>{ida});
    EXPECT_TRUE(succeed(mapInfo, idArgs(ida))["isRoutingEnabled"].asBool());
    Json::Value gone = call(mapInfo, idArgs(idb), ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(gone["message"].asString(), "specified map file must be opened");

    // Closing by id; the host's map stays.
    const uint32_t idc = succeed(openMap, pathArgs(c)).asUInt();
    EXPECT_TRUE(succeed(closeMap, idArgs(idc)).isNull());
    EXPECT_EQ(openSlots(), std::vector<uint32_t>{ida});
    EXPECT_EQ(navcore::map_opened(), 1);
}

TEST_F(MapCommandsTest, ABesideMapClosedWhileASearchRunsOverIt) {
    const std::string a = writeMap("a.ndb", "");
    const std::string b = writeMap("b.ndb", "");
    succeed(openMap, pathArgs(a));
    const uint32_t idb = succeed(openMap, pathArgs(b)).asUInt();
    std::atomic<bool> stop{false};
    std::atomic<int> searches{0};
    std::thread searcher([&] {
        const Json::Value args = json(R"({"point": {"lat": 47.1, "lon": 9.5}})");
        while (!stop.load()) {
            Json::Value result;
            CApiDispatcher::instance().call("zozodi.api.geocoding.findNearby", args, result);
            ++searches;
        }
    });
    while (searches.load() < 3) std::this_thread::yield();
    int closed = 0, inUse = 0;
    for (int attempt = 0; attempt < 200 && closed == 0; ++attempt) {
        bool ok = false;
        Json::Value result = call(closeMap, idArgs(idb), ok);
        if (ok) {
            ++closed;
        } else {
            EXPECT_EQ(text(result), R"({"code":"internalError","message":"map is in use"})");
            ++inUse;
        }
    }
    // Searches go on over the navigator's map.
    const int before = searches.load();
    while (searches.load() < before + 3) std::this_thread::yield();
    stop = true;
    searcher.join();
    if (!closed) {
        EXPECT_TRUE(succeed(closeMap, idArgs(idb)).isNull());
    }
    EXPECT_FALSE(navcore::install_map_dataset()->pager().is_opened(idb));
}

TEST_F(MapCommandsTest, ManyCallsInARowDoNotUseUpTheStoresSlots) {
    const std::string a = writeMap("a.ndb", "");
    const std::string b = writeMap("b.ndb", "");
    for (int i = 0; i < 300; ++i) ASSERT_EQ(succeed(getAvailable, Json::Value()).size(), 2u) << i;
    for (int i = 0; i < 300; ++i) ASSERT_FALSE(succeed(mapInfo, pathArgs(b))["isOpened"].asBool()) << i;
    EXPECT_TRUE(openSlots().empty());
    const uint32_t id = succeed(openMap, pathArgs(a)).asUInt();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(navcore::map_opened(), 1);
    // A changed file is read again.
    const Json::Value before = succeed(mapInfo, pathArgs(b));
    tmp.write("maps/b.ndb", buildScene(townScene(R"({"dataset:name": "Changed"})")).image.bytes());
    std::filesystem::last_write_time(tmp.path() / "maps/b.ndb",
                                     std::filesystem::last_write_time(tmp.path() / "maps/b.ndb") +
                                         std::chrono::seconds(5));
    EXPECT_EQ(succeed(mapInfo, pathArgs(b))["datasetName"].asString(), "Changed");
    EXPECT_NE(before["datasetName"].asString(), "Changed");
}

// Requests that fail leave the store as they found it: a thousand infos of
// missing files, and then as many maps as ever open. A FIFO named as a map
// is refused at once, not waited on with the store's locks held, and the
// other commands answer meanwhile.
TEST_F(MapCommandsTest, FailedRequestsNeitherUseUpSlotsNorWaitOnAFifo) {
    // The reason of a failure: the error's message, or the text of what
    // the command threw (the remote control answers it as an error).
    auto failure = [](const char* command, const Json::Value& args) -> std::string {
        try {
            bool ok = true;
            const Json::Value result = call(command, args, ok);
            return ok ? std::string() : result["message"].asString();
        } catch (const std::exception& e) {
            return e.what();
        }
    };
    const std::string a = writeMap("a.ndb", "");
    for (int i = 0; i < 1000; ++i)
        ASSERT_NE(failure(mapInfo, pathArgs(tmp.str() + "/maps/missing" + std::to_string(i % 7) + ".ndb")), "") << i;
    EXPECT_TRUE(openSlots().empty());
    EXPECT_NE(succeed(openMap, pathArgs(a)).asUInt(), 0u);

    const std::filesystem::path fifo = tmp.path() / "maps/fifo.ndb";
    ASSERT_TRUE(navtest::make_fifo(fifo));
    for (const char* command : {mapInfo, openMap}) {
        SCOPED_TRACE(command);
        std::string why;
        EXPECT_TRUE(navtest::returns_without_waiting_on(fifo, [&] { why = failure(command, pathArgs(fifo.string())); }));
        EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
        // The FIFO is no map to list.
        EXPECT_EQ(succeed(getAvailable, Json::Value()).size(), 1u);
    }
}

// A process of its own: the store's slots of earlier tests stay used.
class MapOpenCloseMemoryTest : public MapCommandsTest {};

// A remote client opens a map beside the navigator's and closes it again,
// over and over: what a cycle takes is given back when the map closes.
TEST_F(MapOpenCloseMemoryTest, OpeningAndClosingBesideTheNavigatorsMapKeepsNothing) {
    const std::string a = writeMap("a.ndb", "");
    const std::string b = writeMap("b.ndb", R"({"dataset:name": "Beside", "dataset:supplier": "Test"})");
    ASSERT_NE(succeed(openMap, pathArgs(a)).asUInt(), 0u);
    auto cycle = [&] {
        ASSERT_NE(succeed(openMap, pathArgs(b)).asUInt(), 0u);
        succeed(closeMap, pathArgs(b));
    };
    // The first cycles fill what is made once and kept for the run; a cycle
    // then keeps only the record of the store's slot it used (slots are not
    // used twice).
    for (int i = 0; i < 5; ++i) cycle();
    const size_t before = navtest::heap_in_use();
    constexpr int cycles = 100;
    for (int i = 0; i < cycles; ++i) cycle();
    const size_t after = navtest::heap_in_use();
    EXPECT_LE(after, before + cycles * 512) << "kept per cycle: " << (double(after) - double(before)) / cycles;
    EXPECT_EQ(openSlots().size(), 1u);
}

}  // namespace
}  // namespace hosttest
