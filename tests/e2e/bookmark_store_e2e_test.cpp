// A bookmark set from the map's context menu in the running program's
// window: the star shows at the place, and bookmarks.db keeps the bookmark
// across the close and a second start.
#include <gtest/gtest.h>
#include <json/writer.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "demo_folder.h"
#include "support/command_run.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "support/temp_dir.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/device/SingleInstance.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using demotest::copyDemoFolder;
using demotest::mapRootLine;
using demotest::Picture;
using demotest::waitForLog;

// A tap (press and release) at a pixel of the program's window.
bool tap(int x, int y) {
    const std::string command = std::string("xdotool search --sync --onlyvisible --name '") +
                                zozodi::shellWindowTitle + "' mousemove --window %1 " + std::to_string(x) + " " +
                                std::to_string(y) + " click 1";
    return navtest::run_command(command).status == 0;
}

std::optional<Picture> screenshot(const fs::path& folder) {
    const std::string reply = zozodi::SingleInstance::send(folder.string(), "screenshot", 10000);
    if (reply.rfind("ok ", 0) != 0) return std::nullopt;
    return navtest::read_png(reply.substr(3));
}

// Pixels of a square of side 2r + 1 around (x, y) that differ.
int differences(const Picture& a, const Picture& b, int x, int y, int r) {
    int n = 0;
    for (int j = std::max(0, y - r); j <= std::min(a.height - 1, y + r); ++j)
        for (int i = std::max(0, x - r); i <= std::min(a.width - 1, x + r); ++i) n += a.at(i, j) != b.at(i, j);
    return n;
}

// Polls screenshots until the square around (x, y) differs from `before`.
std::optional<Picture> waitForChange(const fs::path& folder, const Picture& before, int x, int y, int r) {
    for (int attempt = 0; attempt < 150; ++attempt) {
        std::optional<Picture> now = screenshot(folder);
        if (now && now->width == before.width && differences(before, *now, x, y, r) > 0) return now;
        std::this_thread::sleep_for(200ms);
    }
    return std::nullopt;
}

// A picture of the window once the point (`x`, `y`) differs from `before`
// and holds still between two pictures: the context menu drawn over a map
// that the replayed drive may still be moving.
std::optional<Picture> waitForSteadyChange(const fs::path& folder, const Picture& before, int x, int y, int r) {
    std::optional<Picture> previous;
    const auto until = std::chrono::steady_clock::now() + navtest::patient(30s);
    while (std::chrono::steady_clock::now() < until) {
        std::optional<Picture> now = screenshot(folder);
        if (now && now->width == before.width && differences(before, *now, x, y, r) > 0) {
            if (previous && differences(*previous, *now, x, y, r) == 0) return now;
            previous = now;
        }
        std::this_thread::sleep_for(200ms);
    }
    return std::nullopt;
}

std::string rows(const fs::path& db) {
    return navtest::run_command("sqlite3 -readonly '" + db.string() + "' 'SELECT id, name, lat, lon FROM bmmain'").out;
}

TEST(BookmarkStoreUnderXvfb, ABookmarkFromTheMapMenuShowsItsStarAndOutlivesTwoStarts) {
    if (!std::getenv("NAV_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run only (ctest -R BookmarkStore.UnderXvfb)";
    if (navtest::run_command("command -v xdotool").status != 0) GTEST_SKIP() << "xdotool is not installed";
    navtest::TempDir dir;
    const fs::path folder = copyDemoFolder(dir);
    const fs::path log = folder / "zozodi.log";
    const fs::path portFile = dir.path() / "port";
    Json::Value box;
    {
        navtest::ProgramProcess program(NAV_PROGRAM,
                                        {"--screen", "800x480", "--appdir", folder.string(), "--port-file",
                                         portFile.string(), R"({"server": "127.0.0.1:0"})"},
                                        dir.path() / "out.txt");
        const int port = navtest::waitForPortFile(program, portFile, 120s);
        ASSERT_GT(port, 0) << navtest::read_text(dir.path() / "out.txt");
        ASSERT_TRUE(waitForLog(log, mapRootLine, 120s)) << navtest::read_text(log);
        ASSERT_TRUE(waitForLog(log, "REvezOdidevuZuz::run: the bookmark store is open", 60s));
        const Json::Value screen = navtest::callCommand(port, "zozodi.api.app.getScreenDimensions")["result"];
        const double W = screen["width"].asDouble(), H = screen["height"].asDouble();
        ASSERT_GT(W, 0) << screen.toStyledString();
        const double perMm = screen["pixelWidth"].asDouble() / W;
        const Json::Value maps = navtest::callCommand(port, "zozodi.api.map.getAvailable")["result"];
        ASSERT_EQ(maps.size(), 1u) << maps.toStyledString();
        box = maps[0]["bbox"];

        // A tap on the open map: browse mode, the cursor, the context menu.
        const int mapX = int(0.6 * W * perMm), mapY = int(0.5 * H * perMm);
        const zozodi::CRectF menu = zozodi::AppLayout(float(W), float(H)).contextMenu();
        // The bookmark row above the menu's other rows.
        const float top = 0.2f * menu.height, m = 0.25f * (menu.height - top);
        const int rowX = int((menu.x + menu.width / 2) * perMm), rowY = int((menu.y + top - m / 2) * perMm);
        std::optional<Picture> before = screenshot(folder);
        ASSERT_TRUE(before);
        ASSERT_TRUE(tap(mapX, mapY));
        ASSERT_TRUE(waitForLog(log, "try enter zozodi.fsmstate.framestate.basecm", 60s)) << "no context menu";
        std::optional<Picture> menuShown = waitForSteadyChange(folder, *before, rowX, rowY, 3);
        ASSERT_TRUE(menuShown) << "the context menu was not drawn";
        // The row stores the bookmark; the star stands at the cursor.
        ASSERT_TRUE(tap(rowX, rowY));
        EXPECT_TRUE(waitForChange(folder, *menuShown, mapX, mapY - 10, 12)) << "no star at the cursor";
        ASSERT_TRUE(waitForLog(log, "CBookmarks::save(): ok", 30s))
            << navtest::read_text(log) << "\nthe program's output:\n" << navtest::read_text(dir.path() / "out.txt");

        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
    }
    const std::string stored = rows(folder / "bookmarks.db");
    std::smatch m;
    const std::regex row(R"(^(\d+)\|(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)\|([-0-9.]+)\|([-0-9.]+)\n$)");
    ASSERT_TRUE(std::regex_match(stored, m, row)) << stored;
    const double lat = std::stod(m[3]), lon = std::stod(m[4]);
    EXPECT_GE(lat, box["lat1"].asDouble());
    EXPECT_LE(lat, box["lat2"].asDouble());
    EXPECT_GE(lon, box["lon1"].asDouble());
    EXPECT_LE(lon, box["lon2"].asDouble());

    // A second start finds it and leaves it as it is.
    fs::rename(log, folder / "first-start.log");
    {
        navtest::ProgramProcess program(NAV_PROGRAM, {"--screen", "800x480", "--appdir", folder.string()},
                                        dir.path() / "out2.txt");
        ASSERT_TRUE(waitForLog(log, "REvezOdidevuZuz::run: the bookmark store is open", 120s));
        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(dir.path() / "out2.txt");
    }
    EXPECT_EQ(rows(folder / "bookmarks.db"), stored);
}

}  // namespace
