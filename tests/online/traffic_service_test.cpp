// The traffic-jam download service against a loopback traffic service on
// six ports (one per server entry) and a region-list port: the region list,
// the request, the replies, retries and back-off on a scaled clock, stop and
// start, and the listeners.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "navcore/store2/jam_table.h"
#include "support/app_directory_guard.h"
#include "support/jam_file_writer.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"
#include "support/slowness.h"
#include "zozodi/online/CMainConnectionManager.h"
#include "zozodi/online/CMainJamTransfer.h"
#include "zozodi/online/HttpLibrary.h"
#include "platform/paths.h"
#include "zozodi/framework/CStrResMgr.h"

namespace {

using namespace zozodi;
using namespace std::chrono_literals;
using navtest::JamFileWriter;
using navtest::ScriptedReply;

constexpr int64_t kNow = 1700000000;  // the local clock of the tests
const char* kRegions = R"({"1 Moscow": "Moscow", "2": "Saint Petersburg", "33x": "Tver", "4": 4})";

struct Recorder : IJamTransferListener {
    explicit Recorder(CMainJamTransfer* s = nullptr) : service(s) {}
    void onStatus(int code) override {
        std::lock_guard lock(mutex);
        codes.push_back(code);
        if (service) states.push_back(service->getState());
    }
    void onProgress(double total, double now, double, double) override {
        std::lock_guard lock(mutex);
        progress.push_back({total, now});
    }
    std::vector<int> takeCodes() {
        std::lock_guard lock(mutex);
        return codes;
    }
    bool has(int code) {
        std::lock_guard lock(mutex);
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
    CMainJamTransfer* service;
    std::mutex mutex;
    std::vector<int> codes, states;
    std::vector<std::pair<double, double>> progress;
};

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
    for (auto end = std::chrono::steady_clock::now() + navtest::patient(limit); std::chrono::steady_clock::now() < end;) {
        if (condition()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return condition();
}

std::string gzJam(uint32_t time, uint64_t key = 5) {
    JamFileWriter w;
    w.time = time;
    w.keyV6(key, true, 12, 1);
    return navtest::gzipBytes(w.bytes());
}

ScriptedReply jamReply(const std::string& body) { return ScriptedReply::text(body, "application/octet-stream"); }

ScriptedReply message(const std::string& json, const std::string& type = CMainJamTransfer::kMessageContentType) {
    return ScriptedReply::text(json, type);
}

class TrafficService : public testing::Test {
protected:
    static void SetUpTestSuite() { initHttpLibrary(); }
    void SetUp() override {
        limits.ports = 7;
        limits.maxRequests = 400;
        server = std::make_unique<navtest::LoopbackHttpServer>(limits);
        writeRegions(kRegions);
    }
    void TearDown() override {
        if (service) service->stop();
        service.reset();
    }
    void writeRegions(const std::string& text) { dir.write("regions.list", text); }
    CMainJamTransfer::Config config() {
        CMainJamTransfer::Config c;
        for (size_t i = 0; i < 6; ++i) c.servers.push_back(CString::fromBytes(server->url("", i)));
        c.regionsServer = CString::fromBytes(server->url("", 6));
        return c;
    }
    CMainJamTransfer& make(CMainJamTransfer::Config c) {
        CMainJamTransfer::Hooks h;
        h.folder = dir.str();
        h.localNow = [this] { return now.load(); };
        h.backoffUnitMs = 1;
        h.stopWaitMs = 3000;
        h.connection = [this]() -> CMainConnectionManager& { return manager; };
        h.holder = [this] { return holder; };
        h.waitAppReady = [this](const std::function<bool()>& stopped) {
            while (!appReady && !stopped()) std::this_thread::sleep_for(1ms);
            return !stopped();
        };
        h.onWait = [this](uint32_t ms) {
            std::lock_guard lock(waitMutex);
            waits.push_back(ms);
        };
        service = CMainJamTransfer::create(std::move(c), std::move(h));
        return *service;
    }
    CMainJamTransfer& make() { return make(config()); }
    std::vector<uint32_t> takeWaits() {
        std::lock_guard lock(waitMutex);
        return waits;
    }
    std::vector<uint16_t> requestPorts() {
        std::vector<uint16_t> ports;
        for (const auto& r : server->requests()) ports.push_back(r.port);
        return ports;
    }

    navtest::TempDir dir;
    navtest::LoopbackLimits limits;
    std::unique_ptr<navtest::LoopbackHttpServer> server;
    CMainConnectionManager manager{CMainConnectionManager::kSystem};
    navcore::Shared_ptr<navcore::Jam_table_ref> holder{new navcore::Jam_table_ref};
    std::atomic<int64_t> now{kNow};
    std::atomic<bool> appReady{true};
    std::shared_ptr<CMainJamTransfer> service;
    std::mutex waitMutex;
    std::vector<uint32_t> waits;
};

TEST_F(TrafficService, RegionListIsFetchedOnceParsedFirstAndKeptOnlyWhenItParses) {
    std::filesystem::remove(dir.path() / "regions.list");
    server->script("/jam/list-of-regions", std::vector<ScriptedReply>{ScriptedReply::text("<html>error</html>"),
                                                                       ScriptedReply::text(kRegions)});
    CMainJamTransfer& s = make();
    // No list yet: status 10 until the first attempt, which screens do not
    // show as a failure while no download of the list was tried.
    EXPECT_EQ(s.getStatus(), 10) << "no list yet";
    EXPECT_TRUE(s.isAwaitingRegionList());
    EXPECT_EQ(s.getRegionCount(), 0);
    Recorder recorder(&s);
    s.add(&recorder);

    // A page that is no list: status 10, nothing written.
    s.start();
    ASSERT_TRUE(waitUntil([&] { return !s.hasWorker(); }));
    EXPECT_EQ(s.getStatus(), 10);
    EXPECT_FALSE(s.isAwaitingRegionList()) << "a failed download is a failure to show";
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "regions.list"));
    EXPECT_FALSE(recorder.has(2));

