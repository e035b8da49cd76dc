// The program's track upload end to end: headless, "Inet": "System", a
// fake traffic service and a fake track service on loopback, positions
// replayed from an NMEA file, file logging on. Once traffic data arrives the
// track upload creates an account (when allowed), logs in with it and posts
// packets; the password, the session and the credentials stay out of the
// log and the password out of settings.db; SIGTERM ends the program.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "nmea_gen/lib/nmea_stream.h"
#include "support/command_run.h"
#include "support/fake_track_server.h"
#include "support/jam_file_writer.h"
#include "support/json_text.h"
#include "support/loopback_http_server.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "support/temp_dir.h"
#include "support/slowness.h"

#ifdef NAV_PROGRAM

namespace {

using namespace std::chrono_literals;
using navtest::FakeTrackServer;
using navtest::ScriptedReply;

// A jam file of the local time now, as the traffic service writes it.
std::string freshJamFile() {
    // Stamps the file with local wall-clock seconds rather than UTC: at UTC+2, tm_gmtoff is 7200,
    // so the stored time is the epoch seconds plus 7200.
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    navtest::JamFileWriter w;
    w.time = uint32_t(int64_t(t) + local.tm_gmtoff);
    w.keyV6(42, true, 5, 3);
    // The served body is the gzip of the writer's bytes; the handler sends it as-is for /jams.php.
    return navtest::gzipBytes(w.bytes());
}

// A drive of ten minutes near Vaduz, one fix a second.
std::string drive() {
    nmeagen::Drive d;
    d.polyline = {{9.50, 47.10}, {9.60, 47.10}};
    return nmeagen::write_stream(nmeagen::sample_drive(d, 50), {});
}

// Polls done() every 20 ms until the limit, stretched by navtest::patient, runs out.
template <typename Done>
bool waitFor(Done done, std::chrono::milliseconds limit) {
    for (auto until = std::chrono::steady_clock::now() + navtest::patient(limit); std::chrono::steady_clock::now() < until;) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    // One last check after the deadline, so a condition met during the final sleep still counts.
    return done();
}

TEST(TrackProgram, LogsInPostsPacketsKeepsSecretsAndEndsOnSigterm) {
    const std::string credentials = "dev:Pa55-w0rd";
    const std::string basic = "Basic ZGV2OlBhNTUtdzByZA==";
    // Both cases run against the same program and differ only in the "Track auto account" flag
    // written into unit.device.
    const struct Case {
        const char* what;
        bool autoAccount;
    } cases[] = {
        {"with \"Track auto account\" (the default): an account is made, logged in with, and packets posted", true},
        {"without it and without a stored account: no account request, the upload ends", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own fake services, app folder and port, so requests and stored
        // settings never carry over between cases.
        FakeTrackServer track;
        const std::string jams = freshJamFile();
        // The server is declared after track and jams, so it is destroyed first and its handler
        // never outlives what it captures by reference.
        navtest::LoopbackHttpServer server;
        // Requests are routed by path: the jam file, then whatever the fake track service
        // recognises, and otherwise 404.
        server.setHandler([&](const navtest::RecordedRequest& r) {
            if (r.path() == "/jams.php") return ScriptedReply::text(jams, "application/octet-stream");
            if (std::optional<ScriptedReply> reply = track.answer(r)) return *reply;
            return ScriptedReply::status("HTTP/1.1 404 Not Found");
        });
        navtest::TempDir app;
        // The file log and the short flush, upload and autosave periods are what make the log and
        // settings.db checks below possible within the waits.
        app.write("developer.props", R"({"Usage": "Developer props", "Enable logging": true, "Enable file log": true,
            "Enable console log": false, "Log flush period": 50, "Track upload period": 0.2,
            "Settings autosave period": 0.2})");
        app.write("regions.list", R"({"1": "Moscow"})");
        app.write("drive.nm", drive());
        // This port is the program's own remote-control server ("server" in unit.device), not the
        // fake HTTP server.
        const int port = navtest::freeLoopbackPort();
        const std::string url = "\"" + server.url("") + "\"";
        // The traffic list and both track entries all point at the one loopback server, so every
        // outgoing request lands in server.requests().
        app.write("unit.device", "{\"server\": \"127.0.0.1:" + std::to_string(port) +
                                     "\", \"Inet\": \"System\", \"Traffic servers\": [" + url +
                                     "], \"Track servers\": [" + url + ", " + url +
                                     "], \"Online Server\": 1, \"Online credentials\": \"" + credentials +
                                     "\", \"Track auto account\": " + (c.autoAccount ? "true" : "false") +
                                     ", \"Location Provider\": \"zozodi.locationprovider.NMEAfile\","
                                     " \"NMEA file\": \"drive.nm\", \"NMEA speed\": 20}");
        navtest::ProgramProcess program(NAV_PROGRAM, {"--headless", "--appdir", app.str()}, app.path() / "out.txt");
        // rfind at position 0 only matches a reply that starts with the 200 status line.
        ASSERT_EQ(navtest::waitUntilStarted(port, 30s).rfind("HTTP/1.1 200 OK\r\n", 0), 0u)
            << navtest::read_text(app.path() / "out.txt");

        // Traffic data arrives: the track upload follows.
        EXPECT_EQ(navtest::callCommand(port, "zozodi.api.traffic.update")["status"].asString(), "success");
        const std::filesystem::path logFile = app.path() / "zozodi.log";
        if (c.autoAccount) {
            // At least two packets means the upload kept posting after logging in, not just once.
            ASSERT_TRUE(waitFor([&] { return track.packets().size() >= 2; }, 30s))
                << "methods " << track.methods().size() << ", packets " << track.packets().size();
            // The account must be created before the login, and no other track method may be
            // called.
            EXPECT_EQ(track.methods(), (std::vector<std::string>{"wf.auto_create_user", "wf.auth"}));
        } else {
            ASSERT_TRUE(waitFor(
                [&] {
                    return navtest::read_text(logFile).find("no track account, and \"Track auto account\" is off") !=
                           std::string::npos;
                },
                30s));
            EXPECT_TRUE(track.methods().empty());
            EXPECT_TRUE(track.packets().empty());
        }
        // Every request except the jam fetch must carry the configured Basic credentials; only
        // /data posts also need the session cookie and a binary body.
        for (const navtest::RecordedRequest& r : server.requests()) {
            if (r.path() == "/jams.php") continue;
            EXPECT_EQ(r.header("Authorization"), basic) << r.target;
            if (r.path() != "/data") continue;
            EXPECT_EQ(r.header("Cookie"), "SID=v1");
            EXPECT_EQ(r.header("Content-Type"), "application/octet-stream");
            // Replayed positions: a header and at least one record.
            ASSERT_GE(r.body.size(), 32u);
            // A body must be at least 32 bytes, start with 0xBA 0xAD and have a length that is a
            // multiple of 16.
            EXPECT_EQ(uint8_t(r.body[0]), 0xBA);
            EXPECT_EQ(uint8_t(r.body[1]), 0xAD);
            EXPECT_EQ(r.body.size() % 16, 0u);
        }

        program.signal(SIGTERM);
        // Exit status 0 after SIGTERM shows a clean shutdown; out.txt is printed on failure.
        EXPECT_EQ(program.wait(20s), 0) << navtest::read_text(app.path() / "out.txt");

        // The log is read only after the program exits, so the last flush is already in the file.
        const std::string log = navtest::read_text(logFile);
        EXPECT_FALSE(log.empty());
        // "SID=v" is a prefix that catches any session value, and basic.substr(6) drops "Basic "
        // to check for the encoded part on its own.
        for (const std::string& secret : {std::string(FakeTrackServer::issuedPassword), std::string("SID=v"),
                                          credentials, basic.substr(6)})
            EXPECT_EQ(log.find(secret), std::string::npos) << secret;
        // Only the auto-account case stores an account to inspect.
        if (c.autoAccount) {
            // The account is stored, its password sealed.
            const navtest::Command_run row =
                navtest::run_command("sqlite3 -readonly '" + app.str() + "/settings.db' 'SELECT * FROM TrackSettings'");
            ASSERT_EQ(row.status, 0) << row.out;
            EXPECT_NE(row.out.find(FakeTrackServer::issuedLogin), std::string::npos) << row.out;
            EXPECT_NE(row.out.find("sealed:"), std::string::npos) << row.out;
            // The stored row must hold the login and the "sealed:" marker, but never the plain
            // password.
            EXPECT_EQ(row.out.find(FakeTrackServer::issuedPassword), std::string::npos) << row.out;
        }
    }
}

}  // namespace

#endif
