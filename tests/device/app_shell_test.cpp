// The shell's pieces that need no process of their own: the command line,
// the window procedure's own messages and the wake lock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window.h"
#include "support/log_capture.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/device/CPowerManager.h"
#include "zozodi/device/CWakeLockThread.h"
#include "zozodi/device/ShellArguments.h"
#include "zozodi/framework/ShellState.h"

namespace {

using namespace zozodi;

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
        std::vector<const char*> argv{"zozodi"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ShellOptions options;
        std::string error;
        const bool ok = parseShellArguments(int(argv.size()), argv.data(), options, error);
        const std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(ok, c.ok) << label;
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

class ShellWindow : public testing::Test {
protected:
    void SetUp() override {
        platform::Window_config config;
        config.kind = platform::Window_kind::headless;
        window = platform::create_window(config, shellWindowProcedure);
        ASSERT_TRUE(window);
    }
    void TearDown() override { shell_set_display_on(true); }
    void deliver() { window->pump(0); }

    std::unique_ptr<platform::Window> window;
};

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
    EXPECT_NE(std::string(aboutText()).find("WAYFINDORIX 5"), std::string::npos);
    EXPECT_FALSE(window->destroyed());
}

TEST(WakeLockThread, HoldsTheDeviceAwakeOnlyWhileTheVehicleMovedRecently) {
    uint64_t lastMove = 1000000;
    CWakeLockThread::setLastMovementSource([&] { return lastMove; });
    CRefPtr<CWakeLockThread> wake(new CWakeLockThread());
    const bool ac = power_manager().isOnACPower();
    const uint64_t limitMs = ac ? 3600000 : 900000;
    struct Case {
        uint64_t now;
        bool keep;
    } cases[] = {{lastMove, true}, {lastMove + limitMs - 1, true}, {lastMove + limitMs, false},
                 {lastMove + 10 * limitMs, false}, {lastMove - 5, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(wake->check(c.now), c.keep) << c.now - lastMove;
        EXPECT_EQ(power_manager().keepAwake(), c.keep);
    }
    CWakeLockThread::setLastMovementSource({});
}

}  // namespace
