#pragma once
// The program's application object over a headless 96 x 72 mm screen,
// started the way the shell starts it: a start-up machine of the test's own
// runs first and "zozodi.event.finit" makes the object build its screens.
// The program folder is a fresh one; the folder, the shell's settings and
// the process-wide wiring are put back afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/app_test_support.h"
#include "framework/headless_shell.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "support/slowness.h"
#include "zozodi/app/REvezOdidevuZuz.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/ShellState.h"

namespace apptest {

class AppObjectTest : public frametest::HeadlessShellTest, public WiringScope {
protected:
    void SetUp() override {
        keepWiring();
        platform::set_app_directory(folder.str());
        mainEQ().dispatch();
        ASSERT_NO_FATAL_FAILURE(openShell([](platform::Window&, const platform::Window_message&) {}));
        shell_set_start_fsm_key(IdleMachine::classInfo().name);
    }
    void TearDown() override {
        releaseApp();
        restoreProcess();
    }

    // Makes the object (under ASSERT_NO_FATAL_FAILURE).
    void create() {
        CBaseApp::Create(REvezOdidevuZuz::classKey, CRectF{0, 0, 96, 72}, 0);
        assignCast(app, CBaseApp::getInstance());
        ASSERT_TRUE(app);
        baseline = app->refCount();
    }
    void finit() {
        mainEQ().post(CRefPtr<CEvent>(new CFinitEvent()));
        mainEQ().dispatch();
    }
    // "AppInit" holds the object while it runs; it lets go at its end.
    bool waitForInitThread() {
        const auto until = std::chrono::steady_clock::now() + navtest::patient(std::chrono::seconds(20));
        while (app->refCount() > baseline && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return app->refCount() == baseline;
    }
    // The two halves of TearDown, for fixtures that put back more between
    // them: the object goes once "AppInit" let go of it, and the shell
    // forgets its window, main thread and start-up machine; then the
    // program folder and the wiring are put back.
    void releaseApp() {
        if (app) waitForInitThread();
        app.reset();
        CBaseApp::releaseInstance();
        mainEQ().dispatch();
        shell_set_main_thread(nullptr);
        shell_set_main_window(nullptr);
        shell_set_start_fsm_key("zozodi.fsm.loader");
    }
    void restoreProcess() {
        restoreWiring();
    }

    navtest::TempDir folder;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    CRefPtr<REvezOdidevuZuz> app;
    int32_t baseline = 0;
};

}  // namespace apptest
