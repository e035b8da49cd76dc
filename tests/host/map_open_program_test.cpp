// The program over program folders that would lock the user out: a "maps"
// that is empty, a remembered map found damaged once it is in use, and a
// remembered map that is a FIFO. The program always reaches a screen the
// user can act on, and the next start too.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "navcore/store2/db_format.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/program_process.h"
#include "support/temp_dir.h"
#include "support/slowness.h"
#include "zozodi/device/SingleInstance.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/host/MapSettings.h"

namespace hosttest {
namespace {

using namespace std::chrono_literals;

bool waitForLog(const std::filesystem::path& log, const std::string& text, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + navtest::patient(limit);
    while (std::chrono::steady_clock::now() < until) {
        if (navtest::read_text(log).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(MapOpenProgram, AnEmptyMapsFolderShowsTheNoMapsScreenAfterTheStart) {
    navtest::TempDir dir;
    dir.write("developer.props", R"({"Usage": "Developer props", "Enable logging": true, "Enable file log": true,
                                    "Enable console log": false, "Log flush period": 50})");
    std::filesystem::create_directories(dir.path() / "maps");
    navtest::ProgramProcess program(NAV_PROGRAM, {"--headless", "--appdir", dir.str()}, dir.path() / "out.txt");
    const std::filesystem::path log = dir.path() / "zozodi.log";

    ASSERT_TRUE(waitForLog(log, "CLoaderFSM::finished()", 60s)) << navtest::read_text(log);
    EXPECT_TRUE(waitForLog(log, "zozodi::CFSM::handle(zozodi.event.map_not_found) try enter zozodi.frame.state.not_found",
                           30s))
        << navtest::read_text(log);
    // The screen is the map-opening root's, drawn: the paint's line can reach
    // the log after the state's.
    EXPECT_TRUE(waitForLog(log, "m_Root is zozodi.map_open.root", 30s)) << navtest::read_text(log);
    const std::string text = navtest::read_text(log);
    EXPECT_NE(text.find("CCheckMapState::reenter(): no maps"), std::string::npos);
    const std::string reply = zozodi::SingleInstance::send(dir.str(), "screenshot", 10000);
    EXPECT_EQ(reply.rfind("ok ", 0), 0u) << reply;

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(30s), 0) << navtest::read_text(dir.path() / "out.txt");
}

// The demo town with one bit flipped in every map block: the header,
// the metadata and the indexes open, and the first drawing (or matching)
// reads a block that fails its checksum.
std::string townWithDamagedBlocks() {
    std::string bytes = navtest::read_text(std::filesystem::path(NAV_BINARY_DIR) / "maps/demo-town.ndb");
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const navcore::Db_header_fmt header = navcore::Db_header_fmt::decode(data);
    int damaged = 0;
    for (uint64_t at = header.header_size; at + header.page_size <= bytes.size(); at += header.page_size) {
        if (navcore::Store2_page(data + at).tag() != navcore::Store2_page::tag_map_block) continue;
        bytes[at + navcore::Store2_page::header_size + 5] ^= 0x10;
        ++damaged;
    }
    EXPECT_GT(damaged, 0);
    return bytes;
}

// A program folder whose settings remember `map` (a path the program
// resolves against its folder).
void rememberMap(const navtest::TempDir& dir, const std::string& map) {
    navtest::AppDirectoryGuard guard;
    platform::set_app_directory(dir.str());
    zozodi::CProfile profile;
    profile.Init(zozodi::CPath("settings.db"));
    zozodi::MapSettingsList list(profile);
    list.load();
    zozodi::MapSettings::setActive(list, zozodi::CString(map.c_str()));
    ASSERT_TRUE(profile.saveAll());
}

class LockedOutStart : public testing::Test {
protected:
    void SetUp() override {
        dir.write("developer.props", R"({"Usage": "Developer props", "Enable logging": true, "Enable file log": true,
                                        "Enable console log": false, "Log flush period": 50})");
        const std::filesystem::path apps = std::filesystem::path(NAV_BINARY_DIR) / "apps";
        // The map style and its fonts: the map screen draws the town.
        for (const char* part : {"default.props", "fonts"})
            std::filesystem::copy(apps / part, dir.path() / part, std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(dir.path() / "maps");
        // Another map to choose from the list.
        std::filesystem::copy_file(std::filesystem::path(NAV_BINARY_DIR) / "maps/demo-town.ndb",
                                   dir.path() / "maps/other.ndb");
    }
    // One start: waits for `line` in the log, then the program must still
    // answer and end in order.
    void start(const std::string& line, const std::string& run) {
        SCOPED_TRACE(run);
        std::filesystem::remove(log());
        navtest::ProgramProcess program(NAV_PROGRAM, {"--headless", "--appdir", dir.str()}, dir.path() / "out.txt");
        EXPECT_TRUE(waitForLog(log(), line, 120s)) << navtest::read_text(log());
        // The user can act: the screen is up and the program answers.
        EXPECT_TRUE(waitForLog(log(), "m_Root is zozodi.map_open.root", 30s)) << navtest::read_text(log());
        const std::string reply = zozodi::SingleInstance::send(dir.str(), "screenshot", 20000);
        EXPECT_EQ(reply.rfind("ok ", 0), 0u) << reply;
        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
    }
    std::filesystem::path log() const { return dir.path() / "zozodi.log"; }

    navtest::TempDir dir;
};

TEST_F(LockedOutStart, ARememberedMapFoundDamagedInUseShowsTheFailureAndTheNextStartTheList) {
    dir.write("maps/town.ndb", townWithDamagedBlocks());
    ASSERT_NO_FATAL_FAILURE(rememberMap(dir, "maps/town.ndb"));
    start("try enter zozodi.frame.state.error_open", "first start");
    const std::string first = navtest::read_text(log());
    EXPECT_NE(first.find("COpeningState::run(maps/town.ndb): opened"), std::string::npos) << "it opened";
    EXPECT_NE(first.find("refuse_damaged_map(): "), std::string::npos);
    EXPECT_NE(first.find("no longer the remembered map"), std::string::npos);
    // The map is not opened again: the list shows.
    start("try enter zozodi.frame.state.found", "second start");
    EXPECT_EQ(navtest::read_text(log()).find("opening the remembered map"), std::string::npos);
}

TEST_F(LockedOutStart, ARememberedMapThatIsAFifoIsRefusedAtOnceAndTheNextStartShowsTheList) {
    ASSERT_EQ(::mkfifo((dir.path() / "maps/town.ndb").c_str(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(rememberMap(dir, "maps/town.ndb"));
    start("try enter zozodi.frame.state.error_open", "first start");
    EXPECT_NE(navtest::read_text(log()).find("maps/town.ndb"), std::string::npos);
    start("try enter zozodi.frame.state.found", "second start");
    EXPECT_EQ(navtest::read_text(log()).find("opening the remembered map"), std::string::npos);
}

}  // namespace
}  // namespace hosttest