    // The next start downloads again; the list is written, notify 2, no jam request.
    s.start();
    ASSERT_TRUE(waitUntil([&] { return !s.hasWorker(); }));
    EXPECT_EQ(s.getStatus(), 0);
    EXPECT_TRUE(recorder.has(2));
    EXPECT_EQ(navtest::read_text(dir.path() / "regions.list"), kRegions);
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.port, server->port(6));
        EXPECT_EQ(r.target, "/jam/list-of-regions?compressed=0");
        EXPECT_EQ(r.header("User-Agent"), "WF5");
        EXPECT_EQ(r.header("Authorization"), "Basic bW9zczpwbGlua2RydW0=");
    }
    // Ids from the leading digits; members that are not strings left out.
    const auto regions = s.getRegions();
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(regions[0].id, 1);
    EXPECT_EQ(regions[0].name.str(), "Moscow");
    EXPECT_EQ(regions[1].id, 2);
    EXPECT_EQ(regions[2].id, 33);
    EXPECT_EQ(s.getState(), 0);
    s.remove(&recorder);
}

TEST_F(TrafficService, BadRegionListsAreRefused) {
    {
        writeRegions("{\"1\": ");
        CMainJamTransfer& s = make();
        EXPECT_EQ(s.getStatus(), 10);
        EXPECT_FALSE(s.isAwaitingRegionList()) << "a stored list that does not parse is a failure";
        EXPECT_EQ(s.getRegionCount(), 0);
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "regions.list.bad"));
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "regions.list"));
    }
    std::string deep;
    for (int i = 0; i < 100; ++i) deep += "[";
    struct Case {
        const char* what;
        ScriptedReply reply;
        int status;
    };
    ScriptedReply big;
    big.generatedBodyLength = CMainJamTransfer::kRegionListCap + 1;
    const Case cases[] = {
        {"too deep", ScriptedReply::text(deep), 10},
        {"over 1 MiB", big, 6},
        {"404", ScriptedReply::status("HTTP/1.1 404 Not Found"), 10},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.path() / "regions.list");
        server->script("/jam/list-of-regions", c.reply);
        CMainJamTransfer& s = make();
        s.start();
        ASSERT_TRUE(waitUntil([&] { return !s.hasWorker(); })) << c.what;
        EXPECT_EQ(s.getStatus(), c.status) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "regions.list")) << c.what;
    }
}

