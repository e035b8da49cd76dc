// The bookmark screens' machine over a fake map view: its moves between
// the list, the bookmark on the map, the rename page and the keyboard
// languages; the bookmark centred with its pin at 1:7500; the distance
// text; Delete and the rename through the store; the rename page's text
// and cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bookmark_fixture.h"
#include "track_fixture.h"
#include "framework/recording_graph_context.h"
#include "support/fake_map_view.h"
#include "zozodi/bookmarks/BookmarkEvents.h"
#include "zozodi/bookmarks/CBookmarkBrowseState.h"
#include "zozodi/bookmarks/CTrackBrowseState.h"
#include "zozodi/bookmarks/TrackFile.h"
#include "zozodi/bookmarks/NameEditors.h"
#include "zozodi/bookmarks/ScreenMachines.h"
#include "zozodi/framework/AnimationEvents.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/CInputEvents.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/mapscreen/MapScreenEvents.h"
#include "zozodi/route/COnMapCursorEvent.h"
#include "zozodi/search/DistanceText.h"
#include "zozodi/search/KeyboardEvents.h"

namespace {

using namespace zozodi;
using M = ItemScreensFSM;

// A fixed time of 1000, so every time the root frame reads is the same on every run.
int64_t testClock() { return 1000; }
// The 100 by 60 page serves as the root's rectangle, the fake view's page and the drawers' layout,
// so its middle is (50, 30).
const CRectF kPage{0, 0, 100, 60};

// The panels shown or hidden and the cursor boxes handed to the routing
// context menu, in order.
struct Posted : CEventHandler {
    // A show or hide event is recorded as its target class's name plus " on" or " off", with "?"
    // when no target class is set; a cursor event adds its box, in arrival order.
    void handle(CRefPtr<CEvent>& event) override {
        if (auto* show = queryAs<CShowFrameEvent>(event.get()))
            shown.push_back(std::string(show->m_TargetClass ? show->m_TargetClass->name : "?") +
                            (show->m_Show ? " on" : " off"));
        if (auto* cursor = queryAs<COnMapCursorEvent>(event.get())) cursors.push_back(cursor->m_Box);
    }
    // Called just before the step under test, so that what showing the page posted does not count
    // against it.
    void clear() {
        shown.clear();
        cursors.clear();
    }
    std::vector<std::string> shown;
    std::vector<CCursorBox> cursors;
};

// What reaches the application's queue (root changes).
struct Recorder : CEventHandler {
    // Keeps a reference to each event, so a test can still read its fields after the queue is done
    // with it.
    void handle(CRefPtr<CEvent>& event) override { seen.push_back(event); }
    std::vector<CRefPtr<CEvent>> seen;
};

// The classes the Posted handler is installed for in both fixtures; the count handed to
// installHandler next to it is this array's length.
const CClassInfo* const kPostedClasses[] = {&CShowFrameEvent::classInfo(), &COnMapCursorEvent::classInfo()};

// The centre of a rectangle, used to tap a bar cell or a marker.
CPointF middle(const CRectF& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

class BookmarkScreens : public bookmarktest::BookmarkTest {
public:
    // The order matters: the store is opened before the machine is given it, the map sources are
    // saved before they are overwritten so TearDown can put them back, and the bookmarks are added
    // last. The view source returns the one shared fake view for any drawer, and the position
    // source always returns the map origin.
    void SetUp() override {
        store.open(CString(db().c_str()));
        saved = result_map_sources();
        view = std::make_shared<navtest::FakeMapView>(kPage);
        ResultMapSources& s = result_map_sources();
        s.view = [this](const CRefPtr<CDrawer>&) { return std::static_pointer_cast<IResultMapView>(view); };
        s.position = [] { return navcore::Map_point{0, 0}; };
        root = CRefPtr<CRootFrame>(new CRootFrame(&testClock));
        root->setRect(kPage);
        machine = CRefPtr<CBookmarksFSM>(new CBookmarksFSM);
        // The machine is started and given its store before the root gets it as its FSM.
        machine->start();
        machine->setStore(&store);
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
        root->queue().installHandler(CRefPtr<CEventHandler>(posted.get()), 2, kPostedClasses);
        // Laying the browse drawer out on the page up front gives its bar cells, info strip and
        // marker real rectangles before any tap.
        browse()->drawer()->layout(kPage);
        alpha = store.add(RoutePoint{47.14f, 9.52f}, CString("Zoo"));
        // In byte order "Beta" sorts before "Zoo", so the list reads Beta, Zoo.
        beta = store.add(RoutePoint{47.15f, 9.53f}, CString("Beta"));
    }
    // The root lets go of the machine before the fixture drops it, and the global map sources get
    // their saved value back, so later tests see no fake view.
    void TearDown() override {
        root->setFSM(CRefPtr<CFrameFSM>());
        machine.reset();
        root.reset();
        result_map_sources() = saved;
    }
    // Two dispatch rounds, so that events queued while the first is being handled have also run
    // before the test checks the page.
    void send(const CRefPtr<CEvent>& event) {
        root->queue().post(event);
        root->queue().dispatch();
        root->queue().dispatch();
    }
    // Builds any of the family's item events (show, edit, delete) around one bookmark.
    template <class E>
    CRefPtr<CEvent> item(const CRefPtr<CBookmark>& b) {
        CRefPtr<E> e(new E);
        e->m_Item = b;
        return CRefPtr<CEvent>(e.get());
    }
    // The came-from-search flag defaults to 0, the list case; the Back test also uses 1.
    void show(const CRefPtr<CBookmark>& b, int32_t cameFromSearch = 0) {
        CRefPtr<CBookmarkShowOnMapEvent> e(new CBookmarkShowOnMapEvent);
        e->m_Item = b;
        e->m_CameFromSearch = cameFromSearch;
        send(CRefPtr<CEvent>(e.get()));
    }
    // The map drawer's first frame, as "MainThread" takes the notice.
    void firstFrame() {
        // Calls the browse state directly instead of going through the view, then runs one queue
        // round so what it posted is delivered.
        browse()->onMapViewEvent(CNavcoreDrawer::RenderShown);
        root->queue().dispatch();
    }
    // Two mouse dispatches at the same point, then two queue rounds, as in send.
    void tap(CPointF p) {
        root->dispatchMouse(1, p);
        root->dispatchMouse(2, p);
        root->queue().dispatch();
        root->queue().dispatch();
    }
    CBookmarkBrowseState* browse() const { return queryAs<CBookmarkBrowseState>(machine->page(M::browse)); }
    CBookmarkEditState* edit() const { return queryAs<CBookmarkEditState>(machine->page(M::edit)); }
    // Dereferences the edit page's drawer without a check, so it needs the machine's edit page to
    // exist.
    NameEditDrawer& editor() const { return *edit()->editDrawer(); }

    CBookmarks store;
    ResultMapSources saved;
    std::shared_ptr<navtest::FakeMapView> view;
    CRefPtr<CRootFrame> root;
    CRefPtr<CBookmarksFSM> machine;
    CRefPtr<CBookmark> alpha, beta;
    // A handler of its own for each test, so no shown or cursor record is left over from an
    // earlier test.
    CRefPtr<Posted> posted{new Posted};
};

// The family's item events for the walk: `first` is shown, edited and
// kept, `second` is shown and deleted.
struct ItemMoves {
    // Factories rather than events, so each send gets a fresh event object.
    std::function<CRefPtr<CEvent>()> showFirst, editFirst, showSecond, deleteSecond;
};

// The fourteen moves of either machine, and leaving the root from every
// page, through `send` (which dispatches).
void walkTheFourteenMoves(const std::function<void(const CRefPtr<CEvent>&)>& send, const ItemScreensFSM& machine,
                          const ItemMoves& items) {
    struct Step {
        const char* what;
        std::function<CRefPtr<CEvent>()> event;
        M::Page expected;
    };
    // Wraps a maker that returns a raw new event into a factory that hands back a fresh CRefPtr on
    // each call.
    auto plain = [](auto make) { return [make] { return CRefPtr<CEvent>(make()); }; };
    // Unlike the others, this factory returns the one shared language-select instance each time.
    auto languages = [] { return CRefPtr<CEvent>(keyboard_language_select_event_instance().get()); };
    auto back = plain([] { return new CSettingsBackEvent; });
    // The same back event leads to three different pages, depending on where it is sent: from the
    // languages page to the editor, from the editor to the map, from the map to the list. Each
    // show or edit is sent only after the page before it has been reached.
    const std::vector<Step> steps = {
        {"activate", plain([] { return new CActivateRootEvent; }), M::list},
        {"scrolling", plain([] { return new CScrollingEvent; }), M::list},
        {"show", items.showFirst, M::browse},
        {"repeat zoom", plain([] { return new CRepeatZoomEvent; }), M::browse},
        {"scrolling elsewhere", plain([] { return new CScrollingEvent; }), M::browse},
        {"edit", items.editFirst, M::edit},
        {"languages", languages, M::keyboard_languages},
        {"back to the editor", back, M::edit},
        {"back to the map", back, M::browse},
        {"back to the list", back, M::list},
        {"show again", items.showSecond, M::browse},
        {"delete", items.deleteSecond, M::list},
    };
    // Each step's page is checked right after its send; the step's label is printed on failure so
    // a broken move can be named.
    for (const Step& s : steps) {
        send(s.event());
        EXPECT_EQ(machine.currentPage(), s.expected) << s.what;
    }
    // Leaving the root from any page goes back to the list.
    for (M::Page page : {M::browse, M::edit, M::keyboard_languages}) {
        send(items.showFirst());
        if (page != M::browse) send(items.editFirst());
        if (page == M::keyboard_languages) send(languages());
        // An ASSERT here, because deactivating from the wrong page would prove nothing.
        ASSERT_EQ(machine.currentPage(), page);
        send(CRefPtr<CEvent>(new CDeactivateRootEvent));
        EXPECT_EQ(machine.currentPage(), M::list) << page;
    }
}

TEST_F(BookmarkScreens, TheFourteenMovesOfTheMachine) {
    walkTheFourteenMoves([this](const CRefPtr<CEvent>& e) { send(e); }, *machine,
                         {[this] { return item<CBookmarkShowOnMapEvent>(alpha); },
                          [this] { return item<CBookmarkEditEvent>(alpha); },
                          [this] { return item<CBookmarkShowOnMapEvent>(beta); },
                          [this] { return item<CBookmarkDeleteEvent>(beta); }});
    // After the walk only the deleted second bookmark is gone; editing the first without typing
    // keeps its name.
    EXPECT_EQ(bookmarktest::names(store), (std::vector<std::string>{"Zoo"}));
}

TEST_F(BookmarkScreens, ABookmarkIsCentredAt7500WithItsPinAndNoDistanceWithoutAPosition) {
    show(alpha);
    ASSERT_EQ(machine->currentPage(), M::browse);
    // The bookmark's float degrees are widened to double, then turned into the same map point the
    // machine should centre on.
    const navcore::Map_point at = CMapDataset::degreesToMap(double(alpha->lat()), double(alpha->lon()));
    EXPECT_EQ(view->center.x, at.x);
    EXPECT_EQ(view->center.y, at.y);
    EXPECT_FLOAT_EQ(view->scale, 7500);
    EXPECT_FALSE(view->haze);
    // The browse state's own drawer, for the star pin, the distance and the name strip.
    auto* d = queryAs<CBookmarkBrowseDrawer>(browse()->getStateDrawer().get());
    EXPECT_TRUE(d->star().shown);
    EXPECT_EQ(d->star().position.x, at.x);
    EXPECT_EQ(d->distance(), 0);
    EXPECT_EQ(d->name().str(), "Zoo");
    // The state stays waiting until the map has shown its first frame.
    EXPECT_TRUE(browse()->waiting());
    // The first frame ends the wait.
    view->fire(CNavcoreDrawer::RenderShown);
    root->queue().dispatch();
}

TEST_F(BookmarkScreens, TheFirstFrameShowsTheScalerAndTheMenuAndHandsThemTheMarker) {
    // The fake view's page at the bookmark, which then stands at (50, 30).
    const navcore::Map_point at = CMapDataset::degreesToMap(double(alpha->lat()), double(alpha->lon()));
    // With these origins the arithmetic gives (at.x - originX) / k = 50 and (originY - at.y) / k =
    // 30, the middle of the page.
    view->affine.originX = at.x - 50 * navtest::kFakeUnitsPerMm;
    view->affine.originY = at.y + 30 * navtest::kFakeUnitsPerMm;
    show(alpha);
    // Clearing after show leaves only what the first frame posts.
    posted->clear();
    firstFrame();
    EXPECT_FALSE(browse()->waiting());
    EXPECT_FALSE(browse()->drawer()->busy());
    // The scaler is shown before the context menu.
    EXPECT_EQ(posted->shown,
              (std::vector<std::string>{"zozodi.fsm.framefsm.mapscaler on", "zozodi.fsm.routing.contextmenu on"}));
    // The marker's inner half around the bookmark, in map units.
    ASSERT_EQ(posted->cursors.size(), 1u);
    const CCursorBox& box = posted->cursors[0];
    // The box's side is half the marker's width converted to map units; with a 10 mm marker, for
    // example, it is 5 * kFakeUnitsPerMm, cut to an integer.
    const float side = browse()->drawer()->markerRect().width;
    EXPECT_EQ(box.w, int32_t(side / 2 * navtest::kFakeUnitsPerMm));
    EXPECT_EQ(box.h, box.w);
    // A tolerance of one unit, because halving an integer width in box.w / 2 drops a remainder.
    EXPECT_NEAR(box.x + box.w / 2, at.x, 1);
    EXPECT_NEAR(box.y + box.h / 2, at.y, 1);
}

TEST_F(BookmarkScreens, BackReturnsToTheListOrToTheSearchThatAddedTheBookmark) {
    // Watches root changes on the application's main queue, where they go rather than to the
    // root's queue.
    CRefPtr<Recorder> changes(new Recorder);
    const CClassInfo* watched[] = {&CChangeRootEvent::classInfo()};
    mainEQ().installHandler(CRefPtr<CEventHandler>(changes.get()), 1, watched);
    struct Case {
        int32_t cameFromSearch;
        M::Page page;
        size_t rootChanges;
    } cases[] = {{0, M::list, 0}, {1, M::browse, 1}};
    for (const Case& c : cases) {
        changes->seen.clear();
        show(alpha, c.cameFromSearch);
        firstFrame();
        // The back cell only answers once the first frame has shown the bar.
        tap(middle(browse()->drawer()->bar().cellRect(MapBrowseDrawer::back)));
        // Delivers to the recorder any root change the tap queued on the main queue.
        mainEQ().dispatch();
        EXPECT_EQ(machine->currentPage(), c.page) << c.cameFromSearch;
        ASSERT_EQ(changes->seen.size(), c.rootChanges) << c.cameFromSearch;
        if (c.rootChanges)
            EXPECT_EQ(static_cast<CChangeRootEvent*>(changes->seen[0].get())->m_Action, CChangeRootEvent::leave);
        // Deactivating returns the machine to the list, so the next case starts from the same
        // page.
        send(CRefPtr<CEvent>(new CDeactivateRootEvent));
    }
    // Removed with the same class list, so the main queue holds nothing of this test once it ends.
    mainEQ().uninstallHandler(CRefPtr<CEventHandler>(changes.get()), 1, watched);
}

TEST_F(BookmarkScreens, TheNameOpensTheEditorWhoseTextSurvivesTheLanguagesPageAndTheDeviceKeys) {
    show(alpha);
    firstFrame();
    // Before the strip is painted the whole strip is the name's.
    const CRectF strip = browse()->drawer()->infoRect();
    // A quarter of the way along and halfway down the strip, a point inside the part of it taken
    // by the name.
    tap({strip.x + strip.width / 4, strip.y + strip.height / 2});
    ASSERT_EQ(machine->currentPage(), M::edit);
    ASSERT_EQ(editor().text().str(), "Zoo");
    // Typed and moved by the device's keys: Zo|o, Zox|o, Zo|xo, Z|xo, Zx|o, Zxy|o.
    auto key = [this](int32_t kind, int32_t code) {
        EXPECT_TRUE(edit()->onKey(CKeyboardEvent::kActionPressed, kind, code));
    };
    key(CKeyboardEvent::kDeviceKey, CBookmarkEditState::kKeyLeft);
    key(1, 'x');
    key(CKeyboardEvent::kDeviceKey, CBookmarkEditState::kKeyLeft);
    key(CKeyboardEvent::kDeviceKey, CKeyboardEvent::keyDelete);
    key(CKeyboardEvent::kDeviceKey, CBookmarkEditState::kKeyRight);
    key(1, 'y');
    EXPECT_EQ(editor().text().str(), "Zxyo");
    // The languages page and the way back from it leave the editor's drawer and its text as they
    // were.
    send(CRefPtr<CEvent>(keyboard_language_select_event_instance().get()));
    ASSERT_EQ(machine->currentPage(), M::keyboard_languages);
    send(CRefPtr<CEvent>(new CSettingsBackEvent));
    ASSERT_EQ(machine->currentPage(), M::edit);
    EXPECT_EQ(editor().text().str(), "Zxyo");
    // This second back leaves the editor; the typed name is then stored on the bookmark and shown
    // in the browse strip.
    send(CRefPtr<CEvent>(new CSettingsBackEvent));
    EXPECT_EQ(alpha->name().str(), "Zxyo");
    EXPECT_EQ(browse()->drawer()->name().str(), "Zxyo");
}

TEST(BookmarkDistance, MetresAreCutBelow1000AndKilometresHaveOneDecimal) {
    struct Case {
        double metres;
        const char* text;
    } cases[] = {{0.5, ""}, {999.6, "999 m"}, {1234, "1,2 km"}, {1000, "1,0 km"}};
    for (const Case& c : cases)
        EXPECT_EQ(truncated_distance_text(c.metres, CString("m"), CString("km")).str(), c.text) << c.metres;
}

TEST_F(BookmarkScreens, RenamingStoresTheNameOnLeavingAndTheListKeepsItsOrder) {
    show(alpha);
    send(item<CBookmarkEditEvent>(alpha));
    ASSERT_EQ(machine->currentPage(), M::edit);
    EXPECT_EQ(editor().text().str(), "Zoo");
    while (!editor().text().empty()) edit()->onKeyboardDelete(true);
    for (char c : std::string("Bar")) edit()->onKeyboardChar(uint32_t(c));
    send(CRefPtr<CEvent>(new CSettingsBackEvent));
    EXPECT_EQ(machine->currentPage(), M::browse);
    EXPECT_EQ(alpha->name().str(), "Bar");
    // Renamed, it moves in the list: "Bar" sorts before "Beta" because 'a' comes before 'e'.
    EXPECT_EQ(bookmarktest::names(store), (std::vector<std::string>{"Bar", "Beta"}));
}

TEST(NameEditor, TheTextTakesAtMost35CharactersAndTheCursorMovesAsTyped) {
    // The limit holds however the text got there: setText filled it, and insert refuses with
    // false.
    CBookmarkEditDrawer d;
    // 35 Cyrillic letters take no 36th, wherever the cursor stands.
    CString full;
    for (int i = 0; i < 35; ++i) full.appendChar(0x0416);
    d.setText(full);
    // A cursor in the middle, to show the limit does not depend on typing at the end.
    d.setCursor(10);
    EXPECT_FALSE(d.insert('x'));
    EXPECT_EQ(d.text().length(), 35u);

    // A cursor of -1 stands for the end of the text, and cursorLeft from it gives 3. Erase takes
    // the character before the cursor: at 2 in "Home" it removes 'o' and leaves the cursor at 1,
    // while at 0 nothing is removed.
    struct Case {
        const char* what;
        int32_t cursor;
        std::function<void(NameEditDrawer&)> act;
        const char* text;
        int32_t cursorAfter;
    } cases[] = {
        {"erase at the end", -1, [](NameEditDrawer& e) { e.erase(); }, "Hom", -1},
        {"erase in the middle", 2, [](NameEditDrawer& e) { e.erase(); }, "Hme", 1},
        {"erase at the start", 0, [](NameEditDrawer& e) { e.erase(); }, "Home", 0},
        {"erase with the cursor at the length", 4, [](NameEditDrawer& e) { e.erase(); }, "Hom", 4},
        {"type inside", 1, [](NameEditDrawer& e) { e.insert('X'); }, "HXome", 2},
        {"type at the end", -1, [](NameEditDrawer& e) { e.insert('X'); }, "HomeX", -1},
        {"cursor left from the end", -1, [](NameEditDrawer& e) { e.cursorLeft(); }, "Home", 3},
        {"cursor right at the end", 4, [](NameEditDrawer& e) { e.cursorRight(); }, "Home", 4},
    };
    for (const Case& c : cases) {
        // A fresh drawer for each case, so no case inherits an earlier one's text or cursor.
        CBookmarkEditDrawer e;
        e.setText(CString("Home"));
        e.setCursor(c.cursor);
        c.act(e);
        EXPECT_EQ(e.text().str(), c.text) << c.what;
        EXPECT_EQ(e.cursor(), c.cursorAfter) << c.what;
    }
}

}  // namespace

namespace {

using namespace zozodi;

// The track screens over the fake map view, with a recorder of the test's
// own on a temporary program folder.
class TrackScreens : public tracktest::TrackTest {
public:
    void SetUp() override {
        // The base fixture's set-up runs first, because the recorder is built on its manager and
        // the test's own clock.
        tracktest::TrackTest::SetUp();
        recorder = std::make_unique<CTrackRecorder>(manager.get(), &tracktest::testClock);
        saved = result_map_sources();
        view = std::make_shared<navtest::FakeMapView>(kPage);
        // Only the view source is replaced here; the position source keeps whatever the saved
        // value holds.
        result_map_sources().view = [this](const CRefPtr<CDrawer>&) {
            return std::static_pointer_cast<IResultMapView>(view);
        };
        root = CRefPtr<CRootFrame>(new CRootFrame(&testClock));
        root->setRect(kPage);
        machine = CRefPtr<CTrackerFSM>(new CTrackerFSM);
        machine->start();
        machine->setRecorder(recorder.get());
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
        root->queue().installHandler(CRefPtr<CEventHandler>(posted.get()), 2, kPostedClasses);
        browse()->drawer()->layout(kPage);
    }
    // Torn down in reverse order: the machine goes before the recorder it uses, and the recorder
    // goes before the base fixture removes its folder.
    void TearDown() override {
        root->setFSM(CRefPtr<CFrameFSM>());
        machine.reset();
        root.reset();
        result_map_sources() = saved;
        recorder.reset();
        tracktest::TrackTest::TearDown();
    }
    void send(const CRefPtr<CEvent>& event) {
        root->queue().post(event);
        root->queue().dispatch();
        root->queue().dispatch();
    }
    template <class E>
    CRefPtr<CEvent> item(const CRefPtr<CTrack>& track) {
        CRefPtr<E> e(new E);
        e->m_Item = track;
        return CRefPtr<CEvent>(e.get());
    }
    void show(const CRefPtr<CTrack>& track) { send(item<CTrackerShowOnMapEvent>(track)); }
    // A finished recording of a few fixes going north, started at the
    // given minute.
    CRefPtr<CTrack> record(const char* name, int minute) {
        // Each recording is given a different start minute, so two recordings made in one test
        // start at different local times.
        setLocalTime(2026, 12, 13, 2, minute, 0);
        CRefPtr<CTrack> track = recorder->startRecording(CString(name), TrackColour{});
        const CLocationFix start = tracktest::fixAt(47.14, 9.52);
        // Four fixes, each 100 m further north of the start than the last: 0, 100, 200 and 300 m.
        for (int i = 0; i < 4; ++i) deliver(tracktest::northOf(start, 100.0 * i));
        recorder->stopRecording();
        return track;
    }
    // The map drawer's first frame, as "MainThread" takes the notice.
    void firstFrame() {
        browse()->onMapViewEvent(CNavcoreDrawer::RenderShown);
        root->queue().dispatch();
    }
    CTrackBrowseState* browse() const { return queryAs<CTrackBrowseState>(machine->page(M::browse)); }
    CTrackerEditState* edit() const { return queryAs<CTrackerEditState>(machine->page(M::edit)); }

