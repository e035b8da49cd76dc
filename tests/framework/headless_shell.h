#pragma once
// A fixture base: a 320 x 240 headless window whose surface has 25.4 dpi (one
// millimetre a pixel), and a main thread over both, installed as the shell's.
#include <gtest/gtest.h>

#include <memory>

#include "platform/window.h"
#include "zozodi/framework/CMainThreadProc.h"
#include "zozodi/framework/ShellState.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"

namespace frametest {

class HeadlessShellTest : public ::testing::Test {
protected:
    // Call under ASSERT_NO_FATAL_FAILURE: a surface that cannot be made ends the test.
    void openShell(platform::Window_procedure procedure) {
        platform::Window_config config;
        config.width = 320;
        config.height = 240;
        config.kind = platform::Window_kind::headless;
        window = platform::create_window(config, std::move(procedure));
        gc = new zozodi::CGraphContext_WinCE_GDI_AGG_565();
        ASSERT_TRUE(gc->init(320, 240));
        gc->setDPI(25.4f, 25.4f);
        proc = new zozodi::CMainThreadProc();
        proc->setWindow(window.get());
        proc->setGraphContext(gc);
        zozodi::shell_set_main_window(window.get());
        zozodi::shell_set_main_thread(proc);
    }

    std::unique_ptr<platform::Window> window;
    zozodi::CRefPtr<zozodi::CGraphContext_WinCE_GDI_AGG_565> gc;
    zozodi::CRefPtr<zozodi::CMainThreadProc> proc;
};

}  // namespace frametest