TEST_F(TrafficService, RequestCarriesItsParametersHeadersAndCredentials) {
    server->script("/jams.php", jamReply(gzJam(uint32_t(kNow - 10))));
    auto c = config();
    c.credentials = CString("me:secret");
    CMainJamTransfer& s = make(c);
    s.setRegion(7);
    s.setMapId(CString("a&b #c?d"));
    s.setFreeJams(true);
    EXPECT_EQ(s.getRequestUrl().str(), "127.0.0.1:" + std::to_string(server->port(0)) +
                                           "/jams.php?version=6&region=7&map_id=a%26b%20%23c%3Fd&free_jams=1");
    ASSERT_EQ(s.attempt(), 0);
    ASSERT_EQ(s.attempt(), 0);
    s.setRegion(7);
    EXPECT_EQ(s.getRequestUrl().str().find("last_update"), std::string::npos);
    ASSERT_EQ(s.attempt(), 0);
    s.setFreeJams(false);
    ASSERT_EQ(s.attempt(), 0);

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 4u);
    const std::string base = "/jams.php?version=6&region=7&map_id=a%26b%20%23c%3Fd&free_jams=";
    EXPECT_EQ(requests[0].target, base + "1");
    EXPECT_EQ(requests[1].target, base + "1&last_update=" + std::to_string(kNow - 10));
    EXPECT_EQ(requests[2].target, base + "1");
    EXPECT_EQ(requests[3].target, base + "0");
    for (const auto& r : requests) {
        EXPECT_EQ(r.header("User-Agent"), "WF5");
        EXPECT_EQ(r.header("Accept"), "*");
        EXPECT_EQ(r.header("Host"), "127.0.0.1:" + std::to_string(server->port(0)));
        EXPECT_EQ(r.headerCount("Host"), 1u);
        EXPECT_EQ(r.header("Authorization"), "Basic bWU6c2VjcmV0");
    }
    EXPECT_EQ(s.getLastUpdate(), kNow - 10);
    ASSERT_NE(holder->get()->find(5), nullptr);
}

TEST_F(TrafficService, RepliesGiveTheirStatus) {
    JamFileWriter w;
    w.time = uint32_t(kNow);
    w.keyV6(9, true, 30, 0);
    const std::string file = w.bytes();
    ScriptedReply over;
    over.headerLines = {"Content-Type: application/octet-stream"};
    over.generatedBodyLength = CMainJamTransfer::kJamReplyCap + 1;
    ScriptedReply cut = jamReply(navtest::gzipBytes(file));
    cut.automaticHeaders = false;
    cut.headerLines = {"Content-Type: application/octet-stream", "Content-Length: 500", "Connection: close"};
    std::string deep(200, '[');
    struct Case {
        const char* what;
        ScriptedReply reply;
        int status;
        bool published;
    };
    const Case cases[] = {
        {"no_updates", message(R"({"content-type": "message", "message": "no_updates"})"), 1, false},
        {"region_not_exists", message(R"({"content-type": "message", "message": "region_not_exists"})"), 11, false},
        {"map_not_exists", message(R"({"content-type": "message", "message": "map_not_exists"})"), 12, false},
        {"system_error", message(R"({"content-type": "message", "message": "system_error"})"), 13, false},
        {"another word", message(R"({"content-type": "message", "message": "later"})"), 9, false},
        {"content-type not message", message(R"({"content-type": "text", "message": "no_updates"})"), 9, false},
        {"message not json", message("no_updates"), 9, false},
        {"message too deep", message(deep), 9, false},
        {"200 empty", jamReply(""), 6, false},
        {"gzip jam file", jamReply(navtest::gzipBytes(file)), 0, true},
        {"lzma jam file", jamReply(navtest::lzmaAloneBytes(file, true)), 0, true},
        {"undecodable", jamReply(file), 9, false},
        {"304", ScriptedReply::status("HTTP/1.1 304 Not Modified"), 1, false},
        {"404", ScriptedReply::status("HTTP/1.1 404 Not Found"), 6, false},
        {"403", ScriptedReply::status("HTTP/1.1 403 Forbidden"), 7, false},
        {"503", ScriptedReply::status("HTTP/1.1 503 Service Unavailable"), 8, false},
        {"redirect to 200", ScriptedReply::redirect(server->url("/final", 1)), 0, true},
        {"body over the cap", over, 6, false},
        {"truncated body", cut, 6, false},
    };
    server->script("/final", jamReply(navtest::gzipBytes(file)));
    for (const Case& c : cases) {
        server->script("/jams.php", c.reply);
        holder->clear();
        CMainJamTransfer& s = make();
        EXPECT_EQ(s.attempt(), c.status) << c.what;
        EXPECT_EQ(holder->get()->find(9) != nullptr, c.published) << c.what;
    }
    // Kind None in the connection manager: no connection, no request.
    const size_t before = server->requestCount();
    CMainConnectionManager none(CMainConnectionManager::kNone);
    CMainJamTransfer::Hooks h;
    h.folder = dir.str();
    h.connection = [&]() -> CMainConnectionManager& { return none; };
    h.holder = [this] { return holder; };
    auto s = CMainJamTransfer::create(config(), h);
    EXPECT_EQ(s->attempt(), 5);
    EXPECT_EQ(server->requestCount(), before);
}