    std::unique_ptr<CTrackRecorder> recorder;
    ResultMapSources saved;
    std::shared_ptr<navtest::FakeMapView> view;
    CRefPtr<CRootFrame> root;
    CRefPtr<CTrackerFSM> machine;
    CRefPtr<Posted> posted{new Posted};
};

TEST_F(TrackScreens, TheFourteenMovesOfTheMachine) {
    // Recorded at minutes 10 and 20; the walk deletes the second, so one track file is left.
    CRefPtr<CTrack> first = record("first", 10), second = record("second", 20);
    walkTheFourteenMoves([this](const CRefPtr<CEvent>& e) { send(e); }, *machine,
                         {[&] { return item<CTrackerShowOnMapEvent>(first); },
                          [&] { return item<CTrackerEditEvent>(first); },
                          [&] { return item<CTrackerShowOnMapEvent>(second); },
                          [&] { return item<CTrackerDeleteEvent>(second); }});
    EXPECT_EQ(trackFiles(), (std::vector<std::string>{"2026_12_13_021000.trk"}));
}

TEST_F(TrackScreens, TheMapOfATrackHasOnlyTheScalerAndATapOnlyMovesTheMarker) {
    show(record("walk", 10));
    // The marker's rectangle before any tap; hitting its middle must find nothing, since no marker
    // is shown yet.
    const CRectF before = browse()->drawer()->markerRect();
    EXPECT_EQ(browse()->drawer()->hitRegion(middle(before)), ItemBrowseDrawer::none) << "no marker before a tap";
    posted->clear();
    firstFrame();
    EXPECT_FALSE(browse()->waiting());
    // The scaler only: unlike a bookmark's map, a track's first frame shows no context menu.
    EXPECT_EQ(posted->shown, (std::vector<std::string>{"zozodi.fsm.framefsm.mapscaler on"}));
    const navcore::Map_point centre = view->center;
    const float scale = view->scale;
    // A point on the page where the drawer places no control, checked before tapping it.
    const CPointF at{30, 30};
    ASSERT_EQ(browse()->drawer()->hitRegion(at), ItemBrowseDrawer::none);
    // A single queue round after the tap is enough for what the checks below need.
    root->dispatchMouse(1, at);
    root->dispatchMouse(2, at);
    root->queue().dispatch();
    // No cursor is handed to a routing menu.
    EXPECT_TRUE(posted->cursors.empty());
    const CRectF marker = browse()->drawer()->markerRect();
    // The tap centres the marker horizontally on the tapped x.
    EXPECT_FLOAT_EQ(marker.x + marker.width / 2, at.x);
    EXPECT_EQ(browse()->drawer()->hitRegion(at), ItemBrowseDrawer::marker);
    // The map is not moved: centre and scale stay as they were before the tap.
    EXPECT_EQ(view->center.x, centre.x);
    EXPECT_EQ(view->center.y, centre.y);
    EXPECT_FLOAT_EQ(view->scale, scale);
    EXPECT_EQ(machine->currentPage(), M::browse);
}

// The strip's Delete deletes the track: its text, shared with the
// bookmarks' and the route points' deletes, names none of them.
TEST_F(TrackScreens, TheMapOfATrackOffersDeleteInEitherLanguage) {
    // Copies the English and Russian language files from the source tree into the temporary
    // folder's langres directory.
    for (const char* lang : {"en.lang", "ru.lang"})
        dir.write(std::string("langres/") + lang,
                  navtest::read_text(std::filesystem::path(NAV_SOURCE_DIR) / "resources/langres" / lang));
    CStrResMgr& texts = CStrResMgr::instance();
    texts.init("strres.db");
    // Its destructor removes the copied files and re-initialises the texts, whichever way the test
    // body ends, so later tests start from the texts without these languages.
    struct NoTextsAfterwards {
        std::filesystem::path langres;
        ~NoTextsAfterwards() {
            std::filesystem::remove_all(langres);
            CStrResMgr::instance().init("strres.db");
        }
    } afterwards{dir.path() / "langres"};
    show(record("walk", 10));
    std::vector<std::string> shown;
    // The strip is drawn once per language and the two Delete labels are collected; the result is
    // sorted because the order of the languages is not fixed.
    for (int i = 0; i < texts.count(); ++i) {
        texts.setLanguage(i);
        frametest::RecordingGraphContext gc;
        browse()->drawer()->draw(kPage, gc);
        for (const std::string& text : gc.named("showText:"))
            if (text == "showText:Delete" || text == "showText:Удалить") shown.push_back(text);
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"showText:Delete", "showText:Удалить"}));
}

