// The demo started on every screen shape the program accepts, from a strip
// of 4096 x 320 pixels to a column of 320 x 4096: the map screen, its
// navigation view and its panels are laid out and drawn for a few seconds
// of the replayed drive, the screenshots have the screen's size, and the
// program ends cleanly (under the sanitizers of the test build a fault in
// any drawing would end it otherwise).
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "demo_folder.h"
#include "support/program_process.h"
#include "support/screen_shapes.h"
#include "support/temp_dir.h"
#include "zozodi/device/SingleInstance.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct ShapeRun {
    navtest::ScreenShape shape;
    navtest::TempDir dir;
    fs::path folder;
    std::unique_ptr<navtest::ProgramProcess> program;
};

TEST(DemoScreenShapes, TheMapScreenIsDrawnOnEveryAcceptedShape) {
    // All the starts at once: each waits mostly for its map.
    std::vector<std::unique_ptr<ShapeRun>> runs;
    for (const navtest::ScreenShape& shape : navtest::accepted_screen_shapes()) {
        auto run = std::make_unique<ShapeRun>();
        run->shape = shape;
        run->folder = demotest::copyDemoFolder(run->dir);
        const std::string screen = std::to_string(shape.widthPx) + "x" + std::to_string(shape.heightPx);
        run->program = std::make_unique<navtest::ProgramProcess>(
            NAV_PROGRAM, std::vector<std::string>{"--headless", "--appdir", run->folder.string(), "--screen", screen},
            run->dir.path() / "out.txt");
        runs.push_back(std::move(run));
    }
    for (const auto& run : runs) {
        const std::string& name = run->shape.name;
        const fs::path log = run->folder / "zozodi.log";
        ASSERT_TRUE(demotest::waitForLog(log, demotest::mapRootLine, 180s)) << name << "\n" << navtest::read_text(log);
        // A few fixes of the drive reach the navigation view between the pictures.
        for (int shot = 0; shot < 3; ++shot) {
            std::this_thread::sleep_for(1s);
            // A 4096 x 4096 picture takes seconds to encode under the
            // sanitizers, more with six programs and other tests running.
            const std::string reply = zozodi::SingleInstance::send(run->folder.string(), "screenshot", 90000);
            ASSERT_EQ(reply.rfind("ok ", 0), 0u) << name << ": " << reply << "\nthe program's output:\n"
                                                 << navtest::read_text(run->dir.path() / "out.txt");
            std::string why;
            const std::optional<demotest::Picture> picture = navtest::read_png(reply.substr(3), &why);
            ASSERT_TRUE(picture) << name << ": " << why;
            EXPECT_EQ(picture->width, run->shape.widthPx) << name;
            EXPECT_EQ(picture->height, run->shape.heightPx) << name;
        }
    }
    for (const auto& run : runs) {
        run->program->signal(SIGTERM);
        const std::string out = run->dir.path() / "out.txt";
        EXPECT_EQ(run->program->wait(60s), 0) << run->shape.name << "\n" << navtest::read_text(out);
        EXPECT_EQ(navtest::read_text(out).find("runtime error"), std::string::npos) << run->shape.name;
    }
}

}  // namespace
