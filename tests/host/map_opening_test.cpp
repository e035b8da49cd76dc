// Opening a map from the map-opening screen: the worker "OpenMapThread",
// what each outcome shows, and the loading screen's ticks and drawing.
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "framework/recording_graph_context.h"
#include "host/map_open_fixture.h"
#include "navcore/errors.h"
#include "support/log_capture.h"
#include "support/wait_for.h"
#include "zozodi/framework/CBusyPanel.h"
#include "zozodi/framework/GenericDrawers.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/host/CLoadingDrawer.h"

namespace hosttest {
namespace {

// Keeps the repaints asked for while it exists.
struct RedrawRequests : CRedrawSink {
    // Each partial repaint rectangle asked for, in order.
    std::vector<CRectF> rects;
    // The count of whole-screen repaint requests.
    int full = 0;
    void setNeedsDisplay(const CRectF& rect) override { rects.push_back(rect); }
    void setNeedsDisplay() override { ++full; }
    // The object registers itself as the redraw sink and removes itself when destroyed, so
    // requests land here only while it lives.
    RedrawRequests() { set_redraw_sink(this); }
    ~RedrawRequests() override { set_redraw_sink(nullptr); }
};

class MapOpeningTest : public MapOpenScreenTest {
protected:
    // Into opening with `path`: through the list and its first map's page.
    void openFromList(const std::string& path) {
        // Activating the screen must land in the found state; posting the open event with the path
        // then moves it to opening.
        activate();
        ASSERT_EQ(current(), "zozodi.frame.state.found");
        open_map_event().path = CString(path.c_str());
        post(open_map_event());
        ASSERT_EQ(current(), "zozodi.frame.state.opening");
    }
    // Both read the drawer of the error-open state.
    std::string errorCaption() { return drawerOf<CTextScreenDrawer>(errorOpen)->caption().str(); }
    std::string errorText() { return drawerOf<CTextScreenDrawer>(errorOpen)->text().str(); }
    // True once the app log holds the change of root to the navigation root.
    bool changedToMap() {
        for (const std::string& key : appLog->keys)
            if (key == "changeroot 1 zozodi.root.navcore") return true;
        return false;
    }
};

TEST_F(MapOpeningTest, TheRememberedMapMovedIntoMapsOpensOnItsWorkerAndTheMapScreenFollows) {
    writeNamedMap("maps/town.ndb", "Town", "Город");
    // The remembered path points at old/town.ndb, but the map now lies under maps. Activation goes
    // straight to opening, with the path found under maps.
    remembered().setPath(CString(devicePath("old/town.ndb").c_str()));
    ASSERT_NO_FATAL_FAILURE(makeScreen());
    activate();
    ASSERT_EQ(current(), "zozodi.frame.state.opening");
    ASSERT_TRUE(gate->waitForCalls(1));
    EXPECT_EQ(gate->pathsSoFar(), (std::vector<std::string>{devicePath("maps/town.ndb")}));
    // The worker calls in on a thread named OpenMapThread.
    EXPECT_EQ(gate->threadsSoFar(), (std::vector<std::string>{"OpenMapThread"}));
    gate->finish(true);
    ASSERT_TRUE(settleUntil([&] { return changedToMap(); }));
    // The state itself stays opening; success shows only as the root change.
    EXPECT_EQ(current(), "zozodi.frame.state.opening");  // until the root changes
}

TEST_F(MapOpeningTest, EachOutcomeShowsItsTexts) {
    // The damaged map and the map of another format number, through an
    // engine host of the test's own.
    mapbuild::Built_database foreign = buildScene(townScene(""));
    // The header gets a format number one above the engine's own.
    foreign.image.header().format_number = navcore::db_format_number + 1;
    const std::string foreignPath = tmp.write("maps/foreign.ndb", foreign.image.bytes()).string();
    std::string damaged = buildScene(townScene("")).image.bytes();
    // The same damage as in the host tests: 32 bytes past the header are XORed with 0x5A.
    for (size_t i = navcore::Db_header_fmt::size + 64; i < navcore::Db_header_fmt::size + 96; ++i) damaged[i] ^= 0x5A;
    const std::string damagedPath = tmp.write("maps/damaged.ndb", damaged).string();
    writeNamedMap("maps/a.ndb", "Alpha", "Альфа");
    CMapDataset& h = makeMapHost();
    // This outcome runs the real host opening, so the damaged and foreign files fail the way the
    // engine makes them fail.
    auto engine = [&h](const CString& path) { return h.openMapDataset(path); };

    struct Case {
        std::string label;
        std::string path;
        std::function<bool(const CString&)> outcome;
        std::string caption;  // "" for the default text
        std::string text;
    };
    // Only a store error names the map in the caption and shows the reinstall text. A plain false,
    // another format number and any other exception show the default caption with an empty text.
    // The plain failure after the damaged one checks that the damaged texts are not kept.
    const std::vector<Case> cases = {
        {"plain failure", "x.ndb", [](const CString&) { return false; }, "", ""},
        {"damaged", damagedPath, engine, "The map damaged.ndb is damaged: ", "Please install the map again"},
        {"plain failure after a damaged one", "x.ndb", [](const CString&) { return false; }, "", ""},
        {"another format number", foreignPath, engine, "", ""},
        {"an exception of another kind", "x.ndb",
         [](const CString&) -> bool { throw std::runtime_error("no memory"); }, "", ""},
        {"a damaged map in a translation",
         "x.ndb",
         [](const CString&) -> bool { throw navcore::E_store_db_error("damaged", "\\maps\\m.ndb", "checksum"); },
         "%d %n m.ndb checksum %s", "T_ID_REINSTALL_MAP"},
    };
    const std::string english = "{ \"Usage\": \"UI language\", \"Locale id\": \"en_US\", \"Language name\": \"English\", "
                                "\"Use as fallback language\": true, \"Strings\": { \"T_ID_MAP_CORRUPT_FRMT\": "
                                "\"The map %s is damaged: %s\", \"T_ID_REINSTALL_MAP\": \"Please install the map "
                                "again\" } }";
    // This file has no T_ID_REINSTALL_MAP, so the text shows that id as it stands. Its extra
    // placeholders test the caption's replacement.
    const std::string odd = "{ \"Usage\": \"UI language\", \"Locale id\": \"en_US\", \"Language name\": \"English\", "
                            "\"Use as fallback language\": true, \"Strings\": { \"T_ID_MAP_CORRUPT_FRMT\": "
                            "\"%d %n %s %s %s\" } }";
    tmp.write("langres/en.lang", english);
    CStrResMgr::instance().init(CPath("strres.db"));
    CStrResMgr::instance().setLanguage(languageIndex("en_US"));
    ASSERT_NO_FATAL_FAILURE(makeScreen());
    size_t calls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.label == "a damaged map in a translation") {
            tmp.write("langres/en.lang", odd);
            CStrResMgr::instance().init(CPath("strres.db"));
            CStrResMgr::instance().setLanguage(languageIndex("en_US"));
        }
        // The gate counts calls over all cases, so each case waits for one more call than the
        // last.
        ASSERT_NO_FATAL_FAILURE(openFromList(c.path));
        ASSERT_TRUE(gate->waitForCalls(++calls));
        gate->finish(c.outcome);
        ASSERT_TRUE(settleUntil([&] { return current() == "zozodi.frame.state.error_open"; }));
        if (c.caption.empty()) {
            EXPECT_EQ(errorCaption(), "T_ID_COULD_NOT_OPEN_MAP");
            EXPECT_EQ(errorText(), "");
        } else {
            // This is a prefix check. With the odd pattern the caption is "%d %n m.ndb checksum
            // %s": only the file name is taken from "\\maps\\m.ndb".
            EXPECT_EQ(errorCaption().rfind(c.caption, 0), 0u) << errorCaption();
            EXPECT_EQ(errorText(), c.text);
        }
        // Each case leaves the error state before the next one activates the screen again.
        deactivate();
    }
    // No outcome in the list changed the root.
    EXPECT_FALSE(changedToMap());
}