TEST_F(TrafficService, ErrorsCycleTheEntriesTwiceThenBackOff) {
    server->script("/jams.php", ScriptedReply::status("HTTP/1.1 404 Not Found"));
    CMainJamTransfer& s = make();
    s.start();
    ASSERT_TRUE(waitUntil([&] { return takeWaits().size() >= 10; }));
    s.stop();
    const auto ports = requestPorts();
    ASSERT_GE(ports.size(), 12u * 9);
    for (size_t i = 0; i < 12u * 9; ++i) EXPECT_EQ(ports[i], server->port(i % 6)) << i;
    // T × 10000 ms on a unit of 1 ms: 30 s, 60 s, ... 1800 s.
    const auto w = takeWaits();
    EXPECT_EQ(std::vector<uint32_t>(w.begin(), w.begin() + 10),
              (std::vector<uint32_t>{3, 6, 6, 6, 12, 12, 30, 60, 180, 180}));
}

TEST_F(TrafficService, WithOneEntryAnErrorIsRetriedOnceAtOnce) {
    server->script("/jams.php", ScriptedReply::status("HTTP/1.1 503 Service Unavailable"));
    CMainJamTransfer& s = make();
    s.setProtocolVersion(5);
    EXPECT_EQ(s.getHostCount(), 1);
    s.start();
    ASSERT_TRUE(waitUntil([&] { return takeWaits().size() >= 2; }));
    s.stop();
    const auto ports = requestPorts();
    ASSERT_GE(ports.size(), 4u);
    for (uint16_t p : ports) EXPECT_EQ(p, server->port(0));
    EXPECT_EQ(takeWaits()[0], 3u);
}

TEST_F(TrafficService, StaleDataAsksTheNextEntryAtOnceAndSuccessWaitsTheBasePeriod) {
    // Entry 0: 1801 s old; entry 1: 304 with that old data; entry 2: fresh.
    server->setHandler([this](const navtest::RecordedRequest& r) {
        if (r.port == server->port(0)) return jamReply(gzJam(uint32_t(kNow - 1801)));
        if (r.port == server->port(1)) return ScriptedReply::status("HTTP/1.1 304 Not Modified");
        return jamReply(gzJam(uint32_t(kNow - 5), 77));
    });
    CMainJamTransfer& s = make();
    s.setUpdatePeriod(600000);
    Recorder recorder(&s);
    s.add(&recorder);
    s.start();
    ASSERT_TRUE(waitUntil([&] { return !takeWaits().empty(); }));
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].port, server->port(0));
    EXPECT_EQ(requests[1].port, server->port(1));
    EXPECT_NE(requests[1].target.find("&last_update=" + std::to_string(kNow - 1801)), std::string::npos);
    EXPECT_EQ(requests[2].port, server->port(2));
    EXPECT_EQ(takeWaits()[0], 600000u);
    EXPECT_EQ(s.getRetries(), 0u);
    EXPECT_NE(holder->get()->find(77), nullptr);
    // Each received answer set state 3 with notify 0.
    {
        std::lock_guard lock(recorder.mutex);
        EXPECT_EQ(std::count(recorder.codes.begin(), recorder.codes.end(), 0), 3);
    }
    s.remove(&recorder);
}

TEST_F(TrafficService, StaleUnderTimeZonesEastAndWest) {
    for (const char* zone : {"Asia/Tokyo", "America/New_York"}) {
        setenv("TZ", zone, 1);
        tzset();
        CMainJamTransfer::Hooks h;
        h.folder = dir.str();
        h.connection = [this]() -> CMainConnectionManager& { return manager; };
        h.holder = [this] { return holder; };
        auto s = CMainJamTransfer::create(config(), h);  // the real local clock
        std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        const int64_t localNow = int64_t(t) + local.tm_gmtoff;
        for (int64_t age : {int64_t(1700), int64_t(1900)}) {
            server->script("/jams.php", jamReply(gzJam(uint32_t(localNow - age))));
            EXPECT_EQ(s->attempt(), 0) << zone;
            EXPECT_EQ(s->isDataStale(), age > 1800) << zone << " " << age;
        }
    }
    unsetenv("TZ");
    tzset();
}

