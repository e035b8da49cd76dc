/*
 * Tests of the application object's start-up, its ordering of services, its close and its
 * destruction, run on the headless shell through the AppObjectTest fixture. Most tests first edit
 * the class table or the wired services in appWiring() and must do so before create(). They then
 * post the finit event, wait for the "AppInit" thread to let go of the object, and read the order
 * of lines in the journal or the log. The default wired services write plain lines such as
 * "autosave 120" to that journal. Other tests build an object with new and no screens, call
 * onClose or drop it, and check what it stops, holds, flushes or forwards to a custom button host.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_object_fixture.h"
#include "app/app_test_support.h"
#include "framework/headless_shell.h"
#include "platform/log.h"
#include "platform/log_sinks.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/app/AppRoots.h"
#include "zozodi/app/REvezOdidevuZuz.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/ShellState.h"
#include "zozodi/locationscreens/CLocationManagerDrawer.h"
#include "zozodi/mapscreen/CHazeDrawer.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"

namespace apptest {
namespace {

using namespace std::chrono_literals;

// The application object, with the user's volume, sound and language put
// back after each test.
class AppObject : public AppObjectTest {
protected:
    // The user's volume, sound-off flag and language are saved before any test body runs, because
    // the voice test writes all three.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AppObjectTest::SetUp());
        MainSettings& s = MainSettings::instance();
        savedVolume = s.getVolume();
        savedSoundOff = s.getSoundOff();
        savedLanguage = s.getLanguage();
    }
    // Uses the fixture's TearDown in its two halves. The settings go back only after the object
    // and its init thread are released, and before the process wiring is put back.
    void TearDown() override {
        releaseApp();
        MainSettings& s = MainSettings::instance();
        s.setVolume(savedVolume);
        s.setSoundOff(savedSoundOff);
        s.setLanguage(savedLanguage);
        restoreProcess();
    }

    // Gives the class name of the shown root, or "none" when no root is current, so a failed
    // comparison prints something readable.
    std::string current() const { return app->currentRoot() ? app->currentRoot()->getClass()->name : "none"; }

    int savedVolume = 0, savedSoundOff = 0, savedLanguage = 0;
};

TEST_F(AppObject, FinitBuildsTheScreensAndShowsTheMapOpeningScreen) {
    ASSERT_NO_FATAL_FAILURE(create());
    // Before finit the map-opening screen is not the current one. The check also passes when no
    // root is current at all.
    EXPECT_FALSE(app->currentRoot() && app->findRoot(findClass("zozodi.map_open.root")) == app->currentRoot());
    finit();
    EXPECT_EQ(current(), "zozodi.map_open.root");

    // The one map drawer: the map screen's drawer, under the haze of every other.
    CRefPtr<CRootFrame> map = app->findRoot(findClass("zozodi.root.navcore"));
    ASSERT_TRUE(map);
    // The map root's own drawer is the navcore drawer, and it is the same object that
    // app->mapDrawer() returns.
    EXPECT_TRUE(queryAs<CNavcoreDrawer>(map->getOwnDrawer().get()));
    EXPECT_EQ(map->getOwnDrawer(), app->mapDrawer());
    ASSERT_TRUE(map->getFSM());
    EXPECT_STREQ(map->getFSM()->getClass()->name, "zozodi.fsm.frame.map");
    auto* haze = queryAs<CHazeDrawer>(app->hazeDrawer().get());
    ASSERT_TRUE(haze);
    // The haze paints the map drawer as its background, so every hazed screen shows the map
    // underneath.
    EXPECT_EQ(haze->background(), app->mapDrawer());

    // Every other screen that is built, and the file-open dialog's root, has the haze.
    std::vector<std::string> built;
    // Walks the root table in its order. built collects only the keys that have a root, so the
    // expected list below follows the table's order.
    for (const AppRootRow& row : app_root_table())
        if (CRefPtr<CRootFrame> root = app->findRoot(findClass(row.rootKey))) {
            built.push_back(row.rootKey);
            const CRectF r = root->getRect();
            // Each built root covers the whole 96 x 72 screen from the origin.
            EXPECT_TRUE(r.x == 0 && r.y == 0 && r.width == 96 && r.height == 72) << row.rootKey;
            // The GPS source screen paints the haze under its own bar and title.
            if (auto* own = queryAs<CLocationManagerDrawer>(root->getOwnDrawer().get())) {
                EXPECT_EQ(own->background(), app->hazeDrawer()) << row.rootKey;
            } else if (root != map) {
                EXPECT_EQ(root->getOwnDrawer(), app->hazeDrawer()) << row.rootKey;
            }
        }
    // The screens whose machines are registered today.
    EXPECT_EQ(built, (std::vector<std::string>{"zozodi.root.navcore", "zozodi.map_open.root",
                                               "zozodi.root.mainmenu", "zozodi.root.address_search",
                                               "zozodi.root.bookmarks", "zozodi.root.LocationManagerRoot",
                                               "zozodi.root.route", "zozodi.root.trip_computer",
                                               "zozodi.root.tracker", "zozodi.root.settings.main",
                                               "zozodi.root.quit", "zozodi.root.about", "zozodi.root.jam_settings",
                                               "zozodi.root.menu_sub_list", "zozodi.root.autoscale"}));
    // The auto-scale page with the curve editor over its graph area.
    if (CRefPtr<CRootFrame> autoScale = app->findRoot(findClass("zozodi.root.autoscale"))) {
        // The curve editor must be the auto-scale root's first child and its only one; the
        // nextSibling check below proves it stands alone.
        CRefPtr<CFrame> editor = autoScale->firstChild();
        ASSERT_TRUE(editor && editor->getFSM());
        EXPECT_STREQ(editor->getFSM()->getClass()->name, "zozodi.fsm.beziersplinecontrol");
        EXPECT_FALSE(editor->nextSibling());
    }
    // The address search on its query page, with the hidden keyboard, map
    // scaler and routing context menu.
    if (CRefPtr<CRootFrame> search = app->findRoot(findClass("zozodi.root.address_search"))) {
        ASSERT_TRUE(search->getFSM());
        EXPECT_STREQ(search->getFSM()->getClass()->name, "zozodi.fsm.address_search");
        EXPECT_TRUE(search->getFSM()->currentState());
        // Every child of the search root must have a machine. Its class name is kept for the order
        // check, and the child must start hidden.
        std::vector<std::string> children;
        for (CRefPtr<CFrame> child = search->firstChild(); child; child = child->nextSibling()) {
            ASSERT_TRUE(child->getFSM());
            children.push_back(child->getFSM()->getClass()->name);
            EXPECT_FALSE(child->isVisible()) << children.back();
        }
        EXPECT_EQ(children, (std::vector<std::string>{"zozodi.fsm.new_keyboard", "zozodi.fsm.framefsm.mapscaler",
                                                      "zozodi.fsm.routing.contextmenu"}));
        // The keyboard is the first child, so its rect can be compared with AppLayout(96,
        // 72).keyboard().
        CRefPtr<CFrame> keyboard = search->firstChild();
        const AppLayout layout(96, 72);
        EXPECT_EQ(keyboard->getRect(), layout.keyboard());
    }
    // The if-initializer checks the traffic settings machine only when both the root and its
    // machine exist.
    if (CRefPtr<CRootFrame> jams = app->findRoot(findClass("zozodi.root.jam_settings")); jams && jams->getFSM()) {
        EXPECT_STREQ(jams->getFSM()->getClass()->name, "zozodi.fsm.jam_settings");
    }
    // The file-open dialog, built by the application object's creation.
    CRefPtr<CRootFrame> fileOpen = app->findRoot(findClass("zozodi.file_open.root"));
    // Unlike the screens above, the file-open root is asserted unconditionally, since it comes
    // from the object's creation and not from finit.
    ASSERT_TRUE(fileOpen);
    EXPECT_EQ(fileOpen->getOwnDrawer(), app->hazeDrawer());
    ASSERT_TRUE(fileOpen->getFSM());
    EXPECT_STREQ(fileOpen->getFSM()->getClass()->name, "zozodi.fsm.file_open");
    // The route screen on its route menu.
    if (CRefPtr<CRootFrame> route = app->findRoot(findClass("zozodi.root.route"))) {
        ASSERT_TRUE(route->getFSM());
        EXPECT_STREQ(route->getFSM()->getClass()->name, "zozodi.fsm.route");
        ASSERT_TRUE(route->getFSM()->currentState());
        EXPECT_STREQ(route->getFSM()->currentState()->getClass()->name, "zozodi.frame.state.route.general");
    }
    // The trip computer on its one state, with its page drawer.
    if (CRefPtr<CRootFrame> trip = app->findRoot(findClass("zozodi.root.trip_computer"))) {
        ASSERT_TRUE(trip->getFSM());
        EXPECT_STREQ(trip->getFSM()->getClass()->name, "zozodi.fsm.trip_computer");
        ASSERT_TRUE(trip->getFSM()->currentState());
        EXPECT_STREQ(trip->getFSM()->currentState()->getClass()->name, "zozodi.state.route_info");
        auto* state = queryAs<CFrameState>(trip->getFSM()->currentState());
        ASSERT_TRUE(state && state->getStateDrawer());
        EXPECT_STREQ(state->getStateDrawer()->getClass()->name, "zozodi.drawer.route_info");
    }
}

// Dropping "zozodi.fsm.bookmarks" from the class source leaves the bookmarks root class
// resolvable, yet no root is built for it. Screens whose machines remain, such as the tracker, are
// still built.
TEST_F(AppObject, ARootClassWithoutItsMachineBuildsNoScreen) {
    classes.replace("zozodi.drawer.navcore", &PlainDrawer::classInfo());
    classes.missing.insert("zozodi.fsm.bookmarks");
    // The wiring takes a new source made from the edited class table. It is set before create, so
    // the object built next resolves its classes through it.
    appWiring().classes = classes.source();
    ASSERT_NO_FATAL_FAILURE(create());
    finit();
    EXPECT_TRUE(findClass("zozodi.root.bookmarks"));
    EXPECT_FALSE(app->findRoot(findClass("zozodi.root.bookmarks")));
    EXPECT_TRUE(app->findRoot(findClass("zozodi.root.tracker")));
}

TEST_F(AppObject, TheFirstScreenIsActivatedExactlyOnce) {
    // The map-opening root is swapped for the counting Root2 and its machine for IdleMachine, so
    // activations of the first screen can be counted.
    classes.replace("zozodi.map_open.root", &Root2::classInfo());
    classes.replace("zozodi.fsm.map_open", &IdleMachine::classInfo());
    classes.replace("zozodi.drawer.navcore", &PlainDrawer::classInfo());
    appWiring().classes = classes.source();
    ASSERT_NO_FATAL_FAILURE(create());
    finit();
    ASSERT_EQ(app->currentRoot()->getClass(), &Root2::classInfo());
    // A further dispatch and step after finit must not activate the first screen again, so the
    // count stays at 1.
    mainEQ().dispatch();
    app->step();
    EXPECT_EQ(static_cast<CountingRoot*>(queryAs<Root2>(app->currentRoot().get()))->activations, 1);
}

// Counts the log lines that carry the probe's prefix, wherever in the line it appears.
int probeLines(const navtest::LogCapture& log) {
    int n = 0;
    for (const std::string& line : log.lines())
        if (line.find("{REvezOdidevuZuz::init ; ") != std::string::npos) ++n;
    return n;
}

TEST_F(AppObject, TheStartsMemoryProbeWritesOnlyWhileItsOptionIsOn) {
    classes.replace("zozodi.drawer.navcore", &PlainDrawer::classInfo());
    appWiring().classes = classes.source();
    ASSERT_NO_FATAL_FAILURE(create());
    {
        navtest::LogCapture log;
        finit();
        EXPECT_EQ(probeLines(log), 0);
    }
    // The first object must be released, after AppInit lets go, before the second create builds a
    // fresh process-wide instance.
    ASSERT_TRUE(waitForInitThread());
    app.reset();
    CBaseApp::releaseInstance();

    // The option is switched on, and the language service logs a marker line. The position of the
    // language step among the probe lines can then be read from the log.
    appWiring().services.memoryStatsOn = [] { return true; };
    appWiring().services.setLanguage = [](int) { platform::log_printf("test: language applied"); };
    ASSERT_NO_FATAL_FAILURE(create());
    navtest::LogCapture log;
    finit();
    // Two at once, one after each of five steps, one per screen built
    // (the map screen, the map-opening screen, the main menu, the address
    // search, the bookmarks, the GPS source screen, the route screen, the
    // trip computer, the tracks, the settings, the quit dialog, the About
    // dialog, the traffic settings, the online sub-menu and the auto-scale
    // page), a last one.
    EXPECT_EQ(probeLines(log), 2 + 5 + 15 + 1);
    // Keeps only the braced probe tag of each line, from the prefix through the first closing
    // brace after it, for example "{REvezOdidevuZuz::init ; 1}". Each marker line is recorded as
    // "language".
    std::vector<std::string> order;
    for (const std::string& line : log.lines()) {
        const size_t at = line.find("{REvezOdidevuZuz::init ; ");
        if (at != std::string::npos) order.push_back(line.substr(at, line.find('}', at) - at + 1));
        if (line.find("test: language applied") != std::string::npos) order.push_back("language");
    }
    ASSERT_GE(order.size(), 4u);
    // The language is applied between probe 1 and probe 2. The 2 + 5 + 15 + 1 = 23 probes are
    // numbered 0 to 22, so the last one reads 22.
    EXPECT_EQ(order[0], "{REvezOdidevuZuz::init ; 0}");
    EXPECT_EQ(order[1], "{REvezOdidevuZuz::init ; 1}");
    EXPECT_EQ(order[2], "language");
    EXPECT_EQ(order[3], "{REvezOdidevuZuz::init ; 2}");
    EXPECT_EQ(order.back(), "{REvezOdidevuZuz::init ; 22}");
}

TEST_F(AppObject, TheKeyboardIsLoadedAfterTheLanguageAndBeforeTheMapDrawer) {
    classes.replace("zozodi.drawer.navcore", &PlainDrawer::classInfo());
    appWiring().classes = classes.source();
    // The journal is emptied before create, so only this start's steps are filtered below.
    journal.lines.clear();
    ASSERT_NO_FATAL_FAILURE(create());
    finit();
    ASSERT_TRUE(waitForInitThread());
    std::vector<std::string> steps;
    // Language lines carry a value, so they are folded to the bare word "language". Keyboard lines
    // and the traffic watcher line are kept as they are.
    for (const std::string& line : journal.copy())
        if (line.rfind("language", 0) == 0 || line.rfind("keyboard", 0) == 0 || line == "traffic watcher")
            steps.push_back(line.rfind("language", 0) == 0 ? "language" : line);
    // The traffic watcher follows the map drawer's making.
    EXPECT_EQ(steps, (std::vector<std::string>{"language", "keyboard layouts", "keyboard style", "traffic watcher"}));
}

TEST_F(AppObject, VoiceVolumeAndLanguageFromTheStoredSettings) {
    struct Row {
        int soundOff, stored;
        std::string volume;
    };
    // Sound off gives "volume 0" whatever is stored, as with 200 and 255. Sound on passes the
    // stored value, so 200 gives "volume 200" and 0 gives "volume 0".
    const std::vector<Row> rows = {{1, 200, "volume 0"}, {0, 200, "volume 200"}, {1, 255, "volume 0"}, {0, 0, "volume 0"}};
    classes.replace("zozodi.drawer.navcore", &PlainDrawer::classInfo());
    appWiring().classes = classes.source();
    for (const Row& row : rows) {
        MainSettings::instance().setSoundOff(row.soundOff);
        MainSettings::instance().setVolume(row.stored);
        MainSettings::instance().setLanguage(2);
        journal.lines.clear();
        ASSERT_NO_FATAL_FAILURE(create());
        finit();
        ASSERT_TRUE(waitForInitThread());
        const std::vector<std::string> lines = journal.copy();
        EXPECT_NE(std::find(lines.begin(), lines.end(), row.volume), lines.end()) << row.volume;
        EXPECT_NE(std::find(lines.begin(), lines.end(), "language 2"), lines.end());
        // Each row releases its object so the next row's create builds a new one that reads the
        // settings just written.
        app.reset();
        CBaseApp::releaseInstance();
    }
}

TEST_F(AppObject, AppInitConfiguresTrafficThenStartsTheSettingsAutosaveOnItsOwnThreadAndEnds) {
    // Appends the name of the calling thread, so each journal line shows which thread made the
    // call.
    const auto onThread = [] { return " on " + platform::thread_name(platform::get_current_thread()); };
    appWiring().services.setSettingsAutosavePeriod = [&](double seconds) {
        journal.add("autosave " + std::to_string(int(seconds)) + onThread());
    };
    appWiring().services.configureTraffic = [&] { journal.add("traffic configured" + onThread()); };
    classes.replace("zozodi.drawer.navcore", &PlainDrawer::classInfo());
    appWiring().classes = classes.source();
    ASSERT_NO_FATAL_FAILURE(create());
    finit();
    ASSERT_TRUE(waitForInitThread());
    const std::vector<std::string> lines = journal.copy();
    // The settings autosave is set once to 120 on AppInit, and traffic is configured once on that
    // same thread before it.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "autosave 120 on AppInit"), 1);
    const auto traffic = std::find(lines.begin(), lines.end(), "traffic configured on AppInit");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "traffic configured on AppInit"), 1);
    EXPECT_LT(traffic, std::find(lines.begin(), lines.end(), "autosave 120 on AppInit"));
    // Counts every line that starts with "autosave", so a second call with another period would
    // also fail the test.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("autosave", 0) == 0; }),
              1);
}

TEST_F(AppObject, AppInitOpensTheBookmarkStoreAndThenLoadsTheTracksAfterTheSettingsAutosave) {
    const auto onThread = [] { return " on " + platform::thread_name(platform::get_current_thread()); };
    appWiring().services.setSettingsAutosavePeriod = [&](double seconds) {
        journal.add("autosave " + std::to_string(int(seconds)) + onThread());
    };
    appWiring().services.openBookmarks = [&] { journal.add("open bookmarks" + onThread()); };
    appWiring().services.setBookmarksAutosaveInterval = [&](double seconds) {
        journal.add("bookmarks autosave " + std::to_string(int(seconds)) + onThread());
    };
    appWiring().services.installBookmarkStore = [&] { journal.add("bookmark store installed" + onThread()); };
    appWiring().services.loadTracks = [&] { journal.add("load tracks" + onThread()); };
    appWiring().services.setTracksAutosaveInterval = [&](int seconds) {
        journal.add("tracks autosave " + std::to_string(seconds) + onThread());
    };
    classes.replace("zozodi.drawer.navcore", &PlainDrawer::classInfo());
    appWiring().classes = classes.source();
    ASSERT_NO_FATAL_FAILURE(create());
    finit();
    ASSERT_TRUE(waitForInitThread());
    std::vector<std::string> lines = journal.copy();
    const std::vector<std::string> order = {"autosave 120 on AppInit",
                                            "open bookmarks on AppInit",
                                            "bookmarks autosave 300 on AppInit",
                                            "bookmark store installed on AppInit",
                                            "load tracks on AppInit",
                                            "tracks autosave 300 on AppInit"};
    // Drops every line not in the expected list, then compares exactly. This checks the relative
    // order and also that each of these steps happens once.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return std::find(order.begin(), order.end(), l) == order.end(); }),
                lines.end());
    EXPECT_EQ(lines, order);
}

// With no thread started, the failure is logged and the object still starts the settings autosave
// itself. The default service's line has no thread suffix, so it reads "autosave 120".
TEST_F(AppObject, AnInitThreadThatCannotStartIsLoggedAndTheAutosaveStillStarts) {
    appWiring().services.startThread = [](CRunnable*, const CString&, bool, int, int) -> CThread* { return nullptr; };
    classes.replace("zozodi.drawer.navcore", &PlainDrawer::classInfo());
    appWiring().classes = classes.source();
    ASSERT_NO_FATAL_FAILURE(create());
    navtest::LogCapture log;
    finit();
    EXPECT_TRUE(log.contains("the thread AppInit did not start"));
    // The journal must not be empty here, or front() would be undefined.
    EXPECT_EQ(journal.copy().front(), "autosave 120");
    EXPECT_EQ(current(), "zozodi.map_open.root");
}

TEST_F(AppObject, TheTrafficWatcherIsHeldFromInitUntilTheObjectGoes) {
    const std::shared_ptr<int> watcher = std::make_shared<int>(0);
    appWiring().services.trafficMapWatcher = [watcher] { return std::shared_ptr<void>(watcher); };
    classes.replace("zozodi.drawer.navcore", &PlainDrawer::classInfo());
    appWiring().classes = classes.source();
    ASSERT_NO_FATAL_FAILURE(create());
    // The count is taken after create, so the one extra reference is the one taken during finit
    // and AppInit.
    const long before = watcher.use_count();
    finit();
    ASSERT_TRUE(waitForInitThread());
    EXPECT_EQ(watcher.use_count(), before + 1);
    app.reset();
    CBaseApp::releaseInstance();
    // Releasing the object drops the watcher reference it held.
    EXPECT_EQ(watcher.use_count(), before);
}

TEST_F(AppObject, TheTrackUploadSwitchIsHeldFromConstructionAndGoesBeforeTheLogsAreFlushed) {
    const long before = trackUploadSwitch.use_count();
    // Only constructing the object takes one reference to the track upload switch; no start is
    // needed.
    CRefPtr<REvezOdidevuZuz> object(new REvezOdidevuZuz());
    EXPECT_EQ(trackUploadSwitch.use_count(), before + 1);
    // The close leaves it: the traffic service may still report until the end.
    object->onClose();
    EXPECT_EQ(trackUploadSwitch.use_count(), before + 1);
    long heldAtFlush = -1;
    // A log sink that records the switch's reference count at the moment the object's destruction
    // flushes the logs.
    struct FlushProbe : platform::LogSink {
        std::function<void()> onFlush;
        void flush() override { onFlush(); }
    } probe;
    // A count equal to before means the object had already let go of the switch when the flush
    // ran.
    probe.onFlush = [&] { heldAtFlush = trackUploadSwitch.use_count(); };
    platform::LogSinkRegistry::instance().add(&probe);
    object.reset();
    platform::LogSinkRegistry::instance().remove(&probe);
    EXPECT_EQ(trackUploadSwitch.use_count(), before);
    EXPECT_EQ(heldAtFlush, before) << "removed from the traffic service before the log sinks are flushed";
}

TEST_F(AppObject, AnInitThreadThatComesAfterTheCloseLeavesTheAutosaveStopped) {
    CRunnable* late = nullptr;
    // Keeps the runnable instead of starting a thread, so the test can run it itself after the
    // close.
    appWiring().services.startThread = [&](CRunnable* runnable, const CString&, bool, int, int) -> CThread* {
        late = runnable;
        return reinterpret_cast<CThread*>(1);  // taken; runs when the test says
    };
    classes.replace("zozodi.drawer.navcore", &PlainDrawer::classInfo());
    appWiring().classes = classes.source();
    ASSERT_NO_FATAL_FAILURE(create());
    finit();
    ASSERT_TRUE(late);
    // The close happens before the late init body runs.
    app->onClose();
    // The late run still returns 0, but it leaves the autosave stopped. Only the close's "autosave
    // -1" appears, and the run neither starts the 120-second period nor opens bookmarks or tracks.
    EXPECT_EQ(late->run(), 0);
    const std::vector<std::string> lines = journal.copy();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "autosave 120"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "autosave -1"), 1);
    // Nor is the bookmark store opened after its last save.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "open bookmarks"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "bookmarks autosave 300"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "bookmark store installed"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "load tracks"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "tracks autosave 300"), 0);
}

// Records the buttons it is given; answers -1 when told to refuse.
class FakeButtonHost : public ICustomButtonHost {
public:
    // Records every button, including a refused one. It answers the new button's index, or -1 when
    // refuse is set.
    int addButton(const CCustomButtonDesc& button, const CString& insertBeforeId) override {
        added.push_back(button);
        insertBefore.push_back(insertBeforeId.str());
        return refuse ? -1 : int(added.size()) - 1;
    }
    void removeButton(const CString& buttonId) override { removed.push_back(buttonId.str()); }
    std::vector<CCustomButtonDesc> added;
    std::vector<std::string> insertBefore, removed;
    bool refuse = false;
};

TEST_F(AppObject, OnCloseStopsTheServicesInOrder) {
    // Each row gives the two running flags and the exact journal the close must produce.
    struct Row {
        bool locationRunning;
        bool trackUploadRunning;
        std::vector<std::string> calls;
    };
    // The track upload's worker and the search's workers end before the
    // maps close.
    const std::vector<Row> rows = {
        {true, false,
         {"host cleared", "bookmarks autosave -1", "save bookmarks", "autosave -1", "stop location 1",
          "stop search workers", "close maps", "save route hints", "tracks autosave 0", "save tracks",
          "stop recording"}},
        {false, false,
         {"host cleared", "bookmarks autosave -1", "save bookmarks", "autosave -1", "stop search workers",
          "close maps", "save route hints", "tracks autosave 0", "save tracks",
          "stop recording"}},
        {true, true,
         {"host cleared", "bookmarks autosave -1", "save bookmarks", "autosave -1", "stop location 1",
          "stop track upload", "stop search workers", "close maps", "save route hints", "tracks autosave 0", "save tracks",
          "stop recording"}},
        {false, true,
         {"host cleared", "bookmarks autosave -1", "save bookmarks", "autosave -1", "stop track upload",
          "stop search workers", "close maps", "save route hints", "tracks autosave 0", "save tracks",
          "stop recording"}},
    };
    FakeButtonHost host;
    for (const Row& row : rows) {
        // A fresh object for each row, with its custom button host set, so the close has a host to
        // clear.
        CRefPtr<REvezOdidevuZuz> object(new REvezOdidevuZuz());
        object->setCustomButtonHost(&host);
        // The lambdas capture row by reference. The row outlives the close call, so the flags read
        // are the current row's.
        appWiring().services.locationRunning = [&] { return row.locationRunning; };
        appWiring().services.trackUploadRunning = [&] { return row.trackUploadRunning; };
        appWiring().services.setSettingsAutosavePeriod = [&](double seconds) {
            journal.add("autosave " + std::to_string(int(seconds)));
        };
        // The bookmark steps come first, once the bar's host is gone.
        appWiring().services.setBookmarksAutosaveInterval = [&](double seconds) {
            // Writes "host cleared" only if the host is already gone when the bookmarks autosave
            // is changed, which proves the host is cleared first.
            if (!object->customButtonHost()) journal.add("host cleared");
            journal.add("bookmarks autosave " + std::to_string(int(seconds)));
        };
        journal.lines.clear();
        object->onClose();
        // Rows differ only in the steps their flags allow. "stop location 1" appears only while
        // location runs, and "stop track upload" only while the upload runs, after the location
        // stop when both run.
        EXPECT_EQ(journal.copy(), row.calls);
    }
}

class CountingSink : public platform::LogSink {
public:
    // Counts flushes so a test can check that one destruction adds exactly one.
    void flush() override { ++flushes; }
    int flushes = 0;
};

// Drops an object built with new, with no screens and no init, and expects exactly one flush of
// the registered sinks.
TEST_F(AppObject, DestroyingTheObjectFlushesTheLogSinks) {
    CountingSink sink;
    platform::LogSinkRegistry::instance().add(&sink);
    CRefPtr<REvezOdidevuZuz> object(new REvezOdidevuZuz());
    const int before = sink.flushes;
    object.reset();
    EXPECT_EQ(sink.flushes, before + 1);
    platform::LogSinkRegistry::instance().remove(&sink);
}

TEST_F(AppObject, CustomButtonsReachTheBarOnlyWhileItIsThere) {
    FakeButtonHost host;
    CRefPtr<REvezOdidevuZuz> object(new REvezOdidevuZuz());
    // Before the bar exists.
    EXPECT_FALSE(object->addCustomButton(CString("b"), CString("Text")));
    object->removeCustomButton(CString("b"));

    object->setCustomButtonHost(&host);
    ASSERT_TRUE(object->addCustomButton(CString("b"), CString("Text")));
    ASSERT_EQ(host.added.size(), 1u);
    const CCustomButtonDesc& b = host.added[0];
    EXPECT_EQ(b.id.str(), "b");
    EXPECT_EQ(b.text.str(), "Text");
    // The short form passes an empty insert-before id, so the host appends.
    EXPECT_EQ(host.insertBefore[0], "");
    // For both looks, the unset colours have alpha -1 and the frame width and text height are -1.
    // The flash times and the rect are all zero.
    for (int look = 0; look < 2; ++look) {
        for (const CCustomButtonColor* c : {&b.background[look], &b.textColor[look], &b.frameColor[look]})
            EXPECT_EQ(c->a, -1.0f);
        EXPECT_EQ(b.frameWidth[look], -1.0f);
        EXPECT_EQ(b.textHeight[look], -1.0f);
    }
    EXPECT_EQ(b.flashOffMs, 0u);
    EXPECT_EQ(b.flashOnMs, 0u);
    EXPECT_TRUE(b.x == 0 && b.y == 0 && b.width == 0 && b.height == 0);

    // The full description keeps its insert-before id; a refusal is false.
    CCustomButtonDesc full;
    full.id = CString("c");
    full.insertBefore = CString("b");
    full.flashOnMs = 300;
    // A full description is forwarded as given, with its insert-before id "b" and its flashOnMs of
    // 300.
    EXPECT_TRUE(object->addCustomButton(full));
    EXPECT_EQ(host.insertBefore[1], "b");
    EXPECT_EQ(host.added[1].flashOnMs, 300u);
    host.refuse = true;
    // The refused add is still recorded by the host; only the -1 answer turns into false.
    EXPECT_FALSE(object->addCustomButton(full));
    object->removeCustomButton(CString("b"));
    EXPECT_EQ(host.removed, std::vector<std::string>{"b"});

    // After the close, nothing reaches the bar any more.
    host.refuse = false;
    // After the close the host is detached. The add with id "d" fails, no new button is recorded,
    // and the remove of "c" never reaches the host, so removed keeps its one entry.
    object->onClose();
    const size_t added = host.added.size();
    EXPECT_FALSE(object->addCustomButton(CString("d"), CString("D")));
    object->removeCustomButton(CString("c"));
    EXPECT_EQ(host.added.size(), added);
    EXPECT_EQ(host.removed.size(), 1u);
}

}  // namespace
}  // namespace apptest
