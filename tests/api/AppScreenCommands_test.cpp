/*
 * Checks the API commands that switch map-screen elements, set the add-bookmark flag and enter
 * other screens. createApp builds a ScreenTestApp with one root and installs a RootQueueWatcher on
 * that root's queue. The watcher records each show-frame and context-menu event with the name of
 * the thread that handled it, and tests drain it with take(). Commands go through CApiDispatcher
 * by way of call(), which first sets the result to a marker. A MainThreadStandIn provides the main
 * thread; TearDown stops it before releasing the application, then restores the start-machine key,
 * the bookmark flag and the command wait time that tests change.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread.h"
#include "platform/wait.h"
#include "support/MainThreadStandIn.h"
#include "support/json_text.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/api/CAppScreenCommands.h"
#include "zozodi/api/CContextMenuEnableEvent.h"
#include "zozodi/api/CMainThreadCommand.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CBaseApp.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/MainThreadCall.h"
#include "zozodi/framework/ShellState.h"

namespace appscreentest {

using namespace zozodi;
using navtest::parse_json;

// What reached a root's queue, and on which thread.
struct Seen {
    const CClassInfo* eventClass = nullptr;
    const CClassInfo* target = nullptr;
    bool show = false;
    bool redraw = false;
    // Stays -1 unless the event is a CContextMenuEnableEvent, so a show-frame record can be told
    // apart from a disabled menu, which records 0.
    int enable = -1;
    bool stateMachine = false;
    // Thread name at handling time; the map-screen test expects "MainThread" here.
    std::string thread;
};

class RootQueueWatcher : public CEventHandler {
public:
    // Runs on whichever thread dispatches the root queue, so it stores that thread's name. It
    // takes the lock before appending because the test thread reads the list through take().
    void handle(CRefPtr<CEvent>& event) override {
        Seen seen;
        seen.eventClass = event->getClass();
        seen.stateMachine = event->isStateMachineEvent();
        seen.thread = platform::thread_name(platform::get_current_thread());
        if (auto* show = queryAs<CShowFrameEvent>(event.get())) {
            seen.target = show->m_TargetClass;
            seen.show = show->m_Show;
            seen.redraw = show->m_Redraw;
        }
        if (auto* menu = queryAs<CContextMenuEnableEvent>(event.get())) seen.enable = menu->m_bEnable;
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Seen.push_back(seen);
    }
    // Hands over the records made since the previous take, under the same lock, so a test checks
    // only the events of its latest commands.
    std::vector<Seen> take() {
        std::lock_guard<std::mutex> lock(m_Lock);
        return std::move(m_Seen);
    }

private:
    std::mutex m_Lock;
    std::vector<Seen> m_Seen;
};

// The application: one root, the map root or (before the map screen exists)
// a root of another class.
class ScreenTestApp : public CBaseApp {
    ZOZODI_CLASS(ScreenTestApp)
public:
    // Read by init; createApp sets it before CBaseApp::Create so the application gets the chosen
    // kind of root.
    static inline bool withMapRoot = true;
    // Builds the root named "zozodi.root.navcore" when withMapRoot is set and a plain CRootFrame
    // otherwise, registers it with addRoot and returns it; createApp then checks which kind
    // currentRoot() is.
    CRefPtr<CRootFrame> init() override {
        CRefPtr<CRootFrame> root;
        if (withMapRoot)
            assignCast(root, BuildByName("zozodi.root.navcore"));
        else
            root = CRefPtr<CRootFrame>(new CRootFrame());
        addRoot(root);
        return root;
    }
};
// The registered name is the one createApp passes to CBaseApp::Create.
ZOZODI_REGISTER_CLASS(ScreenTestApp, CBaseApp, "zozodi.eventhandler.baseapp.test.appscreens")

// Takes the root changes off the main queue.
class ChangeCatcher : public CEventHandler {
public:
    // Records the action, root class and argument of each CChangeRootEvent and marks every event
    // it receives as handled. caught is read on the test thread right after mainEQ().dispatch() on
    // that same thread, so it needs no lock.
    void handle(CRefPtr<CEvent>& event) override {
        if (auto* change = queryAs<CChangeRootEvent>(event.get()))
            caught.push_back({change->m_Action, change->m_RootClass, change->m_Argument});
        event->setHandled();
    }
    struct Change {
        int32_t action;
        const CClassInfo* rootClass;
        CRefPtr<CEvent> argument;
    };
    std::vector<Change> caught;
};

// Marker placed in every result before a command runs; a command that succeeds is expected to
// leave it in place.
const Json::Value untouched("untouched");

class AppScreenCommandsTest : public ::testing::Test {
protected:
    // Swaps in a start-machine key for the test and drains the main queue before any test step
    // runs.
    void SetUp() override {
        shell_set_start_fsm_key("zozodi.test.appscreens.no-start-machine");
        mainEQ().dispatch();
    }
    void TearDown() override {
        mainThread.reset();
        CBaseApp::releaseInstance();
        shell_set_start_fsm_key(savedStartKey);
        mainEQ().dispatch();
        set_add_bookmark_button_enabled(true);
        CMainThreadCommand::mainThreadWaitMs = CMainThreadCommand::defaultMainThreadWaitMs;
    }

    // Creates the application object (on this thread, before any main
    // thread runs) and watches its root's queue.
    void createApp(bool withMapRoot) {
        // Set before Create so that init picks the requested kind of root.
        ScreenTestApp::withMapRoot = withMapRoot;
        CBaseApp::Create("zozodi.eventhandler.baseapp.test.appscreens", CRectF{0, 0, 96, 72}, 0);
        CRefPtr<CBaseApp> app = CBaseApp::getInstance();
        ASSERT_TRUE(app && app->currentRoot());
        root = app->currentRoot();
        // The ASSERTs here only leave this helper on failure, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test.
        ASSERT_EQ(isKindOf(root.get(), findClass("zozodi.root.navcore")), withMapRoot);
        const CClassInfo* classes[] = {&CShowFrameEvent::classInfo(), &CContextMenuEnableEvent::classInfo()};
        // The watcher receives only the two event classes listed in the array.
        root->queue().installHandler(CRefPtr<CEventHandler>(watcher), 2, classes);
    }

    void startMainThread() { mainThread = std::make_unique<navtest::MainThreadStandIn>(); }

    // Calls the command; the result starts as a marker that none of them
    // overwrites (an error would fail on it: errors need a null result).
    bool call(const std::string& name, const Json::Value& args, Json::Value& result) {
        result = untouched;
        return CApiDispatcher::instance().call(CString::fromBytes(name), args, result);
    }
    bool enableElement(const char* element, const char* args, Json::Value& result) {
        // Parses the JSON text and adds elementId, so {"enable":false} for "main.contextMenu"
        // becomes {"enable":false,"elementId":"main.contextMenu"}.
        Json::Value arguments = parse_json(args);
        arguments["elementId"] = element;
        return call("zozodi.api.app.enableUIElement", arguments, result);
    }

    // Read when the fixture is constructed, before SetUp replaces the key, so TearDown can put it
    // back.
    const char* const savedStartKey = shell_start_fsm_key();
    CRefPtr<RootQueueWatcher> watcher{new RootQueueWatcher};
    CRefPtr<CRootFrame> root;
    std::unique_ptr<navtest::MainThreadStandIn> mainThread;
};

const char* const mapScreenElements[] = {"main.buttons.menu", "main.buttons.bookmarks", "main.contextMenu"};

TEST_F(AppScreenCommandsTest, MapScreenElementsAreSwitchedOnTheMainThread) {
    ASSERT_NO_FATAL_FAILURE(createApp(true));
    startMainThread();
    const CClassInfo* showFrame = &CShowFrameEvent::classInfo();
    const CClassInfo* contextMenu = &CContextMenuEnableEvent::classInfo();
    struct Case {
        const char* element;
        const char* args;
        const CClassInfo* event;
        const char* machine;  // the show-frame event's target
        bool enable;
    };
    // Only the JSON boolean false disables an element: the string "false", 0, null, [false] and a
    // missing enable all end with the element enabled.
    const Case cases[] = {
        {"main.buttons.menu", R"({"enable":false})", showFrame, "zozodi.fsm.mainmenu.button", false},
        {"main.buttons.menu", R"({"enable":true})", showFrame, "zozodi.fsm.mainmenu.button", true},
        {"main.buttons.menu", R"({"enable":"false"})", showFrame, "zozodi.fsm.mainmenu.button", true},
        {"main.buttons.menu", R"({"enable":0})", showFrame, "zozodi.fsm.mainmenu.button", true},
        {"main.buttons.menu", "{}", showFrame, "zozodi.fsm.mainmenu.button", true},
        {"main.buttons.bookmarks", R"({"enable":false})", showFrame, "zozodi.fsm.framefsm.userfuntionsbtn", false},
        {"main.buttons.bookmarks", R"({"enable":null})", showFrame, "zozodi.fsm.framefsm.userfuntionsbtn", true},
        {"main.contextMenu", R"({"enable":false})", contextMenu, nullptr, false},
        {"main.contextMenu", R"({"enable":[false]})", contextMenu, nullptr, true},
        {"main.contextMenu", "{}", contextMenu, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.args);
        Json::Value result;
        ASSERT_TRUE(enableElement(c.element, c.args, result));
        EXPECT_EQ(result, untouched);
        // Dispatched during the command: the event is there on return.
        const std::vector<Seen> seen = watcher->take();
        // Exactly one event per command reaches the root.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].eventClass, c.event);
        EXPECT_EQ(seen[0].thread, "MainThread");
        EXPECT_FALSE(seen[0].stateMachine);
        if (c.event == showFrame) {
            // Null while the machine's class is not registered: then no frame answers.
            EXPECT_EQ(seen[0].target, findClass(c.machine));
            EXPECT_EQ(seen[0].show, c.enable);
            EXPECT_TRUE(seen[0].redraw);
        } else {
            EXPECT_EQ(seen[0].enable, c.enable ? 1 : 0);
        }
    }

    // Positional or no arguments enable.
    Json::Value result;
    // Here the element is part of the command name. Records arrive in call order, so seen[0] is
    // the context menu and seen[1] is the menu button.
    ASSERT_TRUE(call("zozodi.api.app.enableUIElement.main.contextMenu", Json::Value(), result));
    ASSERT_TRUE(call("zozodi.api.app.enableUIElement.main.buttons.menu", parse_json(R"(["x"])"), result));
    const std::vector<Seen> seen = watcher->take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].enable, 1);
    EXPECT_TRUE(seen[1].show);

    // Built by name, the event enables.
    CRefPtr<CObject> built(BuildByName("zozodi.event.contextmenuenable"));
    auto* event = queryAs<CContextMenuEnableEvent>(built.get());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->m_bEnable, 1);
    // A context-menu event is not a state-machine event, whether a command sends it or it is built
    // by name.
    EXPECT_FALSE(event->isStateMachineEvent());
}

TEST_F(AppScreenCommandsTest, WithoutAMapScreenNothingChanges) {
    struct Case {
        const char* situation;
        bool app;
        bool withMapRoot;
        bool mainThread;
    };
    // In each situation the commands still report success and leave the result untouched, yet no
    // event reaches the root.
    const Case cases[] = {
        {"no main thread", true, true, false},
        {"another root, before the map root exists", true, false, true},
        {"no application object", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        // Builds a fresh application in each round, and the watcher is installed again on the new
        // root.
        ASSERT_NO_FATAL_FAILURE(createApp(c.withMapRoot));
        // Releasing right after creation leaves root held by the fixture while the application
        // object is gone.
        if (!c.app) CBaseApp::releaseInstance();
        if (c.mainThread) startMainThread();
        for (const char* element : mapScreenElements) {
            Json::Value result;
            EXPECT_TRUE(enableElement(element, R"({"enable":false})", result)) << element;
            EXPECT_EQ(result, untouched) << element;
        }
        // Stopping the main thread and then dispatching the root queue on this thread brings out
        // any event that was queued but not run. An empty take() therefore means none was ever
        // queued.
        mainThread.reset();
        root->queue().dispatch();
        EXPECT_TRUE(watcher->take().empty());
        // Release and drain before the next round creates another application.
        CBaseApp::releaseInstance();
        mainEQ().dispatch();
    }
}

TEST_F(AppScreenCommandsTest, AMainThreadThatDoesNotTakeTheWorkMakesThemNotReady) {
    ASSERT_NO_FATAL_FAILURE(createApp(true));
    // Shortens the command's wait for the main thread to 20 ms so that each refused command
    // returns quickly.
    CMainThreadCommand::mainThreadWaitMs = 20;
    // A main thread that is attached and never dispatches.
    std::atomic<bool> attached{false}, release{false};
    // Attaches as the main thread and sleeps until released without ever dispatching, so no work
    // handed to it is taken.
    std::thread stuck([&] {
        attach_main_thread();
        attached = true;
        while (!release) platform::sleep_ms(1);
        detach_main_thread();
    });
    while (!attached) platform::sleep_ms(1);
    for (const char* element : mapScreenElements) {
        Json::Value result;
        // Each element fails with internalError "application not ready" when the main thread does
        // not take the work within the wait.
        EXPECT_FALSE(enableElement(element, R"({"enable":false})", result)) << element;
        EXPECT_EQ(result, parse_json(R"({"code":"internalError","message":"application not ready"})")) << element;
    }
    release = true;
    stuck.join();

    // The refused work never runs, not even once a main thread dispatches the
    // queue that still holds it: only the next command's event arrives.
    CMainThreadCommand::mainThreadWaitMs = CMainThreadCommand::defaultMainThreadWaitMs;
    startMainThread();
    Json::Value result;
    ASSERT_TRUE(enableElement("main.contextMenu", "{}", result));
    const std::vector<Seen> seen = watcher->take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].enable, 1);
}

TEST_F(AppScreenCommandsTest, AddBookmarkButtonFlag) {
    // The flag starts enabled because TearDown restores it. This test uses no application and no
    // main thread.
    EXPECT_TRUE(add_bookmark_button_enabled());
    struct Step {
        const char* args;
        bool enabled;
    };
    // Only the boolean false clears the flag; true, the string "off" and a missing enable each set
    // it again.
    const Step steps[] = {
        {R"({"enable":false})", false}, {R"({"enable":true})", true},   {R"({"enable":false})", false},
        {R"({"enable":"off"})", true},  {R"({"enable":false})", false}, {"{}", true},
    };
    for (const Step& step : steps) {
        Json::Value result;
        ASSERT_TRUE(enableElement("search.buttons.addBookmark", step.args, result)) << step.args;
        EXPECT_EQ(result, untouched);
        EXPECT_EQ(add_bookmark_button_enabled(), step.enabled) << step.args;
    }
}

// showAppScreen only posts a CChangeRootEvent to the main queue; the screen is entered when that
// queue is dispatched.
TEST_F(AppScreenCommandsTest, ScreensAreEnteredThroughTheMainQueue) {
    CRefPtr<ChangeCatcher> catcher(new ChangeCatcher);
    const CClassInfo* classes[] = {&CChangeRootEvent::classInfo()};
    // Installed for the one change-root class only, so other main-queue events do not reach the
    // catcher.
    mainEQ().installHandler(CRefPtr<CEventHandler>(catcher), 1, classes);
    struct Case {
        const char* screen;
        const char* root;
    };
    const Case cases[] = {
        {"search.input", "zozodi.root.address_search"},
        {"settings.main", "zozodi.root.settings.main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        Json::Value args(Json::objectValue), result;
        args["screenId"] = c.screen;
        ASSERT_TRUE(call("zozodi.api.app.showAppScreen", args, result));
        EXPECT_EQ(result, untouched);
        // Nothing happens before the main thread dispatches.
        EXPECT_TRUE(catcher->caught.empty());
        mainEQ().dispatch();
        ASSERT_EQ(catcher->caught.size(), 1u);
        EXPECT_EQ(catcher->caught[0].action, CChangeRootEvent::enter);
        EXPECT_EQ(catcher->caught[0].rootClass, findClass(c.root));
        // No argument event is attached to the change.
        EXPECT_FALSE(catcher->caught[0].argument);
        catcher->caught.clear();
    }
    Json::Value args(Json::objectValue), result;
    args["screenId"] = "nothing";
    // Called directly, not through call(), so the result does not start as the marker. An unknown
    // screenId fails as methodNotFound and posts nothing.
    EXPECT_FALSE(CApiDispatcher::instance().call("zozodi.api.app.showAppScreen", args, result));
    EXPECT_EQ(result["code"], "methodNotFound");
    mainEQ().dispatch();
    EXPECT_TRUE(catcher->caught.empty());
    // Removes the catcher so the main queue does not keep it after the test.
    mainEQ().uninstallHandler(CRefPtr<CEventHandler>(catcher), 0, nullptr);
}

}  // namespace appscreentest
