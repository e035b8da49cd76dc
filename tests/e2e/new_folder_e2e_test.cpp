// A new program folder (--appdir on a path that does not exist yet) in a
// window: the start-up wizard's pages and the no-maps screen look exactly as
// they do in a folder that holds copies of the installed resources (texts,
// images, fonts, ...), so no text shows as its raw id; a tap on the no-maps
// screen closes the program; what the program made stays in the new folder,
// and none of the installed resources is copied into it.
//
// The folder with the copies is run first, with its log, to learn each page;
// the new folder has no developer options (no log), so its run waits for
// each page's picture and taps the same places.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "e2e/demo_folder.h"
#include "e2e/window_run.h"
#include "platform/paths.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/device/InstalledResources.h"

namespace demotest {
namespace {

// Whether a top-level entry of a program folder is an installed resource.
bool isInstalledResource(const std::string& entry) {
    for (const char* const* name = zozodi::installedResourceNames; *name; ++name) {
        const std::string n = *name;
        if (n.rfind("*.", 0) == 0 ? fs::path(entry).extension() == n.substr(1)
                                  : platform::equal_ignoring_case(entry, n))
            return true;
    }
    return false;
}

// A program folder holding copies of the build's installed resources, its
// log in a file and the wizard on.
fs::path folderWithResources(const navtest::TempDir& dir) {
    const fs::path folder = dir.path() / "with-resources";
    fs::create_directories(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(NAV_BINARY_DIR) / "apps"))
        if (isInstalledResource(entry.path().filename().string()))
            fs::copy(entry.path(), folder / entry.path().filename(), fs::copy_options::recursive);
    dir.write("with-resources/developer.props", R"({"Usage": "Developer props", "Enable logging": true,
        "Enable file log": true, "Enable console log": false, "Log flush period": 50})");
    return folder;
}

// The wizard's pages of a device without data, then the no-maps screen:
// the line the log shows, and where a tap goes on (fractions of the
// window; the bar buttons are the left and right quarters of the bottom
// 0.12).
struct Step {
    const char* line;
    float x, y;
};
const Step kSteps[] = {
    {"try reenter zozodi.frame.state.loader.languages", 0.875f, 0.94f},  // Next
    {"try enter zozodi.state.frame.wzd.diagset", 0.875f, 0.94f},         // Next
    {"try enter zozodi.state.settings.voiceguidanceset", 0.875f, 0.94f}, // the time zone: Next
    {"try enter zozodi.state.frame.wzd.locationmanager", 0.125f, 0.94f}, // no source starts: Skip
    {"try enter zozodi.state.frame.wzd.inetconn", 0.875f, 0.94f},        // no connection: Next
    {"try enter zozodi.frame.state.not_found", 0.5f, 0.5f},              // a tap closes the program
};

// No position source starts, whatever runs on the machine.
const char* const kDeviceData = R"({"gpsd server": "127.0.0.1:1"})";

bool samePicture(const Picture& a, const Picture& b) {
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

// The window once two screenshots in a row agree.
std::optional<Picture> settledPicture(const fs::path& folder) {
    std::optional<Picture> last;
    const auto until = std::chrono::steady_clock::now() + navtest::patient(30s);
    while (std::chrono::steady_clock::now() < until) {
        std::optional<Picture> now = windowPicture(folder);
        if (now && last && samePicture(*now, *last)) return now;
        last = std::move(now);
        std::this_thread::sleep_for(200ms);
    }
    return std::nullopt;
}

// Whether the window comes to show `expected`.
bool comesToShow(const fs::path& folder, const Picture& expected) {
    const auto until = std::chrono::steady_clock::now() + navtest::patient(60s);
    while (std::chrono::steady_clock::now() < until) {
        if (const std::optional<Picture> now = windowPicture(folder); now && samePicture(*now, expected)) return true;
        std::this_thread::sleep_for(200ms);
    }
    return false;
}

TEST(NewFolderUnderXvfb, ShowsTheWizardAndTheNoMapsScreenAsAFolderWithTheResourcesDoes) {
    if (const std::string missing = windowTestMissing(); !missing.empty())
        GTEST_SKIP() << missing << " (ctest -R NewFolder.UnderXvfb)";
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{800, 480}, Size{480, 800}, Size{1280, 720}}) {
        const std::string screen = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(screen);
        const auto tap = [&](const WindowPointer& pointer, const Step& step) {
            return pointer.tapPixel(int(float(size.width) * step.x), int(float(size.height) * step.y));
        };
        navtest::TempDir dir;

        // The pages as a folder with the resources shows them.
        std::vector<Picture> pages;
        {
            const fs::path folder = folderWithResources(dir);
            const fs::path log = folder / "zozodi.log";
            navtest::ProgramProcess program(NAV_PROGRAM, {"--appdir", folder.string(), "--screen", screen, kDeviceData},
                                            dir.path() / "with-resources.txt");
            WindowPointer pointer(zozodi::shellWindowTitle);
            for (const Step& step : kSteps) {
                ASSERT_TRUE(waitForLog(log, step.line, 120s)) << step.line << "\n" << navtest::read_text(log);
                std::optional<Picture> page = settledPicture(folder);
                ASSERT_TRUE(page) << "no settled picture of " << step.line;
                pages.push_back(std::move(*page));
                ASSERT_TRUE(tap(pointer, step));
            }
            EXPECT_EQ(program.wait(60s), 0) << "the tap on the no-maps screen closes the program";
        }

        // The new folder, made by the program.
        const fs::path folder = dir.path() / "new";
        {
            navtest::ProgramProcess program(NAV_PROGRAM, {"--appdir", folder.string(), "--screen", screen, kDeviceData},
                                            dir.path() / "new.txt");
            WindowPointer pointer(zozodi::shellWindowTitle);
            for (size_t i = 0; i < pages.size(); ++i) {
                ASSERT_TRUE(comesToShow(folder, pages[i]))
                    << "not as with the resources: " << kSteps[i].line << "; the new folder's picture is "
                    << (folder / "screenshots/window.png") << "\n"
                    << navtest::read_text(dir.path() / "new.txt");
                ASSERT_TRUE(tap(pointer, kSteps[i]));
            }
            EXPECT_EQ(program.wait(60s), 0) << "the tap on the no-maps screen closes the program";
        }
        EXPECT_TRUE(fs::exists(folder / "settings.db")) << "the answers are kept in the program folder";
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            EXPECT_FALSE(isInstalledResource(entry.path().filename().string()))
                << entry.path() << " was made in the program folder";
    }
}

}  // namespace
}  // namespace demotest
