// Program folders and device data with files the program cannot use where
// it expects its own: FIFOs, loops of links, a folder, an old bookmark file
// that never ends, a file named "tracks", a port that is no port. Each start
// passes the file with a line that says why, goes on without it, answers the
// remote control (when it runs) and ends with exit code 0 when it is closed;
// the file stays as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "support/fifo.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "support/slowness.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Whether `text` stands in the program's log or its output within `limit`.
bool waitForSaid(const fs::path& folder, const fs::path& out, const std::string& text, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + navtest::patient(limit);
    while (std::chrono::steady_clock::now() < until) {
        if (navtest::read_text(folder / "zozodi.log").find(text) != std::string::npos ||
            navtest::read_text(out).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

struct UnusableFile {
    const char* what;
    std::function<void(const fs::path& folder)> make;
    // Device data besides the server.
    std::string device;
    // What the program says once it has passed the file.
    std::string line;
    // The name the fixture made, which must stay of its kind.
    const char* kept;
};

class UnusableFilesAtStart : public testing::Test {
protected:
    fs::path newFolder(const UnusableFile& f) {
        const fs::path folder = dir.path() / std::to_string(++runs);
        fs::create_directories(folder);
        dir.write(std::to_string(runs) + "/developer.props",
                  R"({"Usage": "Developer props", "Enable logging": true, "Enable file log": true,
                      "Enable console log": false, "Log flush period": 50})");
        f.make(folder);
        return folder;
    }
    navtest::TempDir dir;
    int runs = 0;
};

TEST_F(UnusableFilesAtStart, TheProgramSaysWhyGoesOnAnswersAndClosesInOrder) {
    const auto fifo = [](const char* name) {
        return [name](const fs::path& folder) {
            fs::create_directories((folder / name).parent_path());
            ASSERT_TRUE(navtest::make_fifo(folder / name));
        };
    };
    const auto loop = [](const char* name) {
        return [name](const fs::path& folder) { fs::create_symlink(name, folder / name); };
    };
    const UnusableFile fixtures[] = {
        {"a FIFO among the track files", fifo("tracks/x.trk"), "", "x.trk: not a regular file", "tracks/x.trk"},
        {"a FIFO as the old bookmark file", fifo("waypoints.wpa"), "", "is left where it is: not a regular file",
         "waypoints.wpa"},
        {"an old bookmark file that never ends",
         [](const fs::path& folder) {
             sqlite3* db = nullptr;
             sqlite3_open((folder / "waypoints.wpa").c_str(), &db);
             sqlite3_exec(db,
                          "CREATE TABLE POI_LIST_STRINGS_TBL (POI_ID INTEGER, Name, Description, Address, Phone, "
                          "SoundFileName); INSERT INTO POI_LIST_STRINGS_TBL VALUES (1, 'Home', 'd', 'a', 'p', 's');"
                          "CREATE VIEW POI_LIST_TBL AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM "
                          "r) SELECT n AS rowid, 47.1 AS Latitude, 9.5 AS Longitude, 'wp' AS Type, 0 AS PlaySound, "
                          "0 AS Favorite FROM r",
                          nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "", "reading it took longer than", "waypoints.wpa"},
        {"bookmarks.db a link to itself", loop("bookmarks.db"), "",
         "bookmarks.db): refused: Too many levels of symbolic links", "bookmarks.db"},
        {"default.layout a link to itself", loop("default.layout"), "",
         "default.layout): refused: Too many levels of symbolic links", "default.layout"},
        {"the credentials file a FIFO", fifo("credentials"), R"(, "Online credentials file": "credentials")",
         "credentials, which cannot be read (not a regular file)", "credentials"},
        {"a file named tracks", [](const fs::path& folder) { std::ofstream(folder / "tracks") << "notes"; },
         "", "tracks is a file and is left as it is", "tracks"},
    };
    for (const UnusableFile& f : fixtures) {
        SCOPED_TRACE(f.what);
        const fs::path folder = newFolder(f);
        const fs::file_type kind = fs::symlink_status(folder / f.kept).type();
        const fs::path out = folder / "out.txt", portFile = folder / "port";
        navtest::ProgramProcess program(
            NAV_PROGRAM,
            {"--headless", "--appdir", folder.string(), "--port-file", portFile.string(),
             R"({"server": "127.0.0.1:0")" + f.device + "}"},
            out);
        const int port = navtest::waitForPortFile(program, portFile, 60s);
        ASSERT_GT(port, 0) << navtest::read_text(out);
        const std::string started = navtest::waitUntilStarted(port, 60s);
        EXPECT_EQ(started.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << started;
        EXPECT_TRUE(waitForSaid(folder, out, f.line, 60s))
            << f.line << "\n" << navtest::read_text(folder / "zozodi.log") << navtest::read_text(out);
        const Json::Value closed = navtest::callCommand(port, "zozodi.api.app.close");
        EXPECT_EQ(closed["status"], "success") << closed.toStyledString();
        EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(out);
        EXPECT_EQ(fs::symlink_status(folder / f.kept).type(), kind);
    }
}

// Device data that keeps the remote control off: the program says why on
// stderr, runs without it and ends in order on SIGTERM.
TEST_F(UnusableFilesAtStart, BadServerSettingsKeepTheRemoteControlOffAndTheProgramRuns) {
    const UnusableFile fixtures[] = {
        {"a port beyond 65535", [](const fs::path&) {}, R"({"server": "127.0.0.1:99999"})",
         "remote control: not started: the port \"99999\" of \"server\" is not a number from 0 to 65535", "."},
        {"the token file a folder", [](const fs::path& folder) { fs::create_directory(folder / "token"); },
         R"({"server": "127.0.0.1:0", "server token file": "token"})", "token, which cannot be read (Is a directory)",
         "token"},
    };
    for (const UnusableFile& f : fixtures) {
        SCOPED_TRACE(f.what);
        const fs::path folder = newFolder(f);
        const fs::path out = folder / "out.txt";
        navtest::ProgramProcess program(NAV_PROGRAM, {"--headless", "--appdir", folder.string(), f.device}, out);
        EXPECT_TRUE(waitForSaid(folder, out, f.line, 60s)) << f.line << "\n" << navtest::read_text(out);
        // The start goes on to its first screen.
        EXPECT_TRUE(waitForSaid(folder, out, "CLoaderFSM::finished()", 60s)) << navtest::read_text(out);
        EXPECT_EQ(navtest::read_text(out).find("remote control on"), std::string::npos) << navtest::read_text(out);
        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(out);
        EXPECT_TRUE(fs::exists(folder / f.kept));
    }
}

}  // namespace
