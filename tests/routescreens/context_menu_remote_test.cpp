// The remote control's switch of the map context menu, through the
// command, the main thread and the map root's queue to the menu's frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "route/route_fixture.h"
#include "support/MainThreadStandIn.h"
#include "support/json_text.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CBaseApp.h"
#include "zozodi/framework/ShellState.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/routescreens/CContextMenuFSM.h"
#include "zozodi/routescreens/ContextMenuEvents.h"
#include "zozodi/routescreens/ContextMenus.h"

namespace contextmenuremote {

using namespace zozodi;

// An application whose one root is the map root with the context menu, as
// the application object places it.
class MenuTestApp : public CBaseApp {
    // ZOZODI_CLASS and ZOZODI_REGISTER_CLASS below together make this application buildable by the
    // name that the test passes to CBaseApp::Create.
    ZOZODI_CLASS(MenuTestApp)
public:
    // Shared between the application and the fixture: init stores the menu here, state() reads its
    // machine through it, and TearDown clears it before releasing the application instance.
    static inline CRefPtr<CFrame> menu;
    // Builds the map root by its registered name, adds the context menu as a child so events on
    // the root's queue reach the menu's frame, then registers the root with addRoot and returns it
    // as the current root.
    CRefPtr<CRootFrame> init() override {
        CRefPtr<CRootFrame> root;
        assignCast(root, BuildByName("zozodi.root.navcore"));
        menu = createContextMenu({0, 10.8f, 18.24f, 50.4f});
        root->addChild(menu);
        addRoot(root);
        return root;
    }
};
ZOZODI_REGISTER_CLASS(MenuTestApp, CBaseApp, "zozodi.eventhandler.baseapp.test.contextmenu")

class ContextMenuRemoteTest : public routetest::RouterTest {
protected:
    void SetUp() override {
        RouterTest::SetUp();
        scoped = std::make_unique<ScopedRouteController>(controller());
        // Replaces the shell's start machine key for the test; the key in force before is kept in
        // savedStartKey and put back in TearDown, and each change is followed by a main-queue
        // dispatch.
        shell_set_start_fsm_key("zozodi.test.contextmenu.no-start-machine");
        mainEQ().dispatch();
    }
    void TearDown() override {
        mainThread.reset();
        MenuTestApp::menu = {};
        CBaseApp::releaseInstance();
        shell_set_start_fsm_key(savedStartKey);
        mainEQ().dispatch();
        scoped.reset();
        RouterTest::TearDown();
    }
    // The element id is added to whatever arguments the JSON text carries. The call goes through
    // the dispatcher by command name, the result object is discarded, and only the call's success
    // flag is returned.
    bool enableMenu(const char* args) {
        Json::Value arguments = navtest::parse_json(args);
        arguments["elementId"] = "main.contextMenu";
        Json::Value result;
        return CApiDispatcher::instance().call(CString("zozodi.api.app.enableUIElement"), arguments, result);
    }
    std::string state() const { return MenuTestApp::menu->getFSM()->currentState()->getClass()->name; }

    // Read when the fixture is constructed, before SetUp changes the key.
    const char* const savedStartKey = shell_start_fsm_key();
    std::unique_ptr<ScopedRouteController> scoped;
    std::unique_ptr<navtest::MainThreadStandIn> mainThread;
};

TEST_F(ContextMenuRemoteTest, DisablingHidesTheShownMenuOnTheMapRoot) {
    CBaseApp::Create("zozodi.eventhandler.baseapp.test.contextmenu", CRectF{0, 0, 96, 72}, 0);
    CRefPtr<CBaseApp> app = CBaseApp::getInstance();
    ASSERT_TRUE(app && app->currentRoot());
    CRefPtr<CRootFrame> root = app->currentRoot();
    ASSERT_TRUE(MenuTestApp::menu);
    // A tap in browse mode: the menu shows beside the cursor.
    root->queue().post(CRefPtr<CEvent>(new CShowFrameEvent(&CContextMenuFSM::classInfo(), true, true)));
    root->queue().post(CRefPtr<CEvent>(new COnMapCursorEvent({1000, 1000, 100, 100})));
    root->queue().dispatch();
    ASSERT_TRUE(MenuTestApp::menu->isVisible());
    EXPECT_EQ(state(), "zozodi.fsmstate.framestate.basecm.pointnoroutenogps");

    // Created only here, after the menu was shown, so the command below has a main thread to
    // dispatch its event on.
    mainThread = std::make_unique<navtest::MainThreadStandIn>();
    ASSERT_TRUE(enableMenu(R"({"enable": false})"));
    // The command returns once the main thread dispatched the event.
    EXPECT_FALSE(MenuTestApp::menu->isVisible());
    // Disabling sends the menu's machine back to initcm as well as hiding the frame.
    EXPECT_EQ(state(), "zozodi.fsmstate.framestate.initcm");
    auto* fsm = queryAs<CContextMenuFSM>(MenuTestApp::menu->getFSM().get());
    EXPECT_FALSE(fsm->isEnabled());
    // Arguments without "enable" turn the menu on again. The menu stays hidden until the next show
    // request.
    ASSERT_TRUE(enableMenu("{}"));
    EXPECT_TRUE(fsm->isEnabled());
    EXPECT_FALSE(MenuTestApp::menu->isVisible());
}

}  // namespace contextmenuremote
