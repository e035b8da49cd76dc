// The track upload: XML-RPC messages and replies, the track packet, uploads
// against a loopback track service, the starter, the account record with its
// sealed password, dump files, and stop during an upload.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <tinyxml.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "navcore/store2/jam_table.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/fake_track_server.h"
#include "support/jam_file_writer.h"
#include "support/loopback_http_server.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/online/CHttpRequest.h"
#include "zozodi/online/CMainConnectionManager.h"
#include "zozodi/online/CMainJamTransfer.h"
#include "zozodi/online/CMainTrackTransfer.h"
#include "zozodi/online/CTrackUploadStarter.h"
#include "zozodi/online/HttpLibrary.h"
#include "zozodi/online/SealedText.h"
#include "zozodi/online/TrackPacket.h"
#include "zozodi/online/TrackSettings.h"
#include "zozodi/online/XmlRpc.h"

namespace {

using namespace zozodi;
using namespace std::chrono_literals;
using navtest::ScriptedReply;

// These forward to the fake's helpers: one builds an XML-RPC reply holding a single struct, the
// other one member of it with the given value type.
std::string structReply(const std::string& members) { return navtest::xmlRpcStructReply(members); }

std::string member(const std::string& name, const std::string& value, const std::string& type = "string") {
    return navtest::xmlRpcMember(name, value, type);
}

// buildMessage() escapes &, <, ' and " as entities in string parameters and lays the call out with
// tabs and newlines. A method with no parameters gets no params element.
TEST(XmlRpcMessages, ExactTextOfBothCalls) {
    CHttpRequest request;
    CXmlRpcCall call(request);
    buildMessage(call, *authMethod(CString("a&b<c"), CString("p'q\"r")));
    EXPECT_EQ(call.xml,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
              "<methodCall>\n"
              "\t<methodName>wf.auth</methodName>\n"
              "\t<params>\n"
              "\t\t<param>\n"
              "\t\t\t<value>\n"
              "\t\t\t\t<string>a&amp;b&lt;c</string>\n"
              "\t\t\t</value>\n"
              "\t\t</param>\n"
              "\t\t<param>\n"
              "\t\t\t<value>\n"
              "\t\t\t\t<string>p&apos;q&quot;r</string>\n"
              "\t\t\t</value>\n"
              "\t\t</param>\n"
              "\t</params>\n"
              "</methodCall>\n");
    // Building into the same call replaces its xml rather than appending to it.
    buildMessage(call, *accountMethod());
    EXPECT_EQ(call.xml,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
              "<methodCall>\n"
              "\t<methodName>wf.auto_create_user</methodName>\n"
              "</methodCall>\n");
}

// send() posts call.xml to the URL the request was built with, carrying the headers added to the
// request, and leaves the reply body in the request for the readers.
TEST(XmlRpcMessages, SendPostsToTheRequestsOwnUrlWithItsHeaders) {
    initHttpLibrary();
    navtest::LoopbackHttpServer server;
    server.script("/xmlrpc", ScriptedReply::text(structReply(member("username", "u") + member("password", "p"))));
    CHttpRequest request(CString::fromBytes(server.url("/xmlrpc")));
    request.addHeader(CString("User-Agent: Wayfindorix"));
    CXmlRpcCall call(request);
    buildMessage(call, *accountMethod());
    ASSERT_TRUE(send(call));
    ASSERT_EQ(server.requestCount(), 1u);
    const auto r = server.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/xmlrpc");
    EXPECT_EQ(r.body, call.xml);
    EXPECT_EQ(r.header("User-Agent"), "Wayfindorix");
    CString user, password;
    EXPECT_EQ(readAccountReply(request.bodyText(), user, password), 0);
    EXPECT_EQ(user.str(), "u");
}

TEST(XmlRpcReplies, LogInAndAccountReadings) {
    // Each case runs both readers on the same body. readAuthReply succeeds only when session_name
    // and then session_id, in that order, are non-empty strings. readAccountReply returns the code
    // given per case, and fills user and password only from a reply holding both.
    struct Case {
        const char* what;
        std::string body;
        bool login;
        std::string name, id;
        int account;
        std::string user, password;
    };
    const std::string ok = structReply(member("session_name", "SESS") + member("session_id", "abc123"));
    const std::string account = structReply(member("username", "u1") + member("password", "pw"));
    const std::string fault =
        "<?xml version=\"1.0\"?><methodResponse><fault><value><struct>" + member("faultCode", "4", "int") +
        "</struct></value></fault></methodResponse>";
    // A body over 64 KiB is refused whole. A value with ';' or CR LF, or a name that is not a
    // token, is returned exactly as it stands.
    const Case cases[] = {
        {"well formed log-in", ok, true, "SESS", "abc123", 0, "", ""},
        {"well formed account", account, false, "", "", 0, "u1", "pw"},
        {"fault", fault, false, "", "", 7, "", ""},
        {"single member", structReply(member("session_name", "S")), false, "S", "", 7, "", ""},
        {"members swapped", structReply(member("session_id", "abc") + member("session_name", "S")), false, "", "", 0,
         "", ""},
        {"another value type", structReply(member("session_name", "S", "int") + member("session_id", "1", "int")),
         false, "", "", 0, "", ""},
        {"empty texts", structReply(member("session_name", "") + member("session_id", "")), false, "", "", 0, "", ""},
        {"not xml", "\x01\x02 not xml <<<", false, "", "", 7, "", ""},
        {"a character cut at the end", "<?xml version=\"1.0\"?><methodResponse><a\xf3", false, "", "", 7, "", ""},
        {"truncated", ok.substr(0, ok.size() / 2), false, "", "", 7, "", ""},
        {"over 64 KiB", structReply(member("session_name", std::string(70000, 'a')) + member("session_id", "x")),
         false, "", "", 7, "", ""},
        {"session id with ';'", structReply(member("session_name", "S") + member("session_id", "a;Evil: 1")), false,
         "S", "a;Evil: 1", 0, "", ""},
        {"session id with CR LF", structReply(member("session_name", "S") + member("session_id", "a\r\nEvil: 1")),
         false, "S", "a\r\nEvil: 1", 0, "", ""},
        {"session name not a token", structReply(member("session_name", "S=x") + member("session_id", "a")), false,
         "S=x", "a", 0, "", ""},
    };
    for (const Case& c : cases) {
        CString name, id, user, password;
        EXPECT_EQ(readAuthReply(c.body, name, id), c.login) << c.what;
        // When the log-in read fails, the name is checked only where a partial result is expected.
        // As the single-member case shows, the name is written as soon as it is read, before
        // session_id is found missing.
        if (c.login || !c.name.empty()) {
            EXPECT_EQ(name.str(), c.name) << c.what;
        }
        EXPECT_EQ(readAccountReply(c.body, user, password), c.account) << c.what;
        EXPECT_EQ(user.str(), c.user) << c.what;
        EXPECT_EQ(password.str(), c.password) << c.what;
    }
}

// Reads a little-endian 32-bit value at byte offset at.
uint32_t le32(const std::vector<uint8_t>& p, size_t at) {
    return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

// A packet is a 16-byte header followed by one 16-byte record per entry: 3 entries give 16 + 3*16
// = 64 bytes.
TEST(TrackPacketFormat, HeaderRecordsAndLimits) {
    TrackBuffer buffer;
    for (int i = 0; i < 3; ++i) buffer.add({0.5, -0.25, 3.9, 80.0, 1700000000 + i});
    std::vector<uint8_t> packet = buffer.pack();
    ASSERT_EQ(packet.size(), 64u);
    EXPECT_EQ(packet[0], 0xBA);
    EXPECT_EQ(packet[1], 0xAD);
    EXPECT_EQ(packet[2], 3);
    // Bytes 4 to 7 of the header hold the record count.
    EXPECT_EQ(le32(packet, 4), 3u);
    // stampTrackPacket() writes the stamp into bytes 12 to 15 after packing.
    stampTrackPacket(packet, 0x01020304);
    EXPECT_EQ(le32(packet, 12), 0x01020304u);
    // The first record starts at byte 16, with its two coordinates at 17 and 21. Each is the input
    // times this exact float factor times 1,000,000, truncated to int32.
    const float single = 0.5f * 57.2957763671875f;
    EXPECT_EQ(int32_t(le32(packet, 17)), int32_t(single * 1000000.0f));
    const float wrong = 0.5f * 57.29578f;
    // A factor that differs only in its last digits gives a different integer, so the packing
    // depends on this exact float.
    EXPECT_NE(int32_t(le32(packet, 17)), int32_t(wrong * 1000000.0f)) << "the constant matters";
    EXPECT_EQ(int32_t(le32(packet, 21)), int32_t(-0.25f * 57.2957763671875f * 1000000.0f));
    // Heading is a 16-bit value at record offset 9, truncated (3.9 gives 3); time is 32-bit at
    // offset 11; speed is one byte at offset 15.
    EXPECT_EQ(packet[16 + 9] | packet[16 + 10] << 8, 3) << "heading 3.9 truncated";
    EXPECT_EQ(le32(packet, 16 + 11), 1700000000u);
    EXPECT_EQ(packet[16 + 15], 32) << "80 m/s is 288 km/h, low 8 bits";
    // pack() empties the buffer.
    EXPECT_TRUE(buffer.empty());

    // The buffer keeps only the newest 256 entries. Of the times 0 to 299, the packet starts at 44
    // (300 - 256) and ends at 299, making 16 + 256*16 = 4112 bytes.
    for (int i = 0; i < 300; ++i) buffer.add({0, 0, 0, 0, i});
    packet = buffer.pack();
    EXPECT_EQ(le32(packet, 4), 256u);
    ASSERT_EQ(packet.size(), 16u + 256 * 16);
    EXPECT_EQ(le32(packet, 16 + 11), 44u) << "the newest 256, oldest first";
    EXPECT_EQ(le32(packet, 16 + 255 * 16 + 11), 299u);
}

// A loopback track service: XML-RPC log-in and accounts, a data endpoint.
class TrackService : public testing::Test {
protected:
    // Initialises the HTTP library once for every test in the suite.
    static void SetUpTestSuite() { initHttpLibrary(); }
    // The settings record lives in the temporary folder, which is also set as the program folder,
    // and every request to the loopback server is answered through the fake track service.
    void SetUp() override {
        platform::set_app_directory(dir.str());
        profile.Init("settings.db");
        settings = std::make_unique<TrackSettings>(profile, dir.str());
        server.setHandler([this](const navtest::RecordedRequest& r) { return answer(r); });
    }
    void TearDown() override {
        if (service) service->stop();
    }
    // Anything the fake track service does not recognise gets a 404.
    ScriptedReply answer(const navtest::RecordedRequest& r) {
        if (std::optional<ScriptedReply> reply = track.answer(r)) return *reply;
        return ScriptedReply::status("HTTP/1.1 404 Not Found");
    }
    // Builds a track transfer against the loopback server. The parameter server is the index
    // passed to setServerIndex and hides the member, hence this->server. Both entries point at the
    // same server; as the upload test shows, only requests made with index 1 carry an
    // Authorization header.
    CMainTrackTransfer& make(int server = 1, bool autoAccount = true) {
        CMainTrackTransfer::Config c;
        c.servers = {CString::fromBytes(this->server.url("")), CString::fromBytes(this->server.url(""))};
        c.credentials = CString("dev:pass");
        c.autoAccount = autoAccount;
        CMainTrackTransfer::Hooks h;
        h.folder = dir.str();
        // A back-off unit of 1 ms and a base period of 5 ms let the worker loop within
        // milliseconds. Each wait is recorded under the mutex for the back-off test.
        h.backoffUnitMs = 1;
        h.basePeriodMs = 5;
        h.stopWaitMs = 3000;
        h.connection = [this]() -> CMainConnectionManager& { return manager; };
        h.settings = [this]() -> TrackSettings& { return *settings; };
        h.onWait = [this](uint32_t ms) {
            std::lock_guard lock(mutex);
            waits.push_back(ms);
        };
        // A fixed local time, which gives the dump file its name in the dump test.
        h.localTime = [] {
            std::tm t{};
            t.tm_year = 126;
            t.tm_mon = 11;
            t.tm_mday = 14;
            t.tm_hour = 9;
            t.tm_min = 5;
            return t;
        };
        // Assigning service releases the fixture's hold on any earlier transfer; TearDown stops
        // only the last one.
        service = CMainTrackTransfer::create(c, h);
        service->setServerIndex(server);
        return *service;
    }
    // The data bodies the fake track service has received, in order.
    std::vector<std::string> takePackets() { return track.packets(); }
    // A traffic service whose one entry, `traffic`, serves a jam file of the
    // local time now (fresh data), with a region list on disk.
    std::shared_ptr<CMainJamTransfer> trafficWithData(navtest::LoopbackHttpServer& traffic,
                                                      std::function<void(uint32_t)> onWait = {}) {
        // Writes a jam file stamped with the current local time (UTC seconds plus the zone
        // offset), so the traffic service takes it as fresh, and serves it gzipped at /jams.php.
        navtest::JamFileWriter w;
        w.keyV6(5, true, 10, 1);
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        w.time = uint32_t(int64_t(now) + local.tm_gmtoff);
        traffic.script("/jams.php", ScriptedReply::text(navtest::gzipBytes(w.bytes()), "application/octet-stream"));
        dir.write("regions.list", R"({"1": "Moscow"})");
        CMainJamTransfer::Config c;
        c.servers = {CString::fromBytes(traffic.url(""))};
        CMainJamTransfer::Hooks h;
        h.folder = dir.str();
        h.connection = [this]() -> CMainConnectionManager& { return manager; };
        // waitAppReady returns at once unless stop was asked, and holder hands out the fixture's
        // jam table.
        h.waitAppReady = [](const std::function<bool()>& stopped) { return !stopped(); };
        h.onWait = std::move(onWait);
        h.holder = [this] { return jamHolder; };
        return CMainJamTransfer::create(c, h);
    }

    navtest::TempDir dir;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    CProfile profile;
    std::unique_ptr<TrackSettings> settings;
    navtest::LoopbackHttpServer server;
    CMainConnectionManager manager{CMainConnectionManager::kSystem};
    std::shared_ptr<CMainTrackTransfer> service;
    navtest::FakeTrackServer track;
    std::mutex mutex;  // waits
    std::vector<uint32_t> waits;
    navcore::Shared_ptr<navcore::Jam_table_ref> jamHolder{new navcore::Jam_table_ref};
};

// Each server index makes one log-in and one data post, giving four requests. The two for index 0
// have no Authorization header; the two for index 1 carry the value expected for the configured
// credentials.
TEST_F(TrackService, UploadsCarryTheCookieAndTheServersCredentials) {
    for (int index : {0, 1}) {
        CMainTrackTransfer& t = make(index);
        ASSERT_TRUE(t.setUserInfo(CString("me"), CString("pw")));
        t.addFix({0.1, 0.2, 1, 10, 100});
        t.setStamp(77);
        EXPECT_TRUE(t.postTrackData());
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const bool development = i >= 2;
        EXPECT_EQ(requests[i].header("Authorization").empty(), !development) << i;
        if (development) {
            EXPECT_EQ(requests[i].header("Authorization"), "Basic ZGV2OnBhc3M=");
        }
    }
    // requests[1] is index 0's data post. It carries the cookie from its log-in, and its 32-byte
    // body is one record with the stamp 77 at byte 12.
    const auto& data = requests[1];
    EXPECT_EQ(data.path(), "/data");
    EXPECT_EQ(data.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(data.header("Cookie"), "SID=v1");
    EXPECT_EQ(data.header("User-Agent"), "Wayfindorix");
    ASSERT_EQ(data.body.size(), 32u);
    EXPECT_EQ(uint8_t(data.body[12]), 77);
    EXPECT_EQ(requests[0].header("User-Agent"), "Wayfindorix");
}

TEST_F(TrackService, FailedPostsKeepThePacketAndAnEndedSessionLogsInAgain) {
    CMainTrackTransfer& t = make();
    ASSERT_TRUE(t.setUserInfo(CString("me"), CString("pw")));
    // One status is taken per data post, in this order.
    track.queueDataStatus({500, 200, 401, 200, 200});
    t.addFix({0, 0, 0, 0, 1});
    EXPECT_FALSE(t.postTrackData()) << "500 keeps the packet";
    t.addFix({0, 0, 0, 0, 2});
    EXPECT_TRUE(t.postTrackData()) << "the older packet first";
    // The newer record stays in its buffer until a later step packs it.
    EXPECT_TRUE(t.postTrackData()) << "nothing to pack yet";
    t.addFix({0, 0, 0, 0, 3});
    // The 401 ends the session; the next post logs in again and resends the same packet.
    EXPECT_FALSE(t.postTrackData()) << "401";
    EXPECT_FALSE(t.isAuthorized());
    EXPECT_TRUE(t.postTrackData()) << "logs in again, then sends";
    EXPECT_TRUE(t.isAuthorized());
    const auto p = takePackets();
    ASSERT_EQ(p.size(), 4u);
    // Reads the low byte of the first record's time.
    auto time = [](const std::string& packet) { return uint8_t(packet[16 + 11]); };
    EXPECT_EQ(time(p[0]), 1);
    EXPECT_EQ(p[1], p[0]) << "the packet of the 500 again";
    // 48 bytes is 16 + 2*16: records 2 and 3 were packed together.
    EXPECT_EQ(p[2].size(), 48u) << "the records 2 and 3";
    EXPECT_EQ(time(p[2]), 2);
    EXPECT_EQ(p[3], p[2]) << "the packet of the 401 again";
    // The second log-in issued a new cookie, and the last post carried it.
    EXPECT_EQ(track.logIns(), 2);
    EXPECT_EQ(server.requests().back().header("Cookie"), "SID=v2");
}

TEST_F(TrackService, BackOffOnFailureAndResetOnSuccess) {
    navtest::LogCapture log;
    ScriptedReply::status("HTTP/1.1 500 X");
    // Three 500s, then a 200 on the data posts.
    track.queueDataStatus({500, 500, 500, 200});
    CMainTrackTransfer& t = make();
    // With no stored account, the worker first creates one and then logs in.
    t.start();
    ASSERT_TRUE(t.hasWorker());
    for (int i = 0; i < 1000 && !t.isAuthorized(); ++i) std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(t.isAuthorized()) << "an account was created and logged in";
    t.addFix({0, 0, 0, 0, 5});
    // 30 s, 60 s, 60 s on a unit of 1 ms, then the base period again.
    const std::vector<uint32_t> expected{3, 6, 6, 5};
    // The worker may have waited earlier, so the four waits are searched as a consecutive run
    // anywhere in the list.
    auto seen = [&] {
        std::lock_guard lock(mutex);
        return std::search(waits.begin(), waits.end(), expected.begin(), expected.end()) != waits.end();
    };
    for (int i = 0; i < 2000 && !seen(); ++i) std::this_thread::sleep_for(2ms);
    t.stop();
    EXPECT_TRUE(seen());
    // Three failed posts and one success: four packets reached the server.
    EXPECT_EQ(takePackets().size(), 4u);
    EXPECT_TRUE(log.contains("CMainTrackTransfer::run: increase timeout = 3"));
    EXPECT_EQ(track.methods(), (std::vector<std::string>{"wf.auto_create_user", "wf.auth"}));
    // The account is stored, its password sealed.
    EXPECT_EQ(settings->getLogin().str(), "issued");
    EXPECT_EQ(settings->getPassword().str(), "s3cret!");
    // No log line may contain the issued password, the configured credentials or the session
    // cookie.
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("s3cret!"), std::string::npos) << line;
        EXPECT_EQ(line.find("dev:pass"), std::string::npos) << line;
        EXPECT_EQ(line.find("SID=v"), std::string::npos) << line;
    }
}

TEST_F(TrackService, WithoutAutoAccountNoAccountIsCreated) {
    // Without autoAccount and with no stored account, the worker ends on its own without calling
    // the service.
    CMainTrackTransfer& t = make(1, false);
    t.start();
    for (int i = 0; i < 1000 && t.hasWorker(); ++i) std::this_thread::sleep_for(2ms);
    EXPECT_FALSE(t.hasWorker()) << "ends without an account";
    EXPECT_TRUE(track.methods().empty());

    // A stored account logs in and takes the stamp from the record.
    settings->setLogin(CString("stored"));
    settings->setPassword(CString("pw"));
    // The record now has both a login and a password, so the worker goes straight to wf.auth.
    CMainTrackTransfer& u = make(1, false);
    u.start();
    for (int i = 0; i < 1000 && !u.isAuthorized(); ++i) std::this_thread::sleep_for(2ms);
    EXPECT_TRUE(u.isAuthorized());
    u.stop();
    EXPECT_EQ(track.methods(), std::vector<std::string>{"wf.auth"});
}

TEST_F(TrackService, StopAbortsAHeldExchange) {
    // The log-in endpoint never replies, so the worker blocks in its first exchange.
    navtest::LoopbackHttpServer held;
    ScriptedReply silent;
    silent.noReply = true;
    held.script("/xmlrpc", silent);
    CMainTrackTransfer::Config c;
    c.servers = {CString::fromBytes(held.url("")), CString()};
    CMainTrackTransfer::Hooks h;
    h.folder = dir.str();
    h.stopWaitMs = 3000;
    h.connection = [this]() -> CMainConnectionManager& { return manager; };
    h.settings = [this]() -> TrackSettings& { return *settings; };
    service = CMainTrackTransfer::create(c, h);
    service->start();
    ASSERT_TRUE(held.waitForRequests(1, 10s));
    // Fixes are recorded without waiting meanwhile.
    service->addFix({0, 0, 0, 0, 1});
    // stop() must return well under 2.5 s, although stopWaitMs would allow 3 s, so it aborts the
    // exchange instead of waiting for it.
    const auto before = std::chrono::steady_clock::now();
    service->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2500ms);
    EXPECT_FALSE(service->hasWorker());
}

