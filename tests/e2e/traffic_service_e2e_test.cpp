// The program's traffic service end to end: headless, "Inet": "System", the
// traffic and region-list servers on loopback, file logging on, no map.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/wait.h"
#include "support/jam_file_writer.h"
#include "support/json_text.h"
#include "support/remote_control_client.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"

#ifdef NAV_PROGRAM

extern char** environ;

namespace {

using namespace std::chrono_literals;
using navtest::ScriptedReply;

int64_t localNow() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return int64_t(t) + local.tm_gmtoff;
}

std::string jamFile(int64_t time, bool wrongCrc) {
    navtest::JamFileWriter w;
    w.time = uint32_t(time);
    w.keyV6(42, true, 5, 3);
    if (wrongCrc) w.crc = 1;
    return navtest::gzipBytes(w.bytes());
}

TEST(TrafficProgram, DownloadsRetriesAppliesFilesAndEndsOnSigterm) {
    navtest::LoopbackLimits limits;
    limits.ports = 7;
    navtest::LoopbackHttpServer server(limits);
    const int64_t old = localNow() - 2000;
    server.script("/jam/list-of-regions", ScriptedReply::text(R"({"1": "Moscow"})"));
    server.setHandler([&](const navtest::RecordedRequest& r) {
        if (r.port == server.port(0)) return ScriptedReply::text(jamFile(old, false), "application/octet-stream");
        if (r.port == server.port(1)) return ScriptedReply::text(jamFile(localNow(), true), "application/octet-stream");
        ScriptedReply held;
        held.noReply = true;
        return held;
    });
    navtest::TempDir app;
    app.write("developer.props", R"({"Usage": "Developer props", "Enable logging": true, "Enable file log": true,
                                     "Enable console log": false, "Log flush period": 50})");
    const int port = navtest::freeLoopbackPort();
    std::string servers;
    for (size_t i = 0; i < 6; ++i) servers += (i ? ", \"" : "\"") + server.url("", i) + "\"";
    app.write("unit.device", "{\"server\": \"127.0.0.1:" + std::to_string(port) +
                                 "\", \"Inet\": \"System\", \"Traffic servers\": [" + servers +
                                 "], \"Traffic regions server\": \"" + server.url("", 6) + "\"}");
    app.write("traffic/ok.gz", jamFile(localNow(), false));
    const std::string dir = app.str();
    const char* argv[] = {NAV_PROGRAM, "--headless", "--appdir", dir.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, NAV_PROGRAM, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    const std::string reply = navtest::waitUntilStarted(port, 30s);
    ASSERT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;

    // The first update fetches the region list.
    EXPECT_EQ(navtest::callCommand(port, "zozodi.api.traffic.update")["status"].asString(), "success");
    for (int i = 0; i < 500 && !std::filesystem::exists(app.path() / "regions.list"); ++i) platform::sleep_ms(20);
    EXPECT_TRUE(std::filesystem::exists(app.path() / "regions.list"));
    // The second asks entry 0 (a file 2000 s old), at once entry 1 with its
    // time (a wrong CRC), then at once entry 2 (held open).
    platform::sleep_ms(100);
    EXPECT_EQ(navtest::callCommand(port, "zozodi.api.traffic.update")["status"].asString(), "success");
    ASSERT_TRUE(server.waitForRequests(4, 20s));
    const auto requests = server.requests();
    ASSERT_GE(requests.size(), 4u);
    EXPECT_EQ(requests[0].port, server.port(6));
    EXPECT_EQ(requests[1].port, server.port(0));
    EXPECT_EQ(requests[1].header("Authorization"), "Basic bW9zczpwbGlua2RydW0=");
    EXPECT_EQ(requests[2].port, server.port(1));
    EXPECT_NE(requests[2].target.find("&last_update=" + std::to_string(old)), std::string::npos) << requests[2].target;
    EXPECT_EQ(requests[3].port, server.port(2));

    Json::Value r = navtest::callCommand(port, "zozodi.api.traffic.updateFromFile", R"({"path": "ok.gz"})");
    EXPECT_EQ(r["status"].asString(), "success") << r.toStyledString();
    r = navtest::callCommand(port, "zozodi.api.traffic.updateFromFile", R"({"path": "../settings.db"})");
    EXPECT_NE(r["status"].asString(), "success");
    EXPECT_NE(r.toStyledString().find("traffic folder"), std::string::npos) << r.toStyledString();

    // SIGTERM while the server holds a jam reply open.
    kill(pid, SIGTERM);
    int status = -1;
    pid_t ended = 0;
    for (int64_t end = platform::tick_count_ms() + 20000; ended == 0 && platform::tick_count_ms() < end;) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended == 0) platform::sleep_ms(20);
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not end on SIGTERM";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string log = navtest::read_text(app.path() / "zozodi.log");
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.find("moss:plinkdrum"), std::string::npos);
    EXPECT_EQ(log.find("bW9zczpwbGlua2RydW0="), std::string::npos);
}

// The traffic keys given only on the command line, with no device file,
// configure the service as they would in one: its next request names the
// server.
TEST(TrafficProgram, ServersGivenOnlyOnTheCommandLineReachTheService) {
    navtest::TempDir app;
    const int port = navtest::freeLoopbackPort();
    const std::string settings = "{\"server\": \"127.0.0.1:" + std::to_string(port) +
                                 "\", \"Inet\": \"System\", \"Traffic servers\": [\"http://traffic.invalid:8080\"], "
                                 "\"Traffic regions server\": \"http://traffic.invalid:8080\"}";
    const std::string dir = app.str();
    const char* argv[] = {NAV_PROGRAM, "--headless", "--appdir", dir.c_str(), settings.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, NAV_PROGRAM, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    const std::string reply = navtest::waitUntilStarted(port, 30s);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    const Json::Value url = navtest::callCommand(port, "zozodi.api.traffic.getUrl");
    EXPECT_EQ(url["status"].asString(), "success") << url.toStyledString();
    EXPECT_NE(url.toStyledString().find("traffic.invalid:8080/jams.php"), std::string::npos) << url.toStyledString();
    kill(pid, SIGTERM);
    int status = -1;
    pid_t ended = 0;
    for (int64_t end = platform::tick_count_ms() + 20000; ended == 0 && platform::tick_count_ms() < end;) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended == 0) platform::sleep_ms(20);
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not end on SIGTERM";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace

#endif
