/*
 * Drives a CBaseApp through its event flow on a headless window. TestApp registers four roots, A
 * to D, and each root has a RootWatcher on its own queue. The watchers write the activity events
 * and argument names they receive into one shared journal, so a test reads the order of
 * activations, suspensions and arguments as text. The fixture opens the shell, creates the
 * application by its registered key and keeps a typed reference to it. Tests post changes with the
 * AppEvents helpers and carry them out with one mainEQ dispatch, and TearDown restores the shell
 * state for later tests.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/window.h"
#include "framework/headless_shell.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CBaseApp.h"
#include "zozodi/framework/CMainThreadProc.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/ShellState.h"

namespace appshelltest {

using namespace zozodi;

// A function-local static, so it is built on first use and one list is shared by every watcher and
// test. Tests clear it before the part they check.
std::vector<std::string>& journal() {
    static std::vector<std::string> lines;
    return lines;
}

// An event handed to a root with a change, so that its arrival shows.
class ArgumentEvent : public CEvent {
    ZOZODI_CLASS(ArgumentEvent)
public:
    std::string name = "arg";
};

// Writes what reaches a root's queue into the journal.
class RootWatcher : public CEventHandler {
    ZOZODI_CLASS(RootWatcher)
public:
    std::string root;
    void handle(CRefPtr<CEvent>& event) override {
        const std::string key = event->getClass()->name;
        // Keeps the text after the last dot of the class key, e.g. x.y.activateroot gives
        // activateroot. A key with no dot gives npos + 1, which is 0, so the whole key is kept.
        // Argument events are named by their name field instead.
        std::string what = key.substr(key.rfind('.') + 1);
        if (auto* argument = queryAs<ArgumentEvent>(event.get())) what = argument->name;
        journal().push_back(root + " " + what);
    }
};

// A root whose queue reports the activity events and arguments it receives.
class WatchedRoot : public CRootFrame {
public:
    explicit WatchedRoot(char letter) {
        CRefPtr<RootWatcher> watcher(new RootWatcher());
        watcher->root = std::string(1, letter);
        const CClassInfo* classes[] = {&CActivateRootEvent::classInfo(), &CDeactivateRootEvent::classInfo(),
                                       &CSuspendRootActivityEvent::classInfo(), &CResumeRootActivityEvent::classInfo(),
                                       &ArgumentEvent::classInfo()};
        queue().installHandler(CRefPtr<CEventHandler>(watcher), 5, classes);
    }
};

// Each letter gets its own class and class record, since the application keeps one root per class
// and finds roots by class.
#define APPSHELL_TEST_ROOT(Name, letter)      \
    class Name : public WatchedRoot {         \
        ZOZODI_CLASS(Name)                    \
    public:                                   \
        Name() : WatchedRoot(letter) {}       \
    };
APPSHELL_TEST_ROOT(RootA, 'A')
APPSHELL_TEST_ROOT(RootB, 'B')
APPSHELL_TEST_ROOT(RootC, 'C')
APPSHELL_TEST_ROOT(RootD, 'D')

// The application: A, B, C and D, with A first.
class TestApp : public CBaseApp {
    ZOZODI_CLASS(TestApp)
public:
    int inits = 0;
    int closes = 0;
    // Counts calls because a finit event runs init again. A is returned and, as the journal shows,
    // is the root activated first.
    CRefPtr<CRootFrame> init() override {
        ++inits;
        CRefPtr<CRootFrame> a(new RootA());
        addRoot(a);
        addRoot(CRefPtr<CRootFrame>(new RootB()));
        addRoot(CRefPtr<CRootFrame>(new RootC()));
        addRoot(CRefPtr<CRootFrame>(new RootD()));
        return a;
    }
    void onClose() override { ++closes; }
};

// Not an application object.
class NotAnApp : public CEventHandler {
    ZOZODI_CLASS(NotAnApp)
public:
    void handle(CRefPtr<CEvent>&) override {}
};

ZOZODI_REGISTER_CLASS(ArgumentEvent, CEvent, "zozodi.test.appshell.argument")
ZOZODI_REGISTER_CLASS(RootWatcher, CEventHandler, "zozodi.test.appshell.watcher")
ZOZODI_REGISTER_CLASS(TestApp, CBaseApp, "zozodi.eventhandler.baseapp.test")
ZOZODI_REGISTER_CLASS(NotAnApp, CEventHandler, "zozodi.test.appshell.notanapp")
ZOZODI_REGISTER_CLASS(RootA, CRootFrame, "zozodi.test.appshell.root.a")
ZOZODI_REGISTER_CLASS(RootB, CRootFrame, "zozodi.test.appshell.root.b")
ZOZODI_REGISTER_CLASS(RootC, CRootFrame, "zozodi.test.appshell.root.c")
ZOZODI_REGISTER_CLASS(RootD, CRootFrame, "zozodi.test.appshell.root.d")

namespace {

using Lines = std::vector<std::string>;

// An application of TestApp over a 320 x 240 headless window whose surface
// has 25.4 dpi (one millimetre a pixel).
class BaseApp : public frametest::HeadlessShellTest {
protected:
    void SetUp() override {
        mainEQ().dispatch();
        ASSERT_NO_FATAL_FAILURE(openShell(
            [this](platform::Window&, const platform::Window_message& m) { windowMessages.push_back(m); }));
        // Uses a key that no class in this file registers, in place of the default that TearDown
        // restores.
        shell_set_start_fsm_key("zozodi.test.appshell.no-start-machine");
        journal().clear();
        // Builds and installs the application by key over a 320 x 240 area with flag 0. assignCast
        // leaves app null unless the instance is a TestApp, and the assert catches that.
        CBaseApp::Create("zozodi.eventhandler.baseapp.test", CRectF{0, 0, 320, 240}, 0);
        assignCast(app, CBaseApp::getInstance());
        ASSERT_TRUE(app);
    }
    void TearDown() override {
        // Releases the instance first, then detaches the shell's thread and window and restores
        // the display and start key. Finally it drains mainEQ so nothing still queued reaches the
        // next test.
        CBaseApp::releaseInstance();
        shell_set_main_thread(nullptr);
        shell_set_main_window(nullptr);
        shell_set_display_on(true);
        shell_set_start_fsm_key("zozodi.fsm.loader");
        mainEQ().dispatch();
    }

    // Posts a change the way screens do and lets the main loop carry it out.
    void run() {
        mainEQ().dispatch();
    }
    CRefPtr<CEvent> argument(const std::string& name) {
        CRefPtr<ArgumentEvent> event(new ArgumentEvent());
        event->name = name;
        return CRefPtr<CEvent>(event);
    }
    std::string current() const {
        return app->currentRoot() ? app->currentRoot()->getClass()->name : "none";
    }
    // Paints now, so a full redraw still pending afterwards was asked for by the change that
    // follows.
    void paintAndForget() { proc->paint(); }

    std::vector<platform::Window_message> windowMessages;
    CRefPtr<TestApp> app;
};

TEST_F(BaseApp, CreateInstallsOnMainQueueAndActivatesTheFirstRoot) {
    EXPECT_EQ(app->inits, 1);
    EXPECT_EQ(current(), "zozodi.test.appshell.root.a");
    EXPECT_EQ(journal(), (Lines{"A activateroot"}));
    // A second Create changes nothing.
    CBaseApp::Create("zozodi.eventhandler.baseapp.test", CRectF{0, 0, 1, 1}, 1);
    EXPECT_EQ(CBaseApp::getInstance().get(), static_cast<CBaseApp*>(app.get()));
    // Still 0, the flag of the first Create, not the 1 passed here.
    EXPECT_EQ(app->flag(), 0);
    // The seven classes reach it through mainEQ.
    postCloseApp();
    run();
    EXPECT_EQ(app->closes, 1);
}

TEST_F(BaseApp, EnterAndLeave) {
    journal().clear();
    paintAndForget();
    postEnterRoot(&RootB::classInfo(), argument("hello"));
    run();
    EXPECT_EQ(current(), "zozodi.test.appshell.root.b");
    // Entering pushes A under B, so one root is stacked.
    EXPECT_EQ(app->stackDepth(), 1u);
    paintAndForget();
    postLeaveRoot(nullptr);  // an empty argument still leaves
    run();
    // A is suspended, not deactivated, when B is entered over it, and B is activated before it
    // gets its argument. Leaving reverses this.
    EXPECT_EQ(journal(), (Lines{"A suspendrootactivity", "B activateroot", "B hello", "B deactivateroot",
                                "A resumerootactivity"}));
    EXPECT_EQ(current(), "zozodi.test.appshell.root.a");
    EXPECT_EQ(app->stackDepth(), 0u);
    EXPECT_TRUE(proc->isFullRedrawPending());
}

TEST_F(BaseApp, EnterTwiceThenUnwind) {
    postEnterRoot(&RootB::classInfo(), nullptr);
    postEnterRoot(&RootC::classInfo(), nullptr);  // both before one dispatch: carried out in order
    run();
    EXPECT_EQ(current(), "zozodi.test.appshell.root.c");
    EXPECT_EQ(app->stackDepth(), 2u);
    journal().clear();
    postUnwindRoot(argument("back"));
    run();
    // Unwinding pops every stacked root. Each current root is deactivated and the one below is
    // resumed, then deactivated in turn, until A, the bottom, is resumed and receives the
    // argument.
    EXPECT_EQ(journal(), (Lines{"C deactivateroot", "B resumerootactivity", "B deactivateroot",
                                "A resumerootactivity", "A back"}));
    EXPECT_EQ(current(), "zozodi.test.appshell.root.a");
    EXPECT_EQ(app->stackDepth(), 0u);
}

TEST_F(BaseApp, ChangeRootDeactivatesCurrentThenStackFromTheTop) {
    postEnterRoot(&RootB::classInfo(), nullptr);
    postEnterRoot(&RootC::classInfo(), nullptr);
    run();
    journal().clear();
    postChangeRoot(&RootD::classInfo(), argument("go"));
    run();
    // The current root goes first, then the stack from top to bottom, and only then is D
    // activated; the stack ends empty.
    EXPECT_EQ(journal(), (Lines{"C deactivateroot", "B deactivateroot", "A deactivateroot", "D activateroot", "D go"}));
    EXPECT_EQ(current(), "zozodi.test.appshell.root.d");
    EXPECT_EQ(app->stackDepth(), 0u);
}

TEST_F(BaseApp, ChangeToTheCurrentRootReactivatesIt) {
    journal().clear();
    postChangeRoot(&RootA::classInfo(), argument("again"));
    run();
    EXPECT_EQ(journal(), (Lines{"A deactivateroot", "A activateroot", "A again"}));
}

TEST_F(BaseApp, ChangesThatNameNoRootOrNoActionDoNothing) {
    journal().clear();
    postChangeRoot(&NotAnApp::classInfo(), nullptr);  // no root of that class
    postEnterRoot(nullptr, nullptr);
    CRefPtr<CEvent> factoryBuilt;
    assignCast(factoryBuilt, BuildByName("zozodi.event.changeroot"));  // action 0
    mainEQ().post(factoryBuilt);
    run();
    // None of the three changes names both a root and an action, so no root sees any event.
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(current(), "zozodi.test.appshell.root.a");

    // Unwinding with nothing stacked deactivates the current root, which stays.
    postUnwindRoot(nullptr);
    run();
    // Only a deactivation: with nothing stacked there is no root to resume, and A is not activated
    // again.
    EXPECT_EQ(journal(), (Lines{"A deactivateroot"}));
    EXPECT_EQ(current(), "zozodi.test.appshell.root.a");
}

TEST_F(BaseApp, SecondRootOfAClassIsIgnored) {
    CRefPtr<CRootFrame> first = app->findRoot(&RootB::classInfo());
    ASSERT_TRUE(first);
    app->addRoot(CRefPtr<CRootFrame>(new RootB()));
    EXPECT_EQ(app->findRoot(&RootB::classInfo()), first);
    // Lookup is by exact class, so the base class finds none of the four roots.
    EXPECT_FALSE(app->findRoot(&CRootFrame::classInfo()));
}

TEST_F(BaseApp, PostingBroadcastIsDispatchedOnlyOnThePassAfter) {
    journal().clear();
    // With true the broadcast is posted rather than delivered, so nothing reaches a root until the
    // second step.
    app->broadcast(argument("news"), nullptr, true);
    app->step();  // the pass that only clears the pending broadcast
    EXPECT_TRUE(journal().empty());
    app->step();
    EXPECT_EQ(journal(), (Lines{"A news"}));

    // With roots stacked, they get it from the top down, the current one not.
    postEnterRoot(&RootB::classInfo(), nullptr);
    postEnterRoot(&RootC::classInfo(), nullptr);
    run();
    journal().clear();
    // With false the broadcast is delivered during the call, to B and then A; C, the current root,
    // is left out.
    app->broadcast(argument("all"), nullptr, false);
    EXPECT_EQ(journal(), (Lines{"B all", "A all"}));
    journal().clear();
    // Naming a class narrows the broadcast to the root of that class.
    app->broadcast(argument("only a"), &RootA::classInfo(), false);
    EXPECT_EQ(journal(), (Lines{"A only a"}));
}

TEST_F(BaseApp, FinitBuildsTheInterfaceAndCloseAndShowReachTheWindow) {
    mainEQ().post(CRefPtr<CEvent>(new CFinitEvent()));
    run();
    EXPECT_EQ(app->inits, 2);

    CRefPtr<CShowAppEvent> hide(new CShowAppEvent());
    hide->m_bShow = 0;
    mainEQ().post(CRefPtr<CEvent>(hide));
    postCloseApp();
    run();
    // The show and close events only post window messages. Pumping once delivers them to the
    // recording callback: show with wparam 0 from m_bShow 0, then destroy.
    window->pump(0);
    ASSERT_EQ(windowMessages.size(), 2u);
    EXPECT_EQ(windowMessages[0].message, wm_show_app);
    EXPECT_EQ(windowMessages[0].wparam, 0u);
    EXPECT_EQ(windowMessages[1].message, platform::wm_destroy);
    EXPECT_EQ(app->closes, 1);
}

TEST_F(BaseApp, ScreenDiagonalSetsTheDensity) {
    CRefPtr<CScreenSizeEvent> size(new CScreenSizeEvent());
    size->m_Diagonal = 4.0f;
    mainEQ().post(CRefPtr<CEvent>(size));
    run();
    // Worked numbers: the 320 x 240 window has a diagonal of 400 pixels, and 400 px over 4 inches
    // is 100 dpi on both axes.
    EXPECT_FLOAT_EQ(CBaseApp::getScreenDpiX(), 100.0f);
    EXPECT_FLOAT_EQ(CBaseApp::getScreenDpiY(), 100.0f);
    EXPECT_NEAR(CBaseApp::getScreenDiagonalInches(), 4.0, 1e-5);
    // The application's and the current root's area follow: 320 px at 100 dpi.
    EXPECT_NEAR(app->rect().width, 81.28, 1e-3);
    // 320 px / 100 dpi = 3.2 in = 81.28 mm, the width that both report.
    EXPECT_NEAR(app->currentRoot()->getRect().width, 81.28, 1e-3);

    // The factory's diagonal of 0 (and other nonsense) leaves the density alone.
    for (float bad : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        // 0, a negative value and NaN are each rejected, so the 100 dpi set above stays.
        CBaseApp::applyScreenDiagonal(bad);
        EXPECT_FLOAT_EQ(CBaseApp::getScreenDpiX(), 100.0f) << bad;
    }
}

TEST_F(BaseApp, SetNeedsDisplayIgnoresEmptyRectanglesAndAnOffDisplay) {
    // A zero width makes the rectangle empty, so no redraw is queued.
    CBaseApp::SetNeedsDisplay(CRectF{10, 10, 0, 5});
    EXPECT_FALSE(proc->hasPendingRedraw());
    shell_set_display_on(false);
    CBaseApp::SetNeedsDisplay(CRectF{10, 10, 5, 5});
    CBaseApp::SetNeedsDisplay();
    // With the display off, neither a rectangle nor a whole-screen request queues a redraw.
    EXPECT_FALSE(proc->hasPendingRedraw());
    shell_set_display_on(true);
    CBaseApp::SetNeedsDisplay(CRectF{10, 10, 5, 5});
    EXPECT_TRUE(proc->hasPendingRedraw());
    // A partial rectangle queues a redraw but not a full one.
    EXPECT_FALSE(proc->isFullRedrawPending());
}

TEST_F(BaseApp, ScreenshotIsA32BitBmpOfTheWindow) {
    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    platform::set_app_directory(tmp.str());
    // Red above, blue below, a white pixel at the top left.
    std::vector<uint16_t> picture(320 * 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) picture[y * 320 + x] = y < 120 ? 0xF800 : 0x001F;
    picture[0] = 0xFFFF;
    // 640 is the row stride in bytes: 320 pixels of two bytes each.
    window->copy_from_surface(reinterpret_cast<const uint8_t*>(picture.data()), 640, 0, 0, 320, 240);

    // The point's coordinates appear in the file name, printed with six decimals.
    ASSERT_TRUE(CBaseApp::MakeScreenshot(CPointF{55.75f, 37.5f}));
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path() / "screenshots")) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    EXPECT_EQ(name.rfind("wayfindorix_", 0), 0u) << name;
    EXPECT_NE(name.find("_55.750000_37.500000.bmp"), std::string::npos) << name;
    // A 54-byte BMP header plus 320 x 240 pixels of 4 bytes each, 307200 bytes.
    EXPECT_EQ(std::filesystem::file_size(files[0]), 54u + 307200u);

    // An image library opens it and sees the window the right way up.
    SDL_Surface* loaded = SDL_LoadBMP(files[0].string().c_str());
    ASSERT_NE(loaded, nullptr) << SDL_GetError();
    EXPECT_EQ(loaded->w, 320);
    EXPECT_EQ(loaded->h, 240);
    auto pixelAt = [&](int x, int y) {
        Uint32 value = 0;
        // Reads the 4-byte pixel at row y using the surface's pitch, then converts it through the
        // surface's format to 0xRRGGBB.
        std::memcpy(&value, static_cast<const uint8_t*>(loaded->pixels) + y * loaded->pitch + x * 4, 4);
        Uint8 r, g, b;
        SDL_GetRGB(value, loaded->format, &r, &g, &b);
        return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    };
    // The white pixel at 0,0 shows that the saved image is not flipped vertically.
    EXPECT_EQ(pixelAt(0, 0), 0xFFFFFFu);
    EXPECT_EQ(pixelAt(10, 10), 0xFF0000u);
    EXPECT_EQ(pixelAt(10, 200), 0x0000FFu);
    SDL_FreeSurface(loaded);
}

TEST_F(BaseApp, ScreenshotWithoutAWindowFails) {
    // With no main window there is nothing to capture, and MakeScreenshot reports false.
    shell_set_main_window(nullptr);
    EXPECT_FALSE(CBaseApp::MakeScreenshot(CPointF{0, 0}));
}

// Runs without the fixture, so no shell window is open.
TEST(BaseAppCreate, AClassThatIsNoApplicationLeavesNone) {
    CBaseApp::Create("zozodi.test.appshell.notanapp", CRectF{0, 0, 320, 240}, 0);
    // Neither a class that is not a CBaseApp nor an unknown key leaves an instance behind.
    EXPECT_FALSE(CBaseApp::getInstance());
    CBaseApp::Create("zozodi.no.such.class", CRectF{0, 0, 320, 240}, 0);
    EXPECT_FALSE(CBaseApp::getInstance());
    // Without a window surface the density is the default.
    EXPECT_FLOAT_EQ(CBaseApp::getScreenDpiX(), 96.0f);
}

}  // namespace
}  // namespace appshelltest
