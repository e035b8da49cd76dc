// The shell's pieces that need no process of their own: the command line,
// the window procedure's own messages and the wake lock.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/window.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "navcore/version.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/device/CPowerManager.h"
#include "zozodi/device/CWakeLockThread.h"
#include "zozodi/device/ShellArguments.h"
#include "zozodi/framework/ShellState.h"

namespace {

using namespace zozodi;

// Each case lists the arguments that follow the program name. The third case shows that JSON text
// split over two arguments is joined with one space, so "{\"server\":" and "\"5588\"}" become
// "{\"server\": \"5588\"}". The fifth case shows that options may come after the JSON. A missing
// or empty --appdir value, or an option the parser does not know, is refused.
TEST(ShellArguments, OptionsAndTheJsonText) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        std::string appDir, commandLine;
        bool headless, help;
    } cases[] = {
        {{}, true, "", "", false, false},
        {{"--appdir", "/opt/nav", "--headless"}, true, "/opt/nav", "", true, false},
        {{"{\"server\":", "\"5588\"}"}, true, "", "{\"server\": \"5588\"}", false, false},
        {{"--help"}, true, "", "", false, true},
        {{"{\"a\": 1}", "--appdir", "x"}, true, "x", "{\"a\": 1}", false, false},
        {{"--appdir"}, false, "", "", false, false},
        {{"--appdir", ""}, false, "", "", false, false},
        {{"--fullscreen"}, false, "", "", false, false},
    };
    for (const Case& c : cases) {
        // The parser receives a full argv, as main would, so the program name goes in front of the
        // case's arguments.
        std::vector<const char*> argv{"zozodi"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ShellOptions options;
        std::string error;
        const bool ok = parseShellArguments(int(argv.size()), argv.data(), options, error);
        // The first argument labels any failure; an empty case would index past the end, so it
        // gets "(none)" instead.
        const std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(ok, c.ok) << label;
        // On a refusal the test checks only that an error text was given; what the options hold
        // then is not checked.
        if (!ok) {
            EXPECT_FALSE(error.empty()) << label;
            continue;
        }
        EXPECT_EQ(options.appDir, c.appDir) << label;
        EXPECT_EQ(options.commandLine, c.commandLine) << label;
        EXPECT_EQ(options.headless, c.headless) << label;
        EXPECT_EQ(options.help, c.help) << label;
    }
}

// Without --screen the size is 800x480. The cases show that the width may not go below 320 and the
// height may not go above 4096. The separator must be a lowercase x, with exactly two unsigned
// numbers. A width too large for the parser is refused rather than wrapped.
TEST(ShellArguments, ScreenSizes) {
    struct Case {
        std::vector<const char*> args;
        int width, height;  // 0: refused
    } cases[] = {
        {{}, 800, 480},
        {{"--screen", "1024x600"}, 1024, 600},
        {{"--screen", "480x800"}, 480, 800},  // portrait
        {{"--screen", "320x4096"}, 320, 4096},
        {{"--screen", "319x480"}, 0, 0},
        {{"--screen", "800x4097"}, 0, 0},
        {{"--screen", "800X480"}, 0, 0},
        {{"--screen", "800x"}, 0, 0},
        {{"--screen", "-800x480"}, 0, 0},
        {{"--screen", "800x480x2"}, 0, 0},
        {{"--screen", "99999999999x480"}, 0, 0},
        {{"--screen"}, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"zozodi"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // The value after --screen is the label; both the no-argument case and the lone "--screen"
        // case have fewer than two entries, so both show "(default)".
        const std::string label = c.args.size() > 1 ? c.args[1] : "(default)";
        ShellOptions options;
        std::string error;
        const bool ok = parseShellArguments(int(argv.size()), argv.data(), options, error);
        // A case expects success exactly when its width is nonzero, since 0 marks a refused size.
        EXPECT_EQ(ok, c.width != 0) << label;
        if (!ok) {
            // Every kind of bad size has to report the same usage text.
            EXPECT_NE(error.find("--screen needs WIDTHxHEIGHT"), std::string::npos) << label << ": " << error;
            continue;
        }
        EXPECT_EQ(options.screenWidth, c.width) << label;
        EXPECT_EQ(options.screenHeight, c.height) << label;
        // The size value must not be taken as JSON command line text.
        EXPECT_TRUE(options.commandLine.empty()) << label;
    }
}

TEST(ShellArguments, PortFileIsNamedAndWrittenWhole) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        const char* portFile;
    } cases[] = {
        {{"--port-file", "/tmp/p"}, true, "/tmp/p"},
        {{"{\"server\": \":0\"}", "--port-file", "p.txt"}, true, "p.txt"},
        {{"--port-file"}, false, ""},
        {{"--port-file", ""}, false, ""},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"zozodi"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ShellOptions options;
        std::string error;
        // The argument count labels the case, because the first argument is not the option in
        // every case.
        EXPECT_EQ(parseShellArguments(int(argv.size()), argv.data(), options, error), c.ok) << c.args.size();
        if (c.ok) EXPECT_EQ(options.portFile, c.portFile);
        else EXPECT_NE(error.find("--port-file needs a file name"), std::string::npos) << error;
    }
    navtest::TempDir dir;
    const std::string file = (dir.path() / "port").string();
    // The file must hold the port followed by one newline, and no ".partial" file may be left
    // beside it.
    ASSERT_TRUE(writePortFile(file, "40123"));
    EXPECT_EQ(navtest::read_text(file), "40123\n");
    EXPECT_FALSE(std::filesystem::exists(file + ".partial"));
    // A folder that is not there: nothing written, false.
    EXPECT_FALSE(writePortFile((dir.path() / "none" / "port").string(), "1"));
}

