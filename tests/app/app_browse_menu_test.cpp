// A tap on the map of the running application object: the map screen's
// context menu stands at its place in the map root, the tap puts the map
// screen in browse mode with the cursor at the tap, and the menu shows its
// rows beside the cursor, drawn on the headless shell.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/app_object_fixture.h"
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

class AppBrowseMenu : public AppObjectTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AppObjectTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(create());
        finit();
        map = app->findRoot(findClass("zozodi.root.navcore"));
        ASSERT_TRUE(map);
        for (CRefPtr<CFrame> f = map->firstChild(); f; f = f->nextSibling())
            if (f->getFSM() && std::string(f->getFSM()->getClass()->name) == "zozodi.fsm.framefsm.contextmenu")
                menu = f;
    }
    void TearDown() override {
        if (app) waitForInitThread();
        menu.reset();
        map.reset();
        AppObjectTest::TearDown();
    }
    void dispatch() {
        for (int i = 0; i < 3; ++i) {
            map->queue().dispatch();
            mainEQ().dispatch();
        }
    }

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
