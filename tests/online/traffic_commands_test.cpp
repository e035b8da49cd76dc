// The traffic commands, the traffic settings record, the map-change
// listener, and two appliers of jam files at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "navcore/store2/jam_table.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/fifo.h"
#include "support/jam_file_writer.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/online/CJamMapChanging.h"
#include "zozodi/online/CMainConnectionManager.h"
#include "zozodi/online/CMainJamTransfer.h"
#include "zozodi/online/CTrafficCommands.h"
#include "zozodi/online/HttpLibrary.h"
#include "zozodi/online/JamSettings.h"
#include "zozodi/online/OnlineServices.h"

namespace {

using namespace zozodi;
using namespace std::chrono_literals;
using navtest::JamFileWriter;

std::string jamFile(uint64_t first, int count, uint8_t full) {
    JamFileWriter w;
    w.full = full;
    w.time = 1234;
    for (int i = 0; i < count; ++i) w.keyV6(first + uint64_t(i), true, 10, 1);
    return navtest::gzipBytes(w.bytes());
}

struct Codes : IJamTransferListener {
    void onStatus(int code) override {
        std::lock_guard lock(mutex);
        codes.push_back(code);
    }
    std::mutex mutex;
    std::vector<int> codes;
};

class TrafficCommands : public testing::Test {
protected:
    static void SetUpTestSuite() { initHttpLibrary(); }
    void SetUp() override {
        platform::set_app_directory(app.str());
        app.write("regions.list", R"({"1": "Moscow"})");
        CMainJamTransfer::Config c;
        for (size_t i = 0; i < 6; ++i) c.servers.push_back(CString::fromBytes(server.url("", 0)));
        CMainJamTransfer::Hooks h;
        h.folder = app.str();
        h.connection = [this]() -> CMainConnectionManager& { return manager; };
        h.holder = [this] { return holder; };
        h.waitAppReady = [](const std::function<bool()>& stopped) { return !stopped(); };
        // The worker reads this fixture through the hooks: stop waits until
        // it has ended, however slowly a loaded machine lets it get there.
        h.stopWaitMs = 60000;
        service = CMainJamTransfer::create(c, h);
        setTrafficServiceForTests(service.get());
    }
    void TearDown() override {
        service->stop();
        setTrafficServiceForTests(nullptr);
    }
    Json::Value call(const char* name, const Json::Value& args, bool& ok) {
        Json::Value result;
        ok = CApiDispatcher().call(CString(name), args, result);
        return result;
    }