// An existing folder is accepted. Missing folders are created, including a missing parent level. A
// path that names a file, or lies below a file, fails with an error that quotes the path.
TEST(ShellArguments, TheProgramFolderIsCreatedPrivateWhenMissing) {
    navtest::TempDir dir;
    const std::string file = dir.write("a-file", "x").string();
    struct Case {
        std::string path;
        const char* error;  // null: a folder afterwards
    } cases[] = {
        {dir.str(), nullptr},
        {(dir.path() / "new").string(), nullptr},
        {(dir.path() / "deeper" / "still").string(), nullptr},
        {file, "exists and is not a folder"},
        {file + "/below", "cannot use the program folder"},
    };
    for (const Case& c : cases) {
        std::string error;
        const bool ok = prepareProgramFolder(c.path, error);
        EXPECT_EQ(ok, c.error == nullptr) << c.path;
        if (!ok) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_NE(error.find(c.path), std::string::npos) << error;
            continue;
        }
        struct stat st {};
        ASSERT_EQ(::stat(c.path.c_str(), &st), 0) << c.path;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.path;
        // Only folders the call created are checked for mode 0700; the 0777 mask drops the
        // file-type bits, so only the permission bits are compared.
        if (c.path != dir.str()) EXPECT_EQ(st.st_mode & 0777, 0700u) << c.path;
    }
}

// Each test gets a fresh headless window that sends its messages to shellWindowProcedure.
class ShellWindow : public testing::Test {
protected:
    void SetUp() override {
        platform::Window_config config;
        config.kind = platform::Window_kind::headless;
        window = platform::create_window(config, shellWindowProcedure);
        ASSERT_TRUE(window);
    }
    void TearDown() override {
        // The display flag is read through a free function, so it outlives the window; setting it
        // back to on keeps one test's wm_show_app 0 from leaking into the next.
        shell_set_display_on(true);
        // An About box a test left open goes with its window.
        window->inject_key(platform::vk_escape, true);
        // Injected keys and posted messages sit in a queue until deliver pumps them to the
        // procedure.
        deliver();
    }
    void deliver() { window->pump(0); }

    std::unique_ptr<platform::Window> window;
};

// wm_show_app with 0 hides the window and clears the display flag, and with 1 it shows both again.
// wm_bring_to_front in between must not change the flag.
TEST_F(ShellWindow, ShowMessageSwitchesTheDisplayFlagAndTheWindow) {
    window->post(wm_show_app, 0);
    deliver();
    EXPECT_FALSE(shell_display_on());
    EXPECT_FALSE(window->visible());
    // Bringing to the front leaves the flag alone.
    window->post(wm_bring_to_front);
    deliver();
    EXPECT_FALSE(shell_display_on());
    window->post(wm_show_app, 1);
    deliver();
    EXPECT_TRUE(shell_display_on());
    EXPECT_TRUE(window->visible());
}