TEST_F(TrackScreens, ARenamedTrackHasItsNewNameInItsFileAfterTheNextSave) {
    CRefPtr<CTrack> track = record("walk", 10);
    show(track);
    send(item<CTrackerEditEvent>(track));
    ASSERT_EQ(machine->currentPage(), M::edit);
    EXPECT_EQ(edit()->editDrawer()->text().str(), "walk");
    // Adds one Cyrillic letter at the editor's cursor.
    edit()->onKeyboardChar(0x0416);
    send(CRefPtr<CEvent>(new CSettingsBackEvent));
    EXPECT_EQ(machine->currentPage(), M::browse);
    EXPECT_EQ(browse()->drawer()->name().str(), "walk\u0416");
    // The new name has to reach the file through saveAll before readTrackInfo can see it in the
    // track's path.
    ASSERT_TRUE(recorder->saveAll());
    CTrackInfo info;
    ASSERT_TRUE(readTrackInfo(info, track->path()));
    EXPECT_EQ(info.name, "walk\u0416");
}

TEST_F(TrackScreens, TheTrackBoxIsShownAtATenthMoreThanItsFitNeverCloserThan7500) {
    // The half side of a square box whose fitting scale reaches `fit`.
    auto boxFitting = [this](float fit) {
        int32_t half = 1;
        while (view->fitScale({-half, -half, half, half}) < fit) half += 1;
        return half;
    };
    struct Case {
        const char* what;
        std::vector<CTrackPoint> points;
        float scale;
        navcore::Map_point centre;
    };
    const int32_t h5 = boxFitting(5000), h10 = boxFitting(10000);
    // 2^30 - 10 = 1073741814, so the box lies close to 2^30.
    const int32_t far = (1 << 30) - 10;
    // The smallest box fits at about 5000, and 1.2 times that stays under 7500, so 7500 holds. The
    // larger box gives 1.2 times its own fit scale. With no points the view keeps the 25000 and
    // (5, 5) set before each case. Near 2^30 the centre is still the exact midpoint, (far - 5, far
    // - 10).
    const std::vector<Case> cases = {
        {"fits at 5000", {{1000 - h5, 1000 - h5}, {1000 + h5, 1000 + h5}}, 7500, {1000, 1000}},
        {"fits at 10000", {{1000 - h10, 1000 - h10}, {1000 + h10, 1000 + h10}},
         1.2f * view->fitScale({-h10, -h10, h10, h10}), {1000, 1000}},
        {"no points", {}, 25000, {5, 5}},
        {"near the edge of the map units", {{far - 10, far - 20}, {far, far}}, 7500, {far - 5, far - 10}},
    };
    for (const Case& c : cases) {
        // The view is reset before each case, so the no-points case can show that nothing was
        // changed.
        view->scale = 25000;
        view->center = {5, 5};
        CRefPtr<CTrack> track = CTrack::create(CString("T"), TrackColour{}, CDateTime{}, CPath());
        // A recorded fix has every field set.
        for (CTrackPoint p : c.points) {
            p.time = 1700000000;
            p.heading = 100;
            p.speed = 50;
            ASSERT_EQ(track->addPoint(p), CTrack::AddResult::added) << c.what;
        }
        show(track);
        EXPECT_EQ(machine->currentPage(), ItemScreensFSM::browse) << c.what;
        EXPECT_FLOAT_EQ(view->scale, c.scale) << c.what;
        EXPECT_EQ(view->center.x, c.centre.x) << c.what;
        EXPECT_EQ(view->center.y, c.centre.y) << c.what;
        // Back is dispatched once, leaving the map before the next case shows a new track.
        root->queue().post(CRefPtr<CEvent>(new CSettingsBackEvent));
        root->queue().dispatch();
    }
}

}  // namespace