    navtest::TempDir app;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    navtest::LoopbackHttpServer server;
    CMainConnectionManager manager{CMainConnectionManager::kSystem};
    navcore::Shared_ptr<navcore::Jam_table_ref> holder{new navcore::Jam_table_ref};
    std::shared_ptr<CMainJamTransfer> service;
};

TEST_F(TrafficCommands, UpdateAndGetUrl) {
    bool ok = false;
    Json::Value args;
    args["includePreferred"] = false;
    args["region"] = "77";
    Json::Value url = call("zozodi.api.traffic.getUrl", args, ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(url.isString());
    const std::string u = url.asString();
    EXPECT_EQ(u.rfind("http://", 0), 0u);
    EXPECT_NE(u.find("/jams.php?version=6"), std::string::npos);
    EXPECT_NE(u.find("&free_jams=0"), std::string::npos);
    EXPECT_EQ(u.find("region"), std::string::npos) << "region in the arguments changes nothing";
    EXPECT_EQ(u.find("last_update"), std::string::npos);
    args["includePreferred"] = "no";
    EXPECT_NE(call("zozodi.api.traffic.getUrl", args, ok).asString().find("&free_jams=1"), std::string::npos);

    server.script("/jams.php", navtest::ScriptedReply::text(jamFile(5, 1, 1), "application/octet-stream"));
    args["includePreferred"] = false;
    call("zozodi.api.traffic.update", args, ok);
    EXPECT_TRUE(ok);
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    EXPECT_NE(server.requests()[0].target.find("&free_jams=0"), std::string::npos);
    EXPECT_EQ(server.requests()[0].target.find("last_update"), std::string::npos);
    for (int i = 0; i < 500 && !service->isRunning(); ++i) std::this_thread::sleep_for(2ms);
    EXPECT_TRUE(service->isRunning());
    // A running service is woken: a new request at once.
    call("zozodi.api.traffic.update", Json::Value(), ok);
    EXPECT_TRUE(server.waitForRequests(2, 10s));
}

TEST_F(TrafficCommands, UpdateFromFileStaysInTheTrafficFolder) {
    app.write("traffic/ok.gz", jamFile(40, 3, 1));
    app.write("traffic/bad.gz", "not a jam file");
    app.write("secret.gz", jamFile(90, 1, 1));
    std::filesystem::create_symlink(app.path() / "secret.gz", app.path() / "traffic" / "link.gz");
    {
        std::string big(CAPITrafficUpdateFromFile::kMaxFileBytes + 1, 'x');
        app.write("traffic/big.gz", big);
    }
    struct Case {
        const char* what;
        Json::Value args;
        bool ok;
        const char* code;
        const char* message;  // null: no "message"
    };
    Json::Value path(Json::objectValue);
    auto withPath = [](const std::string& p) {
        Json::Value a;
        a["path"] = p;
        return a;
    };
    const std::string outside = "../secret.gz";
    const Case cases[] = {
        {"{}", Json::Value(Json::objectValue), false, "invalidArguments", "path-parameter is empty"},
        {"missing", withPath("none.gz"), false, "ioError", "could not open the file specified"},
        {"invalid", withPath("bad.gz"), false, "internalError", nullptr},
        {"..", withPath(outside), false, "invalidArguments", "path must name a file in the traffic folder"},
        {".. to nothing", withPath("..\\x"), false, "invalidArguments", "path must name a file in the traffic folder"},
        {"absolute", withPath((app.path() / "secret.gz").string()), false, "invalidArguments",
         "path must name a file in the traffic folder"},
        {"link outside", withPath("link.gz"), false, "invalidArguments", "path must name a file in the traffic folder"},
        {"too large", withPath("big.gz"), false, "invalidArguments", "file too large"},
        {"valid", withPath("ok.gz"), true, nullptr, nullptr},
    };
    Codes codes;
    service->add(&codes);
    for (const Case& c : cases) {
        bool ok = !c.ok;
        const Json::Value reply = call("zozodi.api.traffic.updateFromFile", c.args, ok);
        EXPECT_EQ(ok, c.ok) << c.what;
        if (c.code) {
            EXPECT_EQ(reply["code"].asString(), c.code) << c.what;
            EXPECT_EQ(reply.isMember("message"), c.message != nullptr) << c.what;
            if (c.message) {
                EXPECT_EQ(reply["message"].asString(), c.message) << c.what;
            }
        }
    }
    service->remove(&codes);
    EXPECT_NE(holder->get()->find(41), nullptr);
    EXPECT_EQ(holder->get()->find(90), nullptr);
    EXPECT_EQ(service->getState(), CMainJamTransfer::kDataReceived);
    EXPECT_EQ(service->getStatus(), 0);
    EXPECT_EQ(codes.codes, (std::vector<int>{1, 0}));
}

// A FIFO named as a jam file is refused at once, by the command and by
// the service itself (the file may be swapped for one after the command
// looked): nothing waits for a writer.
TEST_F(TrafficCommands, AJamFileThatIsAFifoIsRefusedAtOnce) {
    std::filesystem::create_directories(app.path() / "traffic");
    const std::filesystem::path fifo = app.path() / "traffic" / "fifo.gz";
    ASSERT_TRUE(navtest::make_fifo(fifo));
    bool ok = true;
    Json::Value reply;
    Json::Value args;
    args["path"] = "fifo.gz";
    EXPECT_TRUE(navtest::returns_without_waiting_on(fifo, [&] { reply = call("zozodi.api.traffic.updateFromFile", args, ok); }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(reply["message"].asString(), "could not open the file specified");
    bool applied = true;
    EXPECT_TRUE(navtest::returns_without_waiting_on(fifo, [&] { applied = service->updateFromFile(fifo.string()); }));
    EXPECT_FALSE(applied);
}

TEST_F(TrafficCommands, CommandAndWorkerApplyingAtOnceKeepBothFiles) {
    for (int round = 0; round < 10; ++round) {
        holder->set(navcore::Shared_ptr<navcore::Jam_table>(new navcore::Jam_table));
        app.write("traffic/a.gz", jamFile(1000, 300, 0));
        server.script("/jams.php", navtest::ScriptedReply::text(jamFile(5000, 300, 0), "application/octet-stream"));
        std::thread worker([&] { EXPECT_EQ(service->attempt(), 0); });
        bool ok = false;
        Json::Value args;
        args["path"] = "a.gz";
        call("zozodi.api.traffic.updateFromFile", args, ok);
        worker.join();
        EXPECT_TRUE(ok);
        const auto table = holder->get();
        EXPECT_EQ(table->size(), 600u);
        EXPECT_NE(table->find(1100), nullptr);
        EXPECT_NE(table->find(5100), nullptr);
    }
}

TEST(JamSettingsRecord, DefaultsAndReload) {
    navtest::TempDir dir;
    navtest::AppDirectoryGuard appDir(dir.str());
    {
        CProfile profile;
        profile.Init("settings.db");
        JamSettings s(profile);
        EXPECT_EQ(s.region(), 1);
        EXPECT_FALSE(s.isServiceOn());
        EXPECT_FALSE(s.freeJams());
        EXPECT_EQ(s.updateTimeout(), 0);
        s.setRegion(33);
        s.setServiceOn(true);
        s.setFreeJams(true);
        s.setUpdateTimeout(120000);
        ASSERT_TRUE(profile.saveAll());
    }
    {
        CProfile profile;
        profile.Init("settings.db");
        JamSettings s(profile);
        EXPECT_EQ(s.region(), 33);
        EXPECT_TRUE(s.isServiceOn());
        EXPECT_TRUE(s.freeJams());
        EXPECT_EQ(s.updateTimeout(), 120000);
    }
}

// The program's start-up configuration: the record's free jams and region
// reach the request, its update period the wait after a success.
TEST_F(TrafficCommands, StartUpConfigurationFromTheRecord) {
    CProfile profile;
    profile.Init("settings.db");
    JamSettings settings(profile);
    server.script("/jams.php", navtest::ScriptedReply::text(jamFile(5, 1, 1), "application/octet-stream"));
    const struct Case {
        int region;
        bool freeJams;
        int updateTimeout;
        const char* query;
        uint32_t wait;
    } cases[] = {
        {1, false, 0, "&region=1&map_id=&free_jams=0", 60000},
        {33, true, 120000, "&region=33&map_id=&free_jams=1", 120000},
        {7, false, -5, "&region=7&map_id=&free_jams=0", 60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        settings.setRegion(c.region);
        settings.setFreeJams(c.freeJams);
        settings.setUpdateTimeout(c.updateTimeout);
        CMainJamTransfer::Config config;
        config.servers = {CString::fromBytes(server.url(""))};
        CMainJamTransfer::Hooks hooks;
        hooks.folder = app.str();
        hooks.localNow = [] { return int64_t(1234); };  // the file's time: fresh data
        hooks.connection = [this]() -> CMainConnectionManager& { return manager; };
        hooks.holder = [this] { return holder; };
        hooks.waitAppReady = [](const std::function<bool()>& stopped) { return !stopped(); };
        std::mutex mutex;
        std::vector<uint32_t> waits;
        hooks.onWait = [&](uint32_t ms) {
            std::lock_guard lock(mutex);
            waits.push_back(ms);
        };
        std::shared_ptr<CMainJamTransfer> configured = CMainJamTransfer::create(config, hooks);
        configureTrafficService(settings, *configured);
        const std::string url = configured->getRequestUrl().str();
        EXPECT_NE(url.find(c.query), std::string::npos) << url;
        configured->start();
        auto waited = [&] {
            std::lock_guard lock(mutex);
            return !waits.empty();
        };
        for (int i = 0; i < 5000 && !waited(); ++i) std::this_thread::sleep_for(2ms);
        configured->stop();
        std::lock_guard lock(mutex);
        ASSERT_FALSE(waits.empty());
        EXPECT_EQ(waits.front(), c.wait);
    }
}

TEST_F(TrafficCommands, MapChangesPassTheMapIdStartAndStop) {
    CProfile profile;
    profile.Init("settings.db");
    JamSettings settings(profile);
    CMapDataset::Hooks hooks;
    hooks.profile = &profile;
    hooks.startGpsThread = false;
    CMapDataset host(hooks);
    {
        CJamMapChanging changing(host, *service, settings);
        changing.onMapDatasetEvent(IMapDatasetListener::MapOpened);
        EXPECT_FALSE(service->hasWorker()) << "service off: only the map id";
        EXPECT_NE(service->getRequestUrl().str().find("&map_id="), std::string::npos);

        settings.setServiceOn(true);
        server.script("/jams.php", navtest::ScriptedReply::text(jamFile(5, 2, 1), "application/octet-stream"));
        changing.onMapDatasetEvent(IMapDatasetListener::MapOpened);
        ASSERT_TRUE(server.waitForRequests(1, 10s));
        for (int i = 0; i < 500 && !holder->get()->find(5); ++i) std::this_thread::sleep_for(2ms);
        EXPECT_NE(holder->get()->find(5), nullptr);
        changing.onMapDatasetEvent(IMapDatasetListener::MapWillBeDestroyed);
        EXPECT_FALSE(service->hasWorker());
        EXPECT_EQ(holder->get()->size(), 0u) << "a close stops the service and clears the table";
    }
    host.shutdown();
}

}  // namespace
