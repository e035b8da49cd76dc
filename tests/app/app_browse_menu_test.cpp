// A tap on the map of the running application object: the map screen's
// context menu stands at its place in the map root, the tap puts the map
// screen in browse mode with the cursor at the tap, and the menu shows its
// rows beside the cursor, drawn on the headless shell.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/app_test_support.h"
#include "framework/headless_shell.h"
#include "framework/recording_graph_context.h"
#include "platform/paths.h"
#include "support/temp_dir.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/app/REvezOdidevuZuz.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/ShellState.h"
#include "zozodi/mapscreen/CAutoSwitchBrowse2DState.h"
#include "zozodi/mapscreen/CMapMode2DDrawer.h"
#include "zozodi/mapscreen/CNavcoreFSM.h"
#include "zozodi/routescreens/CBaseCMState.h"
#include "zozodi/routescreens/CContextMenuDrawer.h"

namespace apptest {
namespace {

class AppBrowseMenu : public frametest::HeadlessShellTest, public WiringScope {
protected:
    void SetUp() override {
        keepWiring();
        savedAppDir = platform::app_directory();
        platform::set_app_directory(folder.str());
        mainEQ().dispatch();
        ASSERT_NO_FATAL_FAILURE(openShell([](platform::Window&, const platform::Window_message&) {}));
        shell_set_start_fsm_key(IdleMachine::classInfo().name);
        CBaseApp::Create(REvezOdidevuZuz::classKey, CRectF{0, 0, 96, 72}, 0);
        assignCast(app, CBaseApp::getInstance());
        ASSERT_TRUE(app);
        baseline = app->refCount();
        mainEQ().post(CRefPtr<CEvent>(new CFinitEvent()));
        mainEQ().dispatch();
        map = app->findRoot(findClass("zozodi.root.navcore"));
        ASSERT_TRUE(map);
        for (CRefPtr<CFrame> f = map->firstChild(); f; f = f->nextSibling())
            if (f->getFSM() && std::string(f->getFSM()->getClass()->name) == "zozodi.fsm.framefsm.contextmenu")
                menu = f;
    }
    void TearDown() override {
        if (app) {
            // "AppInit" lets go of the object at its end.
            for (int i = 0; i < 4000 && app->refCount() > baseline; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        menu.reset();
        map.reset();
        app.reset();
        CBaseApp::releaseInstance();
        mainEQ().dispatch();
        shell_set_main_thread(nullptr);
        shell_set_main_window(nullptr);
        shell_set_start_fsm_key("zozodi.fsm.loader");
        platform::set_app_directory(savedAppDir);
        restoreWiring();
    }
    void dispatch() {
        for (int i = 0; i < 3; ++i) {
            map->queue().dispatch();
            mainEQ().dispatch();
        }
    }

    navtest::TempDir folder;
    std::string savedAppDir;
    CRefPtr<REvezOdidevuZuz> app;
    int32_t baseline = 0;
    CRefPtr<CRootFrame> map;
    CRefPtr<CFrame> menu;
};

TEST_F(AppBrowseMenu, ATapOnTheMapOpensTheMenuBesideTheCursor) {
    // Row 7 of the map screen: the menu at the left edge, hidden, waiting.
    ASSERT_TRUE(menu);
    const CRectF place = AppLayout(96, 72).contextMenu();
    EXPECT_TRUE(menu->getRect() == place);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_STREQ(menu->getFSM()->currentState()->getClass()->name, "zozodi.fsmstate.framestate.initcm");

    // The map screen shows; a tap on the map, right of the menu's place.
    app->changeRoot(map->getClass(), CRefPtr<CEvent>());
    dispatch();
    app->step();
    dispatch();
    auto* fsm = queryAs<CNavcoreFSM>(map->getFSM().get());
    ASSERT_TRUE(fsm);
    ASSERT_FALSE(queryAs<CAutoSwitchBrowse2DState>(fsm->currentFrameState()));
    frametest::RecordingGraphContext gc;
    map->draw(gc, gc.getClipRect());
    const CPointF tap{60, 30};
    map->dispatchMouse(1, tap);
    map->dispatchMouse(2, tap);
    dispatch();

    // Browse mode with the cursor at the tap, and the menu for the place.
    auto* browse = queryAs<CAutoSwitchBrowse2DState>(fsm->currentFrameState());
    ASSERT_TRUE(browse);
    EXPECT_TRUE(browse->cursorShown());
    ASSERT_TRUE(browse->browseDrawer());
    const CRectF cursor = browse->browseDrawer()->cursorRect();
    EXPECT_FLOAT_EQ(cursor.x + cursor.width / 2, tap.x);
    EXPECT_FLOAT_EQ(cursor.y + cursor.height / 2, tap.y);
    EXPECT_TRUE(menu->isVisible());
    auto* state = queryAs<CBaseCMState>(menu->getFSM()->currentState());
    ASSERT_TRUE(state);
    EXPECT_STREQ(state->getClass()->name, "zozodi.fsmstate.framestate.basecm.pointnoroutenogps");
    EXPECT_EQ(state->box().x, browse->cursorMapRect().x);
    EXPECT_EQ(state->box().w, browse->cursorMapRect().w);

    // The rows are drawn in the menu's place, left of the cursor.
    gc.calls.clear();
    menu->draw(gc, gc.getClipRect());
    CContextMenuDrawer* rows = state->menu();
    ASSERT_TRUE(rows);
    // No route: "from here" and "to here".
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(gc.named("showText:").size(), size_t(rows->rowCount()));
    for (int32_t i = 0; i < rows->rowCount(); ++i) {
        const CRectF r = rows->row(i).rect();
        EXPECT_GE(r.y, place.y) << i;
        EXPECT_LE(r.y + r.height, place.y + place.height + 0.001f) << i;
        EXPECT_LE(r.x + r.width, cursor.x) << i;
    }
}

}  // namespace
}  // namespace apptest