// Ctrl is pressed and never released, so the second 'Q' and the 'A' both arrive with Ctrl held.
// Ctrl+Q must neither open the box nor destroy the window.
TEST_F(ShellWindow, CtrlAOpensTheAboutBoxAndCtrlQDoesNothing) {
    navtest::LogCapture log;
    window->inject_key('Q', true);  // without Ctrl: nothing
    window->inject_key(platform::vk_control, true);
    window->inject_key('Q', true);
    deliver();
    EXPECT_FALSE(log.contains("AboutDlgProc()"));
    window->inject_key('A', true);
    deliver();
    EXPECT_TRUE(log.contains("AboutDlgProc()"));
    // The about text has to contain the navcore version text.
    EXPECT_NE(aboutText().find(navcore_version_text().c_str()), std::string::npos);
    EXPECT_FALSE(window->destroyed());
}

// Where no message box can open (here: headless) the program's own box
// comes up; Enter, Escape or a tap closes it, and only an open box.
TEST_F(ShellWindow, OwnAboutBoxClosesOnATapOrEnter) {
    // Each way of closing the box is a function pointer, so the loop runs the same open and close
    // steps for all three.
    struct Close {
        const char* name;
        void (*close)(platform::Window&);
    } closes[] = {
        {"Enter", [](platform::Window& w) { w.inject_key(platform::vk_return, true); }},
        {"Escape", [](platform::Window& w) { w.inject_key(platform::vk_escape, true); }},
        {"tap", [](platform::Window& w) { w.inject_pointer(platform::wm_lbuttonup, 10, 10); }},
    };
    for (const Close& c : closes) {
        navtest::LogCapture log;
        // Both keys are released before delivery, so Ctrl is not held when Enter, Escape or the
        // tap arrives.
        window->inject_key(platform::vk_control, true);
        window->inject_key('A', true);
        window->inject_key('A', false);
        window->inject_key(platform::vk_control, false);
        deliver();
        EXPECT_TRUE(log.contains("About box drawn in the window")) << c.name;
        c.close(*window);
        deliver();
        EXPECT_TRUE(log.contains("About box closed")) << c.name;
        // Closed once: the next key or tap is the screen's again.
        const size_t lines = log.lines().size();
        c.close(*window);
        deliver();
        EXPECT_EQ(log.lines().size(), lines) << c.name;
    }
}

// The limit is one hour on AC and 15 minutes on battery. The device is kept awake while now minus
// the last movement is below the limit. On battery, with lastMove at 1000000, a now of 1899999
// keeps it awake and 1900000 lets it sleep. A now before the last movement also keeps it awake.
TEST(WakeLockThread, HoldsTheDeviceAwakeOnlyWhileTheVehicleMovedRecently) {
    uint64_t lastMove = 1000000;
    // The lambda captures the local lastMove by reference, so the source is cleared at the end,
    // before that variable goes away.
    CWakeLockThread::setLastMovementSource([&] { return lastMove; });
    CRefPtr<CWakeLockThread> wake(new CWakeLockThread());
    // The limit follows the machine's real power state, so the cases hold on AC and on battery
    // alike.
    const bool ac = power_manager().isOnACPower();
    const uint64_t limitMs = ac ? 3600000 : 900000;
    struct Case {
        uint64_t now;
        bool keep;
    } cases[] = {{lastMove, true}, {lastMove + limitMs - 1, true}, {lastMove + limitMs, false},
                 {lastMove + 10 * limitMs, false}, {lastMove - 5, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(wake->check(c.now), c.keep) << c.now - lastMove;
        // The result of check and the power manager's keepAwake must agree in each case.
        EXPECT_EQ(power_manager().keepAwake(), c.keep);
    }
    CWakeLockThread::setLastMovementSource({});
}

}  // namespace