// A data server that never answers a post: stop aborts the upload in
// flight and the worker ends (it would wait out the exchange's 600 s
// otherwise, well beyond stop's wait).
TEST_F(TrackService, StopDuringAHeldUploadEndsTheWorker) {
    navtest::LoopbackHttpServer held;
    // Only /data goes silent. The log-in is answered normally, so the worker authorizes and then
    // blocks in its upload.
    held.setHandler([this](const navtest::RecordedRequest& r) {
        if (r.path() == "/data") {
            ScriptedReply silent;
            silent.noReply = true;
            return silent;
        }
        return answer(r);
    });
    CMainTrackTransfer::Config c;
    c.servers = {CString::fromBytes(held.url("")), CString()};
    CMainTrackTransfer::Hooks h;
    h.folder = dir.str();
    h.basePeriodMs = 5;
    h.stopWaitMs = 3000;
    h.connection = [this]() -> CMainConnectionManager& { return manager; };
    h.settings = [this]() -> TrackSettings& { return *settings; };
    service = CMainTrackTransfer::create(c, h);
    service->start();
    // Polls for up to about 10 s while the worker creates an account and logs in on its own
    // thread.
    for (int i = 0; i < 5000 && !service->isAuthorized(); ++i) std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(service->isAuthorized());
    service->addFix({0, 0, 0, 0, 1});
    auto posted = [&] {
        for (const navtest::RecordedRequest& r : held.requests())
            if (r.path() == "/data") return true;
        return false;
    };
    for (int i = 0; i < 5000 && !posted(); ++i) std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(posted());
    service->stop();
    EXPECT_FALSE(service->hasWorker());
}