TEST_F(TrafficService, EmptyEntryFailsWithoutARequest) {
    auto c = config();
    c.servers[0] = CString();
    CMainJamTransfer& s = make(c);
    EXPECT_EQ(s.attempt(), 5);
    EXPECT_EQ(server->requestCount(), 0u);
}

TEST_F(TrafficService, StopEndsASlowDownloadAndClearsTheTable) {
    holder->set([] {
        navcore::Shared_ptr<navcore::Jam_table> t(new navcore::Jam_table);
        t->entry(1);
        return t;
    }());
    ScriptedReply slow = jamReply(std::string(100000, 'x'));
    slow.pieceSize = 100;
    slow.delayBetweenPieces = 50ms;
    server->script("/jams.php", slow);
    CMainJamTransfer& s = make();
    Recorder recorder(&s);
    s.add(&recorder);
    s.start();
    ASSERT_TRUE(server->waitForBodyBytes(200, 10s));
    s.stop();
    EXPECT_FALSE(s.hasWorker());
    EXPECT_EQ(s.getStatus(), 2);
    EXPECT_EQ(s.getState(), 0);
    EXPECT_EQ(holder->get()->size(), 0u);
    {
        std::lock_guard lock(recorder.mutex);
        ASSERT_FALSE(recorder.codes.empty());
        EXPECT_EQ(recorder.codes.back(), 1);
        EXPECT_EQ(recorder.states.back(), 0);
    }
    s.remove(&recorder);
}

TEST_F(TrafficService, StopWhileWaitingAndDuringARegionListAndBeforeReady) {
    {
        server->script("/jams.php", jamReply(gzJam(uint32_t(kNow))));
        CMainJamTransfer& s = make();
        s.setUpdatePeriod(600000);
        s.start();
        ASSERT_TRUE(waitUntil([&] { return !takeWaits().empty(); }));
        const size_t requests = server->requestCount();
        s.stop();
        EXPECT_FALSE(s.hasWorker());
        EXPECT_EQ(server->requestCount(), requests) << "no new attempt";
        EXPECT_EQ(s.getStatus(), 0);
    }
    {
        std::filesystem::remove(dir.path() / "regions.list");
        ScriptedReply held;
        held.noReply = true;
        server->script("/jam/list-of-regions", held);
        CMainJamTransfer& s = make();
        s.start();
        ASSERT_TRUE(waitUntil([&] { return server->requestCount() > 1; }));
        s.stop();
        EXPECT_FALSE(s.hasWorker()) << "a held region list ends with stop";
    }
    {
        appReady = false;
        CMainJamTransfer& s = make();
        s.start();
        s.stop();
        EXPECT_FALSE(s.hasWorker());
        appReady = true;
    }
}

TEST_F(TrafficService, StartRightAfterStopNeverMakesASecondWorker) {
    ScriptedReply held;
    held.noReply = true;
    server->script("/jams.php", held);
    CMainJamTransfer& s = make();
    auto shortStop = CMainJamTransfer::create(config(), {});
    (void)shortStop;
    s.start();
    ASSERT_TRUE(server->waitForRequests(1, 10s));
    s.stop();
    s.start();
    s.start();
    ASSERT_TRUE(server->waitForRequests(2, 10s));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(server->connectionCount() - server->requestCount(), 0u);
    EXPECT_LE(server->requestCount(), 2u) << "one worker asks one request at a time";
    s.stop();
    EXPECT_FALSE(s.hasWorker());
}

TEST_F(TrafficService, ListenersNewestFirstRemovedNeverCalledAgain) {
    struct Ordered : IJamTransferListener {
        Ordered(std::vector<int>& log, int id) : log(log), id(id) {}
        void onStatus(int) override { log.push_back(id); }
        std::vector<int>& log;
        int id;
    };
    struct SelfRemoving : IJamTransferListener {
        void onStatus(int) override {
            ++calls;
            service->remove(this);
        }
        CMainJamTransfer* service = nullptr;
        int calls = 0;
    };
    server->script("/jams.php", jamReply(gzJam(uint32_t(kNow))));
    CMainJamTransfer& s = make();
    std::vector<int> log;
    Ordered a(log, 1), b(log, 2);
    SelfRemoving self;
    self.service = &s;
    s.add(&a);
    s.add(&b);
    s.add(&self);
    EXPECT_EQ(s.attempt(), 0);
    EXPECT_EQ(std::vector<int>(log.begin(), log.begin() + 2), (std::vector<int>{2, 1}));
    EXPECT_EQ(self.calls, 1);

    // A listener removed on another thread is never called after remove returned.
    struct Checked : IJamTransferListener {
        void onStatus(int) override {
            if (removed) bad = true;
        }
        std::atomic<bool> removed{false}, bad{false};
    } checked;
    s.add(&checked);
    s.setUpdatePeriod(1);
    s.start();
    std::this_thread::sleep_for(30ms);
    s.remove(&checked);
    checked.removed = true;
    std::this_thread::sleep_for(30ms);
    s.stop();
    EXPECT_FALSE(checked.bad);
    s.remove(&a);
    s.remove(&b);
}

