// The map screen's panels on the running application object: the clock,
// the user-functions button, the scale control, the custom button bar and
// the emerging menu stand at their places in the map root; and the remote
// switch of the bookmarks button hides that button and nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <json/value.h>

#include "app/app_object_fixture.h"
#include "support/MainThreadStandIn.h"
#include "support/json_text.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/app/REvezOdidevuZuz.h"
#include "zozodi/framework/ShellState.h"
#include "zozodi/mapscreen/CCustomBtnBarDrawer.h"
#include "zozodi/mapscreen/CEmergingMenuFSM.h"
#include "zozodi/mapscreen/CMapScalerDrawer.h"

namespace apptest {
namespace {

class AppMapFrames : public AppObjectTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AppObjectTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(create());
        finit();
        map = app->findRoot(findClass("zozodi.root.navcore"));
        ASSERT_TRUE(map);
    }
    void TearDown() override {
        if (app) waitForInitThread();
        map.reset();
        AppObjectTest::TearDown();
    }
    std::vector<CRefPtr<CFrame>> children() const {
        std::vector<CRefPtr<CFrame>> out;
        for (CRefPtr<CFrame> f = map->firstChild(); f; f = f->nextSibling()) out.push_back(f);
        return out;
    }
    // The one child whose machine is of the class named `machine`.
    CRefPtr<CFrame> frameRunBy(const char* machine) const {
        CRefPtr<CFrame> found;
        int n = 0;
        for (const CRefPtr<CFrame>& f : children())
            if (f->getFSM() && std::string(f->getFSM()->getClass()->name) == machine) {
                found = f;
                ++n;
            }
        EXPECT_LE(n, 1) << machine;
        return found;
    }
    static void expectRect(const CRectF& got, const CRectF& want, const char* what) {
        EXPECT_FLOAT_EQ(got.x, want.x) << what;
        EXPECT_FLOAT_EQ(got.y, want.y) << what;
        EXPECT_FLOAT_EQ(got.width, want.width) << what;
        EXPECT_FLOAT_EQ(got.height, want.height) << what;
    }

    const AppLayout layout{96, 72};
    CRefPtr<CRootFrame> map;
};

TEST_F(AppMapFrames, ThePanelsStandAtTheirPlaces) {
    const CRefPtr<CFrame> clock = frameRunBy("zozodi.fsm.framefsm.clockpanel");
    ASSERT_TRUE(clock);
    expectRect(clock->getRect(), layout.clockPanel(), "clock panel");

    const CRefPtr<CFrame> bookmarks = frameRunBy("zozodi.fsm.framefsm.userfuntionsbtn");
    ASSERT_TRUE(bookmarks);
    expectRect(bookmarks->getRect(), layout.userFunctionsButton(), "user-functions button");

    // The scale control widens its place to the column and the list beside it.
    const CRefPtr<CFrame> scaler = frameRunBy("zozodi.fsm.framefsm.mapscaler");
    ASSERT_TRUE(scaler);
    auto* column = queryAs<CMapScalerDrawer>(scaler->getOwnDrawer().get());
    ASSERT_TRUE(column);
    CRectF widened = layout.mapScaler();
    CRefPtr<CMapScalerDrawer> expected(new CMapScalerDrawer(true));
    expected->layout(widened, 72);
    expectRect(scaler->getRect(), widened, "map scaler frame");
    for (int part = 0; part < 3; ++part) {
        const CRectF r = column->partRect(part);
        EXPECT_GE(r.x, layout.mapScaler().x - 0.001f) << part;
        EXPECT_LE(r.x + r.width, layout.mapScaler().x + layout.mapScaler().width + 0.001f) << part;
    }

    // The bar's buttons take its row; its frame takes the screen.
    auto* bar = dynamic_cast<CCustomBtnBarDrawer*>(app->customButtonHost());
    ASSERT_TRUE(bar);
    expectRect(bar->area(), layout.customButtonBar(), "custom button bar");
    const CRefPtr<CFrame> barFrame = frameRunBy("zozodi.fsm.custom_btn_bar");
    ASSERT_TRUE(barFrame);
    expectRect(barFrame->getRect(), CRectF{0, 0, 96, 72}, "custom button bar frame");

    // The emerging menu, hidden until the clock opens it; its key is the one
    // the traffic panel's machine shares by record only.
    CRefPtr<CFrame> menu;
    for (const CRefPtr<CFrame>& f : children())
        if (queryAs<CEmergingMenuFSM>(f->getFSM().get())) menu = f;
    ASSERT_TRUE(menu);
    expectRect(menu->getRect(), layout.emergingMenu(), "emerging menu");
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(AppMapFrames, TheRemoteSwitchHidesTheBookmarksButtonAlone) {
    const CRefPtr<CFrame> bookmarks = frameRunBy("zozodi.fsm.framefsm.userfuntionsbtn");
    ASSERT_TRUE(bookmarks);
    ASSERT_TRUE(bookmarks->isVisible());
    // The map screen shows.
    app->changeRoot(map->getClass(), CRefPtr<CEvent>());
    for (int i = 0; i < 3; ++i) {
        map->queue().dispatch();
        mainEQ().dispatch();
    }
    app->step();
    mainEQ().dispatch();
    const std::vector<CRefPtr<CFrame>> frames = children();
    std::vector<bool> before;
    for (const CRefPtr<CFrame>& f : frames) before.push_back(f->isVisible());

    auto enable = [](const char* args) {
        Json::Value arguments = navtest::parse_json(args);
        arguments["elementId"] = "main.buttons.bookmarks";
        Json::Value result;
        return CApiDispatcher::instance().call(CString("zozodi.api.app.enableUIElement"), arguments, result);
    };
    {
        // The command hands the change to the main thread and returns once
        // it is done there.
        navtest::MainThreadStandIn mainThread;
        ASSERT_TRUE(enable(R"({"enable": false})"));
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        const char* name = frames[i]->getFSM() ? frames[i]->getFSM()->getClass()->name : "(no machine)";
        EXPECT_EQ(frames[i]->isVisible(), frames[i].get() == bookmarks.get() ? false : bool(before[i])) << name;
    }
    {
        navtest::MainThreadStandIn mainThread;
        ASSERT_TRUE(enable(R"({"enable": true})"));
    }
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i]->isVisible(), bool(before[i])) << i;
}

}  // namespace
}  // namespace apptest