TEST_F(TrackService, DumpFilesKeepTheFirstPacketOfAMinutePrivate) {
    // Dumping is turned on and the stamp is set to 9.
    CMainTrackTransfer& t = make();
    t.setDump(true);
    t.setStamp(9);
    ASSERT_TRUE(t.setUserInfo(CString("me"), CString("pw")));
    t.addFix({0, 0, 0, 0, 1});
    ASSERT_TRUE(t.postTrackData());
    t.addFix({0, 0, 0, 0, 2});
    t.addFix({0, 0, 0, 0, 3});
    ASSERT_TRUE(t.postTrackData());
    ASSERT_TRUE(t.postTrackData());
    // Each post falls in the same fixed minute and so shares one file name, and only the first
    // packet is kept. It is written before the stamp, so byte 12 is still 0, and the file is
    // readable and writable by its owner only.
    const auto file = dir.path() / "2026-12-14_09-05.dump";
    const std::string bytes = navtest::read_text(file);
    ASSERT_EQ(bytes.size(), 32u) << "only the first packet";
    EXPECT_EQ(bytes[12], 0) << "written before the stamp";
    EXPECT_EQ((std::filesystem::status(file).permissions() & std::filesystem::perms::all),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(TrackService, StarterFollowsTheTrafficService) {
    navtest::LoopbackHttpServer traffic;
    auto jams = trafficWithData(traffic);
    // A period of 600000 ms means no second update falls due during the test.
    jams->setUpdatePeriod(600000);
    CMainTrackTransfer& t = make();
    {
        // The starter turns the traffic service's status into starting or stopping the track
        // worker. Called directly before the traffic service has run, codes 0 and 5 leave the
        // worker alone.
        CTrackUploadStarter starter(*jams, t);
        starter.onStatus(0);
        EXPECT_FALSE(t.hasWorker()) << "state 0: nothing";
        starter.onStatus(5);
        EXPECT_FALSE(t.hasWorker()) << "other codes: nothing";
        // Data received (code 0, state 3): the track worker starts, creates
        // an account and logs in on its own thread.
        jams->start();
        for (int i = 0; i < 2000 && !t.isAuthorized(); ++i) std::this_thread::sleep_for(2ms);
        EXPECT_TRUE(t.isAuthorized());
        EXPECT_TRUE(t.isRunning());
        // The traffic service going idle (code 1, state 0) stops it.
        jams->stop();
        EXPECT_FALSE(t.hasWorker());
        // Read once the worker has ended: it stored the account it made.
        EXPECT_EQ(settings->getLogin().str(), "issued");
    }
    // The worker made exactly one account and one log-in.
    EXPECT_EQ(track.methods(), (std::vector<std::string>{"wf.auto_create_user", "wf.auth"}));
}

// A track server that never answers the log-in: the traffic service's call
// of the starter only starts the track worker, so the traffic worker goes
// on to its wait, and fixes are taken meanwhile; the traffic service going
// idle stops the held worker.
TEST_F(TrackService, AHeldTrackServerNeverHoldsUpTheTrafficService) {
    // The track log-in endpoint never answers.
    navtest::LoopbackHttpServer held;
    ScriptedReply silent;
    silent.noReply = true;
    held.script("/xmlrpc", silent);
    CMainTrackTransfer::Config c;
    c.servers = {CString::fromBytes(held.url("")), CString()};
    CMainTrackTransfer::Hooks h;
    h.folder = dir.str();
    h.stopWaitMs = 3000;
    h.connection = [this]() -> CMainConnectionManager& { return manager; };
    h.settings = [this]() -> TrackSettings& { return *settings; };
    service = CMainTrackTransfer::create(c, h);

    navtest::LoopbackHttpServer traffic;
    std::atomic<bool> trafficWaits{false};
    // The traffic service's wait hook records that its worker got past the listener call.
    auto jams = trafficWithData(traffic, [&](uint32_t) { trafficWaits = true; });
    jams->setUpdatePeriod(600000);
    {
        CTrackUploadStarter starter(*jams, *service);
        // Starting the traffic service loads fresh data, and the starter then starts the track
        // worker, whose first request hangs.
        jams->start();
        // The account request hangs on the track server ...
        ASSERT_TRUE(held.waitForRequests(1, 10s));
        EXPECT_TRUE(service->hasWorker());
        // ... while the traffic worker, past its listener call, waits for
        // its next update.
        for (int i = 0; i < 5000 && !trafficWaits; ++i) std::this_thread::sleep_for(2ms);
        EXPECT_TRUE(trafficWaits);
        // kDataReceived shows the data was taken while the track worker was still blocked.
        EXPECT_EQ(jams->getState(), CMainJamTransfer::kDataReceived);
        // Recording an entry returns even though the worker is blocked in its exchange.
        service->addFix({0.5, 0.2, 1.0, 10.0, 1700000000});
        EXPECT_FALSE(service->isAuthorized());
        // Stopping the traffic service makes the starter stop the track worker, aborting its held
        // request.
        jams->stop();
        EXPECT_FALSE(service->hasWorker()) << "the held exchange is aborted";
    }
    // The fake saw no completed method call.
    EXPECT_TRUE(track.methods().empty());
}

TEST_F(TrackService, AccountRecordSealsThePassword) {
    // A fresh record has no login, no password and upload id 0, and it needs credentials until
    // both login and password are set.
    EXPECT_TRUE(settings->needsCredentials());
    EXPECT_EQ(settings->getUploadId(), 0);
    settings->setLogin(CString("me"));
    EXPECT_TRUE(settings->needsCredentials()) << "a login without a password";
    settings->setPassword(CString("hunter2"));
    EXPECT_FALSE(settings->needsCredentials());
    // Saving writes a key file next to the database, readable and writable by its owner only, and
    // the database holds the password only in sealed form.
    ASSERT_TRUE(profile.saveAll());
    const auto key = dir.path() / "online.key";
    EXPECT_EQ((std::filesystem::status(key).permissions() & std::filesystem::perms::all),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string db = navtest::read_text(dir.path() / "settings.db");
    EXPECT_EQ(db.find("hunter2"), std::string::npos);
    EXPECT_NE(db.find("sealed:"), std::string::npos);
    {
        CProfile again;
        again.Init("settings.db");
        TrackSettings reloaded(again, dir.str());
        EXPECT_EQ(reloaded.getLogin().str(), "me");
        EXPECT_EQ(reloaded.getPassword().str(), "hunter2");
    }
    // Without the key the sealed password cannot be read: it comes back empty, and credentials are
    // needed again.
    std::filesystem::remove(key);
    {
        CProfile again;
        again.Init("settings.db");
        TrackSettings reloaded(again, dir.str());
        EXPECT_TRUE(reloaded.getPassword().empty()) << "no key: no password";
        EXPECT_TRUE(reloaded.needsCredentials());
    }
}

TEST_F(TrackService, ClearPasswordOfAnOlderDatabaseIsSealedAtTheNextSave) {
    {
        CProfile old;
        old.Init("settings.db");
        TrackSettings record(old, dir.str());
        record.setLogin(CString("me"));
        ASSERT_TRUE(old.saveAll());
    }
    // An older program stored the password in clear.
    {
        CProfile p;
        p.Init("settings.db");
        // Declares the same struct name and the same fields in the same order as TrackSettings, so
        // this raw record writes the password field as clear text.
        struct Raw : CSettingsStruct {
            explicit Raw(CProfile& pr) : CSettingsStruct(pr) {}
            const char* getName() const override { return "TrackSettings"; }
            CStringField login{this, CString()};
            CStringField password{this, CString()};
            CIntField id{this, 0};
        } raw(p);
        raw.password.set(CString("plainpw"));
        ASSERT_TRUE(p.saveAll());
    }
    // The clear password is in the file before TrackSettings reads it.
    ASSERT_NE(navtest::read_text(dir.path() / "settings.db").find("plainpw"), std::string::npos);
    {
        CProfile p;
        p.Init("settings.db");
        // TrackSettings accepts the clear value and seals it when saved, so it is gone from the
        // file afterwards.
        TrackSettings record(p, dir.str());
        EXPECT_EQ(record.getPassword().str(), "plainpw");
        ASSERT_TRUE(p.saveAll());
    }
    const std::string db = navtest::read_text(dir.path() / "settings.db");
    EXPECT_EQ(db.find("plainpw"), std::string::npos);
}

}  // namespace