TEST(MapOpeningCaption, OnlyTheFirstTwoPlaceholdersAreReplaced) {
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // Only the first two %s are replaced, left to right, and %% is no escape. In "%%s %s" the
    // first %s starts at the second character, giving "%m.ndb", and the next %s takes "bad sum".
    // Other % codes, a lone % and an empty pattern pass through unchanged.
    const Case cases[] = {
        {"The map %s is damaged: %s", "The map m.ndb is damaged: bad sum"},
        {"%d %n %s %s %s", "%d %n m.ndb bad sum %s"},
        {"%s", "m.ndb"},
        {"no placeholder %", "no placeholder %"},
        {"%%s %s", "%m.ndb bad sum"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(format_corrupt_map_caption(CString(c.pattern), CString("m.ndb"), CString("bad sum")).str(),
                  c.expected);
    }
}

TEST_F(MapOpeningTest, AnOpeningThatEndsAfterTheUserLeftStillChangesTheRoot) {
    writeNamedMap("maps/a.ndb", "Alpha", "Альфа");
    ASSERT_NO_FATAL_FAILURE(makeScreen());
    // This first opening is still running when the user leaves.
    ASSERT_NO_FATAL_FAILURE(openFromList("\\first.ndb"));
    ASSERT_TRUE(gate->waitForCalls(1));
    deactivate();

    // Back, and a second opening while the first still runs: each worker
    // opens its own path.
    ASSERT_NO_FATAL_FAILURE(openFromList("\\second.ndb"));
    ASSERT_TRUE(gate->waitForCalls(2));
    EXPECT_EQ(gate->pathsSoFar(), (std::vector<std::string>{"\\first.ndb", "\\second.ndb"}));
    // One success is enough for the root to change, even though the user left one of the two
    // openings.
    gate->finish(true);
    ASSERT_TRUE(settleUntil([&] { return changedToMap(); }));

    // A failure that comes after the user left reaches the check: the list.
    deactivate();
    gate->finish(false);
    ASSERT_TRUE(settleUntil([&] { return current() == "zozodi.frame.state.found"; }));
}

// Two openings fail on their workers (the user left the first and opened
// again) before the screen's thread reads either report: each report keeps
// its own map, so the error screen names the map whose failure came first.
TEST_F(MapOpeningTest, TwoFailingOpeningsEachReportTheirOwnMap) {
    writeNamedMap("maps/a.ndb", "Alpha", "Альфа");
    tmp.write("langres/en.lang",
              "{ \"Usage\": \"UI language\", \"Locale id\": \"en_US\", \"Language name\": \"English\", "
              "\"Use as fallback language\": true, \"Strings\": { \"T_ID_MAP_CORRUPT_FRMT\": "
              "\"The map %s is damaged: %s\" } }");
    CStrResMgr::instance().init(CPath("strres.db"));
    CStrResMgr::instance().setLanguage(languageIndex("en_US"));
    ASSERT_NO_FATAL_FAILURE(makeScreen());
    ASSERT_NO_FATAL_FAILURE(openFromList("\\maps\\one.ndb"));
    ASSERT_TRUE(gate->waitForCalls(1));
    deactivate();
    ASSERT_NO_FATAL_FAILURE(openFromList("\\maps\\two.ndb"));
    ASSERT_TRUE(gate->waitForCalls(2));

    // The maps in the order their workers failed; shared with the workers.
    struct Failures {
        std::mutex lock;
        std::vector<std::string> paths;
    };
    // The lambda is copied onto the worker threads, so the shared pointer keeps the record alive
    // there, and each push happens under the lock.
    auto failures = std::make_shared<Failures>();
    const auto damaged = [failures](const CString& path) -> bool {
        {
            std::lock_guard<std::mutex> guard(failures->lock);
            failures->paths.push_back(path.str());
        }
        throw navcore::E_store_db_error("damaged", path.str(), "checksum");
    };
    // One worker ends (its report posted) before the other fails.
    const int running = platform::running_thread_count();
    gate->finish(damaged);
    // Waiting for the thread count to drop means the first worker has ended and posted its report
    // before the second is allowed to fail.
    ASSERT_TRUE(navtest::wait_for([&] { return platform::running_thread_count() < running; }));
    gate->finish(damaged);
    ASSERT_TRUE(platform::wait_for_all_threads(30000));

    ASSERT_TRUE(settleUntil([&] { return current() == "zozodi.frame.state.error_open"; }));
    std::vector<std::string> failed;
    {
        std::lock_guard<std::mutex> guard(failures->lock);
        failed = failures->paths;
    }
    ASSERT_EQ(failed.size(), 2u);
    // The file name is taken after the last backslash. The pattern puts it between spaces, so the
    // search matches the whole name.
    const std::string first = failed[0].substr(failed[0].rfind('\\') + 1);
    EXPECT_NE(errorCaption().find(" " + first + " "), std::string::npos) << errorCaption() << " / " << first;
    EXPECT_FALSE(changedToMap());
}

TEST_F(MapOpeningTest, AWorkerThatEndsAfterTheScreenIsGoneReportsNothing) {
    writeNamedMap("maps/a.ndb", "Alpha", "Альфа");
    ASSERT_NO_FATAL_FAILURE(makeScreen());
    ASSERT_NO_FATAL_FAILURE(openFromList("\\a.ndb"));
    ASSERT_TRUE(gate->waitForCalls(1));
    navtest::LogCapture log;
    root.reset();  // the screen, its machine and its queue go on this thread
    gate->finish(false);
    gate->closeAndWait();
    // The loop polls every 10 ms up to 3000 times, about 30 s, for the worker's line saying it
    // found no screen.
    for (int i = 0; i < 3000 && !log.contains("COpeningState::run(): the screen is gone"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(log.contains("COpeningState::run(): the screen is gone"));
}

class LoadingScreenTest : public MapOpeningTest {
protected:
    void paint(const CRectF& clip) {
        // Earlier calls are cleared, so the recorded calls belong to this paint alone, drawn
        // through the given clip.
        gc.calls.clear();
        gc.setClipRect(clip);
        root->draw(gc, clip);
    }
    void tick() {
        // One tick moves the test clock by tickMs and then runs the queued work.
        testClock() += COpeningState::tickMs;
        settle();
    }
    std::vector<std::string> texts() const { return gc.named("showText:"); }
    frametest::RecordingGraphContext gc;
};

TEST_F(LoadingScreenTest, TicksTurnTheIndicatorAndRepaintTheBandOnly) {
    writeNamedMap("maps/a.ndb", "Alpha", "Альфа");
    ASSERT_NO_FATAL_FAILURE(makeScreen());
    RedrawRequests sink;
    ASSERT_NO_FATAL_FAILURE(openFromList("\\a.ndb"));
    CRefPtr<CLoadingDrawer> loading = drawerOf<CLoadingDrawer>(opening);
    ASSERT_TRUE(loading);
    const CBusyIndicator& busy = loading->indicator();
    // The indicator starts with three dots at angle 0.
    EXPECT_EQ(busy.m_TrailCount, 3);

    // The whole screen: the band in the middle third, the product's name
    // with version and build above it, the loading text below.
    paint({0, 0, 320, 240});
    // The band is the middle third of a height of 240: it starts at y 80 and is 80 high.
    const CRectF band{0, 80, 320, 80};
    EXPECT_TRUE(rect_equal(loading->band(), band));
    EXPECT_EQ(gc.named("fillRect").front(), "fillRect(0,0,320,240)");
    // The three texts come in this order: the name line, the build, then the loading text.
    EXPECT_EQ(texts(), (std::vector<std::string>{"showText:T_ID_WAYFINDORIX.1", "showText:.33398",
                                                 "showText:T_ID_LOADING"}));
    const std::vector<std::string> positions = gc.named("setTextPosition");
    ASSERT_EQ(positions.size(), 3u);
    // The build follows the centred title on its baseline.
    const auto y = [](const std::string& call) { return call.substr(call.find(',')); };
    EXPECT_EQ(y(positions[0]), y(positions[1]));
    // (320 - 12 * 19.2 * 0.5) / 2 = (320 - 115.2) / 2 = 102.4, the x of the loading text, with its
    // baseline at 228.
    EXPECT_EQ(positions[2], "setTextPosition(" + frametest::RecordingGraphContext::num((320 - 12 * 19.2f * 0.5f) / 2) +
                                ",228)");

    struct Step {
        int dots;
        float angle;
    };
    // Each tick adds 0.08727 rad to the angle, and the dots grow from 3 to 4 to 5, then stay at 5.
    const Step steps[] = {{4, 0.08727f}, {5, 2 * 0.08727f}, {5, 3 * 0.08727f}};
    for (const Step& s : steps) {
        sink.rects.clear();
        sink.full = 0;
        tick();
        EXPECT_EQ(busy.m_TrailCount, s.dots);
        EXPECT_NEAR(busy.m_StartAngle, s.angle, 1e-5);
        // Each tick asks for exactly the band to be repainted, never the whole screen.
        ASSERT_EQ(sink.rects.size(), 1u);
        EXPECT_TRUE(rect_equal(sink.rects[0], band));
        EXPECT_EQ(sink.full, 0);
        // What the tick asks for paints the band and the indicator, no text.
        paint(sink.rects[0]);
        // Painting the band clip fills only the band and draws no text.
        EXPECT_EQ(gc.named("fillRect").front(), "fillRect(0,80,320,80)");
        EXPECT_TRUE(texts().empty());
    }
    // Any other clip is a full paint.
    paint({0, 80, 320, 80.5f});
    EXPECT_EQ(texts().size(), 3u);

    // The ticks end with the state.
    deactivate();
    // Once the state is left, ticks ask for no repaint.
    sink.rects.clear();
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_TRUE(sink.rects.empty());
}

TEST_F(LoadingScreenTest, AFirstTickBeforeTheFirstPaintStopsTheTicks) {
    writeNamedMap("maps/a.ndb", "Alpha", "Альфа");
    ASSERT_NO_FATAL_FAILURE(makeScreen());
    RedrawRequests sink;
    ASSERT_NO_FATAL_FAILURE(openFromList("\\a.ndb"));
    CRefPtr<CLoadingDrawer> loading = drawerOf<CLoadingDrawer>(opening);
    // A tick before any paint stops the ticks: after the paint, three more ticks change neither
    // the dot count nor the angle, and they ask for no repaint.
    tick();
    paint({0, 0, 320, 240});
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(loading->indicator().m_TrailCount, 3);
    EXPECT_EQ(loading->indicator().m_StartAngle, 0.0f);
    EXPECT_TRUE(sink.rects.empty());
}

}  // namespace
}  // namespace hosttest