TEST_F(TrafficService, ProgressReachesTheListeners) {
    server->script("/jams.php", jamReply(gzJam(uint32_t(kNow))));
    CMainJamTransfer& s = make();
    Recorder recorder(&s);
    s.add(&recorder);
    EXPECT_EQ(s.attempt(), 0);
    {
        std::lock_guard lock(recorder.mutex);
        ASSERT_FALSE(recorder.progress.empty());
        EXPECT_EQ(recorder.progress.back().second, double(gzJam(uint32_t(kNow)).size()));
    }
    s.remove(&recorder);
    // Not running: the sink aborts.
    EXPECT_EQ(s.onProgress(1, 0, 0, 0), 1);
}

TEST_F(TrafficService, StatusTextsAndErrorRange) {
    CMainJamTransfer& s = make();
    const char* ids[] = {"T_ID_JAM_UNDEFINED_ERROR", "T_ID_JAM_UNDEFINED_ERROR", "T_ID_CANCELED_BY_USER",
                         "T_ID_JAM_UNSUPPORTER_MAP", "T_ID_JAM_WRONG_FORMAT", "T_ID_CONNECTION_ERROR",
                         "T_ID_DOWNLOAD_ERROR", "T_ID_JAM_CLIENT_ERROR", "T_ID_JAM_SERVER_ERROR",
                         "T_ID_JAM_UNDEFINED_ERROR", "T_ID_REGIONS_ERROR", "T_ID_REGION_NOT_IN_MAP",
                         "T_ID_JAM_UNSUPPORTER_MAP", "T_ID_SYSTEM_ERROR", "T_ID_JAM_UNDEFINED_ERROR"};
    for (int code = 0; code <= 14; ++code) EXPECT_STREQ(CMainJamTransfer::statusTextId(code), ids[code]) << code;
    EXPECT_FALSE(s.isErrorStatus()) << "status 10 is an error, but no list was asked for yet";
    // The texts of the current language, for each status the service sets.
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    navtest::TempDir app;
    for (const char* lang : {"en.lang", "ru.lang"})
        app.write(std::string("langres/") + lang, navtest::read_text(std::filesystem::path(NAV_LANGRES_DIR) / lang));
    platform::set_app_directory(app.str());
    CStrResMgr::instance().init("strres.db");
    int english = -1;
    for (int i = 0; i < CStrResMgr::instance().count(); ++i)
        if (CStrResMgr::instance().localeId(i) == "en_US") english = i;
    ASSERT_GE(english, 0);
    CStrResMgr::instance().setLanguage(english);
    struct Case {
        ScriptedReply reply;
        int status;
        const char* text;
        bool error;
    };
    const Case cases[] = {
        {ScriptedReply::status("HTTP/1.1 503 Service Unavailable"), 8, "The traffic service has a problem", true},
        {ScriptedReply::status("HTTP/1.1 403 Forbidden"), 7, "The traffic service refused the request", true},
        {ScriptedReply::status("HTTP/1.1 404 Not Found"), 6, "Download failed", true},
        {message(R"({"content-type": "message", "message": "no_updates"})"), 1, "Traffic update", false},
        {message(R"({"content-type": "message", "message": "system_error"})"), 13,
         "The traffic service is not available", true},
        {message(R"({"content-type": "message", "message": "region_not_exists"})"), 11,
         "The traffic region is not on this map", true},
        {message(R"({"content-type": "message", "message": "map_not_exists"})"), 12,
         "Traffic is not available for this map", true},
        {jamReply("x"), 9, "Traffic update", true},
        {jamReply(gzJam(uint32_t(kNow))), 0, "Traffic update", false},
    };
    for (const Case& c : cases) {
        server->script("/jams.php", c.reply);
        EXPECT_EQ(s.attempt(), c.status);
        EXPECT_EQ(s.getStatusText().str(), c.text) << c.status;
        EXPECT_EQ(s.isErrorStatus(), c.error) << c.status;
    }
}

}  // namespace
