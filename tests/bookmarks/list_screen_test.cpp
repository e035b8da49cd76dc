// The bookmark and track list pages on a root and a machine of the test's
// own: paging by the scroll buttons (held, repeated, one chain per press),
// taps on rows and on the bar, the delete events, activation, RECORD, and
// the track rows' texts.
#include <atomic>
#include <string>
#include <vector>

#include "bookmark_fixture.h"
#include "framework/recording_graph_context.h"
#include "graphics/support/surface_image.h"
#include "platform/paths.h"
#include "track_fixture.h"
#include "zozodi/bookmarks/BookmarkEvents.h"
#include "zozodi/bookmarks/CBookmarkListState.h"
#include "zozodi/bookmarks/CTrackerListState.h"
#include "zozodi/framework/AnimationEvents.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/mapscreen/MapScreenEvents.h"

namespace listtest {
namespace {

using namespace zozodi;
using Names = std::vector<std::string>;

// The clock the root frame reads, in milliseconds; build() resets it to 50000 and the tests move
// it forward by hand, so every delay and repeat the page schedules runs on the test's time.
std::atomic<int64_t> g_now{50000};
// Handed to CRootFrame as its clock, so the root's timers follow g_now rather than the wall clock.
int64_t listClock() { return g_now.load(); }

// The list page and a stand-in for the map page.
class ListMachine : public CFrameFSM {
    ZOZODI_CLASS(ListMachine)
public:
    // The page under test; build() sets it before start(), because getInitialState() wires the
    // transitions from it.
    CRefPtr<CFrameState> list;
    // A state that does nothing, standing for the map page that a show-on-map event leads to.
    CRefPtr<CFSMState> map{new CNopState()};
    // The event class that leads from the list to the map; the bookmark and track lists each pass
    // their own.
    const CClassInfo* showOnMap = nullptr;
    // The delete event class, which leads from the map back to the list.
    const CClassInfo* remove = nullptr;
    // The list goes to the map on the show event, and the map returns to the list on back, on
    // delete and on deactivation. Scrolling, activation and deactivation lead from the list to
    // itself. The machine starts on the list.
    void getInitialState(CRefPtr<CFSMState>& state) override {
        const CRefPtr<CFSMState> l(list.get());
        addTransition(l, showOnMap, map);
        addTransition(map, &CSettingsBackEvent::classInfo(), l);
        addTransition(map, remove, l);
        addTransition(map, &CDeactivateRootEvent::classInfo(), l);
        // Each of these three classes leads from the list to the list, so they leave the machine
        // on the page.
        for (const CClassInfo* self : {&CScrollingEvent::classInfo(), &CActivateRootEvent::classInfo(),
                                       &CDeactivateRootEvent::classInfo()})
            addTransition(l, self, l);
        state = l;
    }
};
ZOZODI_REGISTER_CLASS(ListMachine, CFrameFSM, "zozodi.test.bookmarks.listmachine")

// Records the events of some classes that reach a queue.
struct Seen : CEventHandler {
    ZOZODI_CLASS(Seen)
public:
    // Every event handed to this handler, in order of arrival; tests clear it between cases.
    std::vector<CRefPtr<CEvent>> events;
    // Stores the reference, not a copy, so tests can compare an event's identity with a shared
    // instance or with an earlier event.
    void handle(CRefPtr<CEvent>& event) override { events.push_back(event); }
};
ZOZODI_REGISTER_CLASS(Seen, CEventHandler, "zozodi.test.bookmarks.seen")

// A 480 x 272 screen at 96 dpi.
const CRectF kScreen{0, 0, 127, 72};

class ListScreen : public bookmarktest::BookmarkTest {
protected:
    // Wires a page onto a fresh root and machine in a fixed order. The machine is started, then
    // installed in the root, and then the Seen handlers are hooked up. A first paint and dispatch
    // follow, so the areas and rows exist before any tap.
    void build(CFrameState* state, const CClassInfo* show, const CClassInfo* remove) {
        // Every test starts its timings from the same clock value.
        g_now = 50000;
        root = CRefPtr<CRootFrame>(new CRootFrame(&listClock));
        root->setRect(kScreen);
        machine = CRefPtr<ListMachine>(new ListMachine());
        machine->list = state;
        machine->showOnMap = show;
        machine->remove = remove;
        // Started first: the root installs the machine for its transitions.
        machine->start();
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
        // On the root queue Seen records only the page's show-on-map class, so seen->events counts
        // the rows that were opened.
        const CClassInfo* shown[] = {show};
        root->queue().installHandler(CRefPtr<CEventHandler>(seen.get()), 1, shown);
        // Root changes travel on the main queue, so Seen listens there for CChangeRootEvent only.
        const CClassInfo* changes[] = {&CChangeRootEvent::classInfo()};
        mainEQ().installHandler(CRefPtr<CEventHandler>(seen.get()), 1, changes);
        // The first paint lays the page out.
        state->getStateDrawer()->draw(kScreen, gc);
        dispatch();
    }
    // Three rounds, each running the root queue and then the main queue. An event that one queue's
    // handler posts to the other is handled within the same call, for chains of up to three hops.
    void dispatch() {
        for (int i = 0; i < 3; ++i) {
            root->queue().dispatch();
            mainEQ().dispatch();
        }
    }
    // Lets time pass, dispatching every 10 ms.
    void pass(int64_t ms) {
        // Steps of 10 ms, each followed by a dispatch: pass(1000) makes 100 steps. A length that
        // is not a multiple of 10 rounds up, so pass(5) still moves the clock by 10.
        for (int64_t t = 0; t < ms; t += 10) {
            g_now += 10;
            dispatch();
        }
    }
    // Action 1 at the point, then action 2 at the same point, the way the tests press and release.
    // The dispatch happens only after both, like a quick tap.
    void tap(CPointF p) {
        root->dispatchMouse(1, p);
        root->dispatchMouse(2, p);
        dispatch();
    }
    // Casts the list's state drawer to ListScreenDrawer; the areas, rows and bar below are all
    // read from it.
    ListScreenDrawer& drawer() { return *queryAs<ListScreenDrawer>(machine->list->getStateDrawer().get()); }
    // Areas are in millimetres of kScreen: 480 px at 96 dpi is 5 in, or 127 mm, so a full-width
    // area has its centre at x = 63.5.
    CPointF centre(int32_t area) {
        const CRectF& r = drawer().area(area);
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // A quarter of the way across the row, so the tap lands on the row's left part, not at its
    // right end.
    CPointF rowCentre(int32_t row) {
        const CRectF r = drawer().listLayout().rowRect(row);
        return {r.x + r.width / 4, r.y + r.height / 2};
    }
    // Counted, so that TearDown posts one deactivation for each activation.
    void activate() {
        root->queue().post(activate_root_event());
        dispatch();
        ++activations;
    }
    // On the map, this event leads back to the list by the machine's transition.
    void back() {
        root->queue().post(CRefPtr<CEvent>(new CSettingsBackEvent()));
        dispatch();
    }
    CPointF barCell(int32_t cell) {
        const CRectF r = drawer().buttonBar().cellRect(cell);
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // Only the CChangeRootEvent actions, in arrival order. Show events that Seen also holds are
    // skipped, so an empty result means no root change.
    std::vector<int32_t> rootChanges() {
        std::vector<int32_t> out;
        for (const auto& e : seen->events)
            if (auto* c = queryAs<CChangeRootEvent>(e.get())) out.push_back(c->m_Action);
        return out;
    }
    // Deactivates as often as the page was activated, then removes Seen from the shared main queue
    // and leaves the machine's state. Only after that are root and machine dropped.
    void TearDown() override {
        // The shared caption and pause go back as the test found them.
        for (int i = 0; i < activations && root; ++i) {
            root->queue().post(deactivate_root_event());
            dispatch();
        }
        // The main queue outlives this fixture, so the handler is taken off it before the next
        // test.
        mainEQ().uninstallHandler(CRefPtr<CEventHandler>(seen.get()), 0, nullptr);
        if (machine) machine->leaveCurrent();
        root = {};
        machine = {};
        BookmarkTest::TearDown();
    }

    // The page drawn on a 480 x 272 window at 96 dpi over a grey map, in
    // the English texts.
    graphtest::RgbaImage picture() {
        // The English language file is copied into the program folder before the string manager is
        // started, so the page's texts are read from it.
        const std::filesystem::path folder(platform::app_directory());
        std::filesystem::create_directories(folder / "langres");
        std::filesystem::copy_file(std::filesystem::path(NAV_SOURCE_DIR) / "resources/langres/en.lang",
                                   folder / "langres/en.lang", std::filesystem::copy_options::overwrite_existing);
        CStrResMgr::instance().init("strres.db");
        CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
        ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
        theme_set_brightness(ColorSettings::kNeutralBrightness);
        // A real 565 surface of 480 x 272 at 96 dpi, so the page is drawn to pixels and not merely
        // recorded.
        CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window(new CGraphContext_WinCE_GDI_AGG_565());
        EXPECT_TRUE(window->init(480, 272));
        window->setDPI(96, 96);
        window->setFillColor(0.6f, 0.6f, 0.6f, 1);
        // 127 x 72 mm is the whole 480 x 272 window at 96 dpi, so the grey covers every pixel the
        // page leaves undrawn.
        window->fillRect({0, 0, 127, 72});
        machine->list->getStateDrawer()->draw(kScreen, *window);
        const CGraphBuffer surface = window->getSurface();
        return graphtest::from565(surface.pixels, surface.width, surface.height, surface.stride);
    }

    // A recording context: build()'s layout paint goes into it, and tests read the named calls
    // back from it.
    frametest::RecordingGraphContext gc;
    CRefPtr<CRootFrame> root;
    CRefPtr<ListMachine> machine;
    CRefPtr<Seen> seen{new Seen()};
    int activations = 0;
};

// Six bookmarks, b1 to b6, with four rows to a page, so the list has one full page and one page of
// two.
class BookmarkList : public ListScreen {
protected:
    void SetUp() override {
        store.open(CString("bookmarks.db"));
        for (const char* n : {"b1", "b2", "b3", "b4", "b5", "b6"}) store.add({47.1f, 9.5f}, CString(n));
        state = CRefPtr<CBookmarkListState>(new CBookmarkListState());
        state->setStore(&store);
        build(state.get(), &CBookmarkShowOnMapEvent::classInfo(), &CBookmarkDeleteEvent::classInfo());
        activate();
    }
    // The names on rows 0 to 3 of the shown page. Rows without a bookmark are skipped, so the
    // second page gives just b5 and b6.
    Names page() {
        Names out;
        for (int32_t row = 0; row < 4; ++row)
            if (CRefPtr<CBookmark> b = state->drawer()->model().nodeAtRow(row)) out.push_back(b->name().str());
        return out;
    }
    CBookmarks store;
    CRefPtr<CBookmarkListState> state;
};

// With six bookmarks and four rows, the second page holds only two. A second page-down therefore
// stays put.
TEST_F(BookmarkList, TapsOnTheScrollButtonsPageByWholePages) {
    EXPECT_EQ(page(), (Names{"b1", "b2", "b3", "b4"}));
    tap(centre(ListScreenDrawer::scrollDown));
    EXPECT_EQ(page(), (Names{"b5", "b6"}));
    tap(centre(ListScreenDrawer::scrollDown));
    EXPECT_EQ(page(), (Names{"b5", "b6"})) << "no whole page follows";
    tap(centre(ListScreenDrawer::scrollUp));
    EXPECT_EQ(page(), (Names{"b1", "b2", "b3", "b4"}));
    // The press's own delayed step finds the button released.
    pass(1000);
    EXPECT_EQ(page(), (Names{"b1", "b2", "b3", "b4"}));
}

// Six bookmarks plus fourteen make twenty, which is five pages of four, so at most four steps are
// possible. These fall at 500, 600, 700 and 800 ms of holding.
TEST_F(BookmarkList, AHeldButtonPagesAt500MsThenEvery100MsAndTheReleaseAddsNoStep) {
    for (int i = 0; i < 14; ++i) store.add({1, 1}, CString(("c" + std::to_string(10 + i)).c_str()));
    // Shown again, so the page takes in the fourteen new bookmarks; this also adds a second
    // deactivation to TearDown.
    activate();
    const CPointF down = centre(ListScreenDrawer::scrollDown);
    int steps = 0;
    CRefPtr<CBookmark> last = state->drawer()->model().pageStart();
    // Counts a step whenever the page start has changed since the last sample. Samples are 10 ms
    // apart, so two changes within one sample would count as one.
    auto count = [&] {
        if (state->drawer()->model().pageStart() != last) {
            ++steps;
            last = state->drawer()->model().pageStart();
        }
    };
    root->dispatchMouse(1, down);
    dispatch();
    std::vector<int> stepsAt;
    // The clock moves before each sample, so sample t is taken t ms after the press. Samples at
    // 490 and 500 catch the first step, and 590 and 600 catch the second.
    for (int t = 10; t <= 800; t += 10) {
        g_now += 10;
        dispatch();
        count();
        if (t == 490 || t == 500 || t == 590 || t == 600 || t == 700 || t == 800) stepsAt.push_back(steps);
    }
    EXPECT_EQ(stepsAt, (std::vector<int>{0, 1, 1, 2, 3, 4}));
    root->dispatchMouse(2, down);
    dispatch();
    pass(500);
    count();
    EXPECT_EQ(steps, 4) << "the release adds no step and ends the chain";
    EXPECT_FALSE(drawer().scrollButton(1).isPressed());
}

// Thirty-six bookmarks make nine pages, so the tap's page plus six held steps never reach the end
// of the list.
TEST_F(BookmarkList, PressReleasePressWithin500MsRunsOneChain) {
    for (int i = 0; i < 30; ++i) store.add({1, 1}, CString(("c" + std::to_string(10 + i)).c_str()));
    activate();
    const CPointF down = centre(ListScreenDrawer::scrollDown);
    root->dispatchMouse(1, down);
    dispatch();
    pass(100);
    root->dispatchMouse(2, down);  // a quick tap: one page
    dispatch();
    pass(100);
    CRefPtr<CBookmark> afterTap = state->drawer()->model().pageStart();
    root->dispatchMouse(1, down);  // held again while the first step is queued
    dispatch();
    int steps = 0;
    CRefPtr<CBookmark> last = afterTap;
    // Over 1000 ms of holding, steps fall at 500, 600, 700, 800, 900 and 1000 ms, which makes six.
    // A second chain left over from the first press would add about as many again.
    for (int t = 0; t < 1000; t += 10) {
        g_now += 10;
        dispatch();
        if (state->drawer()->model().pageStart() != last) {
            ++steps;
            last = state->drawer()->model().pageStart();
        }
    }
    // 500 ms, then every 100 ms: 6 steps in the second, not twice as many.
    EXPECT_EQ(steps, 6);
    // Released at the end, so the button is not left held into TearDown.
    root->dispatchMouse(2, down);
    dispatch();
}

TEST_F(BookmarkList, ARowTapPostsTheSharedShowOnMapEventWithItsBookmark) {
    // Row 2 of the first page is the third bookmark added, b3.
    tap(rowCentre(2));
    ASSERT_EQ(seen->events.size(), 1u);
    auto* show = queryAs<CBookmarkShowOnMapEvent>(seen->events[0].get());
    ASSERT_TRUE(show);
    // The bookmark list posts one shared instance, unlike the track list, which posts a new event
    // for every tap.
    EXPECT_EQ(show, bookmark_show_on_map_event_instance().get());
    EXPECT_EQ(show->m_Item->name(), "b3");
    EXPECT_EQ(show->m_CameFromSearch, 0);
    EXPECT_EQ(state->drawer()->model().selectedRow(), -1);
    // A press on a row released outside the list opens nothing and keeps
    // the row drawn selected.
    seen->events.clear();
    // Back to the list first, because the tap above left the machine on the map.
    back();
    // Press and release on different areas: the press is on a row and the release is on the title.
    root->dispatchMouse(1, rowCentre(1));
    root->dispatchMouse(2, centre(ListScreenDrawer::title));
    dispatch();
    EXPECT_TRUE(seen->events.empty());
    EXPECT_EQ(state->drawer()->model().selectedRow(), 1);
    // Fresh item events carry no item.
    EXPECT_FALSE(CRefPtr<CBookmarkEditEvent>(new CBookmarkEditEvent())->m_Item);
    EXPECT_FALSE(CRefPtr<CTrackerDeleteEvent>(new CTrackerDeleteEvent())->m_Item);
    EXPECT_EQ(CRefPtr<CBookmarkShowOnMapEvent>(new CBookmarkShowOnMapEvent())->m_CameFromSearch, 0);
}

// The bar acts on the cell under the release, not the cell under the press. Each case also ends
// with no cell drawn pressed.
TEST_F(BookmarkList, TheBarActsOnTheItemUnderTheRelease) {
    struct Case {
        const char* what;
        int32_t press, release;
        std::vector<int32_t> changes;
    };
    const Case cases[] = {
        {"Back", 0, 0, {CChangeRootEvent::leave}},
        {"To map", 1, 1, {CChangeRootEvent::unwind}},
        {"Back released over To map", 0, 1, {CChangeRootEvent::unwind}},
        {"an empty cell", 3, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen->events.clear();
        root->dispatchMouse(1, barCell(c.press));
        root->dispatchMouse(2, barCell(c.release));
        dispatch();
        EXPECT_EQ(rootChanges(), c.changes);
        EXPECT_EQ(drawer().buttonBar().pressedIndex(), -1);
    }
    // A press on Back released on the list: different areas, nothing.
    seen->events.clear();
    // Press on the bar, release on the list: the two lie in different areas, so neither acts.
    root->dispatchMouse(1, barCell(0));
    root->dispatchMouse(2, rowCentre(0));
    dispatch();
    EXPECT_TRUE(seen->events.empty());
}

TEST_F(BookmarkList, ADeleteFromTheMapPageRemovesTheBookmarkAndShowsTheFirstPage) {
    // One round for a bookmark on row 0 of the second page and one for a bookmark on row 1.
    for (const char* headed : {"b5", "b6"}) {
        SCOPED_TRACE(headed);
        tap(centre(ListScreenDrawer::scrollDown));
        ASSERT_EQ(page().front(), "b5");
        tap(rowCentre(std::string(headed) == "b5" ? 0 : 1));
        // Compares names rather than pointers, so a failure prints "list" instead of an address.
        ASSERT_STREQ(machine->currentState() == machine->map.get() ? "map" : "list", "map");
        CRefPtr<CBookmarkDeleteEvent> remove(new CBookmarkDeleteEvent());
        // The delete event names the bookmark that was opened, as the map page would send it.
        remove->m_Item = bookmarktest::find(store, headed);
        root->queue().post(CRefPtr<CEvent>(remove.get()));
        dispatch();
        EXPECT_EQ(machine->currentState(), machine->list.get());
        EXPECT_FALSE(bookmarktest::find(store, headed));
        EXPECT_EQ(page().front(), "b1");
        // Put back, so the next round again finds six bookmarks in the store.
        store.add({0, 0}, CString(headed));
    }
}

class TrackList : public ListScreen {
protected:
    // The order matters: the track fixture provides the folder, clock and location manager that
    // the recorder is built over. The recorder exists before the state that shows its tracks, and
    // build() comes last.
    void SetUp() override {
        track.SetUp();
        recorder = std::make_unique<CTrackRecorder>(track.manager.get(), &tracktest::testClock);
        state = CRefPtr<CTrackerListState>(new CTrackerListState());
        state->setRecorder(recorder.get());
        state->seedColours(7);
        build(state.get(), &CTrackerShowOnMapEvent::classInfo(), &CTrackerDeleteEvent::classInfo());
        activate();
    }
    // The reverse of SetUp: the page is deactivated and released while the recorder still exists,
    // and the track fixture then restores the clock and the time zone.
    void TearDown() override {
        ListScreen::TearDown();
        recorder.reset();
        track.TearDown();
    }
    // TrackTest as a member: the empty TestBody lets it be instantiated, and the
    // using-declarations open its protected members to this fixture.
    struct Track : tracktest::TrackTest {
        void TestBody() override {}
        using TrackTest::manager;
        using TrackTest::SetUp;
        using TrackTest::TearDown;
        using TrackTest::setLocalTime;
    } track;
    std::unique_ptr<CTrackRecorder> recorder;
    CRefPtr<CTrackerListState> state;
};

TEST_F(TrackList, RecordStopsTheRecordingAndStartsADatedTrackAtTheTop) {
    track.setLocalTime(2026, 12, 13, 2, 27, 34);
    // Bar cell 2 starts a recording, named after the local time as day/month/year
    // hours:minutes:seconds.
    tap(barCell(2));
    CRefPtr<CTrack> first = recorder->current();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name(), "13/12/2026 02:27:34");
    EXPECT_EQ(state->drawer()->model().pageStart(), first);
    // One fix goes into the first track before it is stopped.
    recorder->onLocation(tracktest::fixAt(47.14, 9.52));
    // Again in the same second: the first is stopped (its tail written) and
    // a second file made.
    track.setLocalTime(2026, 12, 13, 2, 27, 34);
    // The same name again still makes a second track; the first stops recording.
    tap(barCell(2));
    CRefPtr<CTrack> second = recorder->current();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->recording());
    // The newest track is shown at the top, with the older one below it.
    EXPECT_EQ(state->drawer()->model().nodeAtRow(0), second);
    EXPECT_EQ(state->drawer()->model().nodeAtRow(1), first);
    recorder->stopRecording();
    // A fresh recorder reads the track folder from disk. It finds two files, and the single fix
    // lies in the first.
    CTrackRecorder reloaded(track.manager.get(), &tracktest::testClock);
    reloaded.loadTracks();
    int tracks = 0, points = 0;
    for (CRefPtr<CTrack> t = reloaded.first(); t; t = t->next()) {
        ++tracks;
        std::vector<CTrackSegment> segments;
        ASSERT_TRUE(readTrackSegments(segments, t->path()));
        for (const auto& s : segments) points += int(s.points.size());
    }
    EXPECT_EQ(tracks, 2);
    EXPECT_EQ(points, 1);
    // The colour is one of the six.
    const TrackColour c = first->info().colour;
    EXPECT_NE(std::find(std::begin(CTrackerListState::kColours), std::end(CTrackerListState::kColours), c),
              std::end(CTrackerListState::kColours));
}

TEST_F(TrackList, ARowTapPostsANewShowOnMapEventAndTheRecordingRowHasARedFrame) {
    // Three tracks, one local second apart, named t0 to t2. Each start follows a stop, so only t2
    // is still recording.
    for (int i = 0; i < 3; ++i) {
        track.setLocalTime(2026, 12, 13, 2, 27, 30 + i);
        recorder->stopRecording();
        recorder->startRecording(CString(("t" + std::to_string(i)).c_str()), {0, 1, 0, 1});
    }
    // Shown again, so the rows read t2, t1 and t0 from the top, and row 1 is t1.
    activate();
    tap(rowCentre(1));
    ASSERT_EQ(seen->events.size(), 1u);
    auto* show = queryAs<CTrackerShowOnMapEvent>(seen->events[0].get());
    ASSERT_TRUE(show);
    EXPECT_EQ(show->m_Item->name(), "t1");
    back();
    tap(rowCentre(0));
    ASSERT_EQ(seen->events.size(), 2u);
    EXPECT_NE(seen->events[1].get(), seen->events[0].get()) << "a new event for every tap";

    // The recording track (t2, at the top) is framed in red, the others not.
    gc.calls.clear();
    // Drawn into the recording context, so the calls can be counted: one red stroke and one
    // rounded rectangle for the single recording row.
    state->drawer()->model().drawTracks(gc);
    EXPECT_EQ(gc.named("setStrokeColor(1,0,0,1)").size(), 1u);
    EXPECT_EQ(gc.named("addRoundedRect").size(), 1u);
}

TEST_F(BookmarkList, ActivationPushesTheCaptionAndPausesTheMapDeactivationUndoesBoth) {
    // SetUp activated the page. It is deactivated first to read the caption and pause that hold
    // without it.
    root->queue().post(deactivate_root_event());
    dispatch();
    const std::string before = screen_caption().str();
    EXPECT_EQ(pause_dispatch_gps_pos_event()->m_bPause, 0);
    root->queue().post(activate_root_event());
    dispatch();
    EXPECT_EQ(pause_dispatch_gps_pos_event()->m_bPause, 1);
    // The caption path ends with the list's title (and the blank that
    // follows every title).
    std::string shown = screen_caption().str();
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    ASSERT_GE(shown.size(), std::string("T_ID_BOOKMARKS").size());
    EXPECT_EQ(shown.substr(shown.size() - std::string("T_ID_BOOKMARKS").size()), "T_ID_BOOKMARKS");
    root->queue().post(deactivate_root_event());
    dispatch();
    EXPECT_EQ(pause_dispatch_gps_pos_event()->m_bPause, 0);
    EXPECT_EQ(screen_caption().str(), before);
    // Activated again, so TearDown's single deactivation matches.
    root->queue().post(activate_root_event());
    dispatch();
}

TEST_F(BookmarkList, ThePageAsItLooks) {
    EXPECT_TRUE(graphtest::matchesReference("bookmark_list", picture()));
}

TEST_F(TrackList, ThePageAsItLooks) {
    // Red, blue and yellow tracks named Drive 1 to Drive 3.
    const TrackColour colours[] = {{1, 0, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        track.setLocalTime(2026, 12, 13, 2, 27, 30 + i);
        recorder->stopRecording();
        CRefPtr<CTrack> t = recorder->startRecording(CString(("Drive " + std::to_string(i + 1)).c_str()), colours[i]);
        const CLocationFix a = tracktest::fixAt(47.14, 9.52);
        // Track i gets 10·i + 1 fixes, 60 s apart on the test tick, each lying 1234.5 m further
        // north. Drive 2 thus spans 10 minutes and 12345 m, and Drive 3 spans 20 minutes and 24690
        // m.
        for (int k = 0; k <= 10 * i; ++k) {
            tracktest::testTick() += 60000;
            recorder->onLocation(tracktest::northOf(a, 1234.5 * k));
        }
    }
    // Shown afresh: the list takes the new tracks from the top.
    root->queue().post(deactivate_root_event());
    // Both events are posted before one dispatch, so the page is shown afresh and takes in the new
    // tracks.
    root->queue().post(activate_root_event());
    dispatch();
    EXPECT_TRUE(graphtest::matchesReference("track_list", picture()));
}

TEST(TrackRows, LengthAndDurationTexts) {
    struct Case {
        double metres;
        const char* text;
    };
    // Kilometres and whole metres. In 12345.6 the 345.6 m becomes 345, and 999.9 m stays below a
    // kilometre.
    for (const Case& c : {Case{12345.6, "12 km 345 m"}, Case{999.9, "999 m"}, Case{1000.0, "1 km 0 m"},
                          Case{0, "0 m"}}) {
        EXPECT_EQ(CTrackPagedList::lengthText(c.metres, CString("km"), CString("m")).str(), c.text) << c.metres;
    }
    struct Duration {
        int64_t seconds;
        const char* text;
    };
    // A day count leads only from one day up. 86400 + 7200 + 180 + 4 = 93784 s reads "01
    // 02:03:04", while 86399 s still reads "23:59:59".
    for (const Duration& d : {Duration{86400 + 2 * 3600 + 3 * 60 + 4, "01 02:03:04"}, Duration{59 * 60, "00:59:00"},
                              Duration{0, "00:00:00"}, Duration{86399, "23:59:59"}}) {
        EXPECT_EQ(CTrackPagedList::durationText(d.seconds).str(), d.text) << d.seconds;
    }
}

TEST(TrackRows, ALongNameEndsWithAnEllipsis) {
    CRefPtr<CTrack> t = CTrack::create(CString("a very long name that cannot fit the name column at all"),
                                        {1, 0, 0, 1}, CDateTime{}, CPath());
    CTrackPagedList list;
    // A 60 mm wide list, far narrower than the name.
    list.setRect({0, 0, 60, 40});
    frametest::RecordingGraphContext gc;
    list.drawTrackRow(list.rowRect(0), *t, gc);
    const auto texts = gc.named("showText:");
    ASSERT_GE(texts.size(), 1u);
    // The first text drawn is the name, cut short with an ellipsis.
    EXPECT_EQ(texts[0].substr(texts[0].size() - 3), "...");
}

}  // namespace
}  // namespace listtest
