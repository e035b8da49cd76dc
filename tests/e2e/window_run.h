#pragma once
// The program as the window tests run it: on a copy of the demo folder, in an
// 800x480 window (or the size asked for) under the virtual X server, with
// its remote control on a free port; started, waited for until its map root
// is shown, with the pointer that taps it and the screen's size as the
// program gives it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/demo_folder.h"
#include "e2e/window_pointer.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/device/SingleInstance.h"
#include "zozodi/graphics/CRectF.h"

namespace demotest {

struct WindowRun {
    navtest::TempDir dir;
    // Ready before the start, for tests that prepare the folder first.
    const fs::path folder = copyDemoFolder(dir);
    const fs::path log = folder / "zozodi.log";
    int port = 0;
    std::unique_ptr<navtest::ProgramProcess> program;
    std::unique_ptr<WindowPointer> pointer;
    float W = 0, H = 0;      // the screen in millimetres
    float pxX = 0, pxY = 0;  // pixels a millimetre
    // The window's size in pixels (`--screen`); set before start().
    std::string screen = "800x480";

    // Call through ASSERT_NO_FATAL_FAILURE.
    void start() {
        port = navtest::freeLoopbackPort();
        const std::string server = "{\"server\": \"127.0.0.1:" + std::to_string(port) + "\"}";
        program = std::make_unique<navtest::ProgramProcess>(
            NAV_PROGRAM, std::vector<std::string>{"--appdir", folder.string(), "--screen", screen, server},
            dir.path() / "out.txt");
        ASSERT_TRUE(waitForLog(log, mapRootLine, std::chrono::seconds(120))) << navtest::read_text(log);
        pointer = std::make_unique<WindowPointer>(port, zozodi::shellWindowTitle);
        ASSERT_TRUE(pointer->ready());
        const Json::Value size = navtest::callCommand(port, "zozodi.api.app.getScreenDimensions")["result"];
        W = size["width"].asFloat();
        H = size["height"].asFloat();
        ASSERT_GT(W, 0.0f);
        ASSERT_GT(H, 0.0f);
        pxX = size["pixelWidth"].asFloat() / W;
        pxY = size["pixelHeight"].asFloat() / H;
    }

    // What the program wrote on its console.
    std::string output() const { return navtest::read_text(dir.path() / "out.txt"); }
};

// The window as the program's own screenshot shows it.
inline std::optional<Picture> windowPicture(const fs::path& folder) {
    const std::string reply = zozodi::SingleInstance::send(folder.string(), "screenshot", 10000);
    if (reply.rfind("ok ", 0) != 0) return std::nullopt;
    return read_png(reply.substr(3));
}

// Cell `index` of a page's bar of four (the bottom 0.12 of the screen).
inline zozodi::CRectF barCell(float W, float H, int index) {
    return {W * 0.25f * float(index), H - 0.12f * H, W * 0.25f, 0.12f * H};
}

// The main menu's seventh button, the route's: four rows in two columns.
inline zozodi::CRectF mainMenuRoute(float W, float H) {
    const float s = 0.02f * H, top = 0.09f * H, height = 0.88f * H - top;
    const zozodi::CRectF grid{4 * s, top + s, W - 8 * s, height - 2 * s};
    const float bw = (grid.width - s) * 0.5f, bh = (grid.height - 3 * s) / 4;
    return {grid.x + bw + s, grid.y + 2 * (bh + s), bw, bh};
}

// A button of the route screen's menus in the two-column grid under the
// info line: `row` 0 is the first row below it.
inline zozodi::CRectF routeMenuButton(float W, float H, int row, int column) {
    const float a = 0.02f * H, top = 0.09f * H;
    const float r = ((0.88f * H - top) - a) * 0.25f - a, g = (W - 3 * a) * 0.5f;
    return {column == 0 ? a : 2 * a + g, top + a + float(row + 1) * (r + a), g, r};
}

}  // namespace demotest
