// The whole way from a tap on the map in browse mode to the context menu's
// rows: the map root's machine enters browse mode, the browse view places
// the cursor, shows the menu and sends the cursor box; the menu chooses its
// rows for the place under the cursor and draws them beside it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>

#include "mapscreen/map_root_parts.h"
#include "route/route_fixture.h"
#include "zozodi/mapscreen/MapScreenEvents.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/route/RoutePointGeometry.h"
#include "zozodi/routescreens/CBaseCMState.h"
#include "zozodi/routescreens/CContextMenuDrawer.h"
#include "zozodi/routescreens/ContextMenus.h"

namespace browsemenu {
namespace {

using namespace zozodi;

std::atomic<int64_t> g_now{100000};
int64_t testClock() { return g_now.load(); }

class BrowseContextMenuTest : public routetest::RouterTest, protected mapscreentest::MapRootParts {
protected:
    void SetUp() override {
        RouterTest::SetUp();
        scoped = std::make_unique<ScopedRouteController>(controller());
        Options s;
        s.profile = profile.get();
        s.schemes = &ColorSettingsList::instance();
        s.clock = &testClock;
        s.rect = screen;
        s.position = navcore::geo_to_map_point(9.52 * M_PI / 180, 47.14 * M_PI / 180);
        s.mapOpen = [] { return false; };
        buildMapRoot(s);
        // Row 7 of the map screen: the menu at the left edge.
        menu = createContextMenu({0, 0.15f * screen.height, 0.19f * screen.width, 0.7f * screen.height});
        root->addChild(menu);
    }
    void TearDown() override {
        if (map->dragging()) map->endDrag();
        root->removeChild(menu);
        menu.reset();
        tearDownMapRoot();
        mapRecord.reset();
        settings.reset();
        scoped.reset();
        RouterTest::TearDown();
    }

    const CRectF screen{0, 0, 800, 480};
    std::unique_ptr<ScopedRouteController> scoped;
    CRefPtr<CFrame> menu;
};

TEST_F(BrowseContextMenuTest, ATapInBrowseModeOpensTheMenuForThePlace) {
    // A tap on the navigation view enters browse mode at the tap.
    CRefPtr<CToggleAutoSwitchMapEvent> toggle(new CToggleAutoSwitchMapEvent);
    toggle->m_X = 400;
    toggle->m_Y = 240;
    root->queue().post(CRefPtr<CEvent>(toggle.get()));
    dispatch();
    auto* browse = queryAs<CAutoSwitchBrowse2DState>(fsm->currentFrameState());
    ASSERT_TRUE(browse);
    ASSERT_TRUE(browse->cursorShown());
    EXPECT_TRUE(menu->isVisible());
    auto* state = queryAs<CBaseCMState>(menu->getFSM()->currentState());
    ASSERT_TRUE(state);
    EXPECT_STREQ(state->getClass()->name, "zozodi.fsmstate.framestate.basecm.pointnoroutenogps");
    // The box of the cursor, and the place at its middle.
    const CCursorBox& box = browse->cursorMapRect();
    EXPECT_EQ(state->box().x, box.x);
    EXPECT_EQ(state->box().w, box.w);

    // The rows are drawn at the left edge, under the bookmark row's place.
    gc.calls.clear();
    menu->draw(gc, gc.getClipRect());
    CContextMenuDrawer* rows = state->menu();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_FLOAT_EQ(rows->row(0).rect().y, 0.15f * 480 + 0.2f * 0.7f * 480);
    EXPECT_EQ(gc.named("showText:").size(), 2u);

    // Route to the place from the position: the route menu follows.
    const CPointF to = rows->row(1).rect().center();
    root->dispatchMouse(1, to);
    root->dispatchMouse(2, to);
    const CRoutePlan plan = router->routePlan();
    ASSERT_EQ(plan.points.size(), 2u);
    dispatch();
    state = queryAs<CBaseCMState>(menu->getFSM()->currentState());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->menu()->rowCount(), 4);
}

}  // namespace
}  // namespace browsemenu
