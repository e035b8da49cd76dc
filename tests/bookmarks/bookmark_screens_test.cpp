// The bookmark screens' machine over a fake map view: its moves between
// the list, the bookmark on the map, the rename page and the keyboard
// languages; the bookmark centred with its pin at 1:7500; the distance
// text; Delete and the rename through the store; the rename page's text
// and cursor.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bookmark_fixture.h"
#include "support/fake_map_view.h"
#include "zozodi/bookmarks/BookmarkEvents.h"
#include "zozodi/bookmarks/CBookmarkBrowseState.h"
#include "zozodi/bookmarks/NameEditors.h"
#include "zozodi/bookmarks/ScreenMachines.h"
#include "zozodi/framework/AnimationEvents.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/mapscreen/MapScreenEvents.h"
#include "zozodi/search/DistanceText.h"
#include "zozodi/search/KeyboardEvents.h"

namespace {

using namespace zozodi;
using M = ItemScreensFSM;

int64_t testClock() { return 1000; }
const CRectF kPage{0, 0, 100, 60};

class BookmarkScreens : public bookmarktest::BookmarkTest {
public:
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
        machine->start();
        machine->setStore(&store);
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
        alpha = store.add(RoutePoint{47.14f, 9.52f}, CString("Zoo"));
        beta = store.add(RoutePoint{47.15f, 9.53f}, CString("Beta"));
    }
    void TearDown() override {
        root->setFSM(CRefPtr<CFrameFSM>());
        machine.reset();
        root.reset();
        result_map_sources() = saved;
    }
    void send(const CRefPtr<CEvent>& event) {
        root->queue().post(event);
        root->queue().dispatch();
        root->queue().dispatch();
    }
    template <class E>
    CRefPtr<CEvent> item(const CRefPtr<CBookmark>& b) {
        CRefPtr<E> e(new E);
        e->m_Item = b;
        return CRefPtr<CEvent>(e.get());
    }
    void show(const CRefPtr<CBookmark>& b) { send(item<CBookmarkShowOnMapEvent>(b)); }
    CBookmarkBrowseState* browse() const { return queryAs<CBookmarkBrowseState>(machine->page(M::browse)); }
    CBookmarkEditState* edit() const { return queryAs<CBookmarkEditState>(machine->page(M::edit)); }
    NameEditDrawer& editor() const { return *edit()->editDrawer(); }

    CBookmarks store;
    ResultMapSources saved;
    std::shared_ptr<navtest::FakeMapView> view;
    CRefPtr<CRootFrame> root;
    CRefPtr<CBookmarksFSM> machine;
    CRefPtr<CBookmark> alpha, beta;
};

TEST_F(BookmarkScreens, TheFourteenMovesOfTheMachine) {
    struct Step {
        const char* what;
        std::function<CRefPtr<CEvent>(BookmarkScreens&)> event;
        M::Page expected;
    };
    auto plain = [](CEvent* e) { return [e](BookmarkScreens&) { return CRefPtr<CEvent>(e); }; };
    const std::vector<Step> steps = {
        {"activate", plain(new CActivateRootEvent), M::list},
        {"scrolling", plain(new CScrollingEvent), M::list},
        {"show", [](BookmarkScreens& t) { return t.item<CBookmarkShowOnMapEvent>(t.alpha); }, M::browse},
        {"repeat zoom", plain(new CRepeatZoomEvent), M::browse},
        {"scrolling elsewhere", plain(new CScrollingEvent), M::browse},
        {"edit", [](BookmarkScreens& t) { return t.item<CBookmarkEditEvent>(t.alpha); }, M::edit},
        {"languages", [](BookmarkScreens&) { return CRefPtr<CEvent>(keyboard_language_select_event_instance().get()); },
         M::keyboard_languages},
        {"back to the editor", plain(new CSettingsBackEvent), M::edit},
        {"back to the map", plain(new CSettingsBackEvent), M::browse},
        {"back to the list", plain(new CSettingsBackEvent), M::list},
        {"show again", [](BookmarkScreens& t) { return t.item<CBookmarkShowOnMapEvent>(t.beta); }, M::browse},
        {"delete", [](BookmarkScreens& t) { return t.item<CBookmarkDeleteEvent>(t.beta); }, M::list},
    };
    for (const Step& s : steps) {
        send(s.event(*this));
        EXPECT_EQ(machine->currentPage(), s.expected) << s.what;
    }
    EXPECT_EQ(bookmarktest::names(store), (std::vector<std::string>{"Zoo"}));
    // Leaving the root from any page goes back to the list.
    for (M::Page page : {M::browse, M::edit, M::keyboard_languages}) {
        show(alpha);
        if (page != M::browse) send(item<CBookmarkEditEvent>(alpha));
        if (page == M::keyboard_languages) send(CRefPtr<CEvent>(keyboard_language_select_event_instance().get()));
        ASSERT_EQ(machine->currentPage(), page);
        send(CRefPtr<CEvent>(new CDeactivateRootEvent));
        EXPECT_EQ(machine->currentPage(), M::list) << page;
    }
}

TEST_F(BookmarkScreens, ABookmarkIsCentredAt7500WithItsPinAndNoDistanceWithoutAPosition) {
    show(alpha);
    ASSERT_EQ(machine->currentPage(), M::browse);
    const navcore::Map_point at = CMapDataset::degreesToMap(double(alpha->lat()), double(alpha->lon()));
    EXPECT_EQ(view->center.x, at.x);
    EXPECT_EQ(view->center.y, at.y);
    EXPECT_FLOAT_EQ(view->scale, 7500);
    EXPECT_FALSE(view->haze);
    auto* d = queryAs<CBookmarkBrowseDrawer>(browse()->getStateDrawer().get());
    EXPECT_TRUE(d->star().shown);
    EXPECT_EQ(d->star().position.x, at.x);
    EXPECT_EQ(d->distance(), 0);
    EXPECT_EQ(d->name().str(), "Zoo");
    EXPECT_TRUE(browse()->waiting());
    // The first frame ends the wait.
    view->fire(CNavcoreDrawer::RenderShown);
    root->queue().dispatch();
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
    EXPECT_EQ(bookmarktest::names(store), (std::vector<std::string>{"Bar", "Beta"}));
}

TEST(NameEditor, TheTextTakesAtMost35CharactersAndTheCursorMovesAsTyped) {
    CBookmarkEditDrawer d;
    // 35 Cyrillic letters take no 36th, wherever the cursor stands.
    CString full;
    for (int i = 0; i < 35; ++i) full.appendChar(0x0416);
    d.setText(full);
    d.setCursor(10);
    EXPECT_FALSE(d.insert('x'));
    EXPECT_EQ(d.text().length(), 35u);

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

class TrackScreens : public bookmarktest::BookmarkTest {
public:
    void SetUp() override {
        saved = result_map_sources();
        view = std::make_shared<navtest::FakeMapView>(kPage);
        result_map_sources().view = [this](const CRefPtr<CDrawer>&) {
            return std::static_pointer_cast<IResultMapView>(view);
        };
        root = CRefPtr<CRootFrame>(new CRootFrame(&testClock));
        root->setRect(kPage);
        machine = CRefPtr<CTrackerFSM>(new CTrackerFSM);
        machine->start();
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
    }
    void TearDown() override {
        root->setFSM(CRefPtr<CFrameFSM>());
        machine.reset();
        root.reset();
        result_map_sources() = saved;
    }
    void show(const CRefPtr<CTrack>& track) {
        CRefPtr<CTrackerShowOnMapEvent> e(new CTrackerShowOnMapEvent);
        e->m_Item = track;
        root->queue().post(CRefPtr<CEvent>(e.get()));
        root->queue().dispatch();
        root->queue().dispatch();
    }

    ResultMapSources saved;
    std::shared_ptr<navtest::FakeMapView> view;
    CRefPtr<CRootFrame> root;
    CRefPtr<CTrackerFSM> machine;
};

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
    const int32_t far = (1 << 30) - 10;
    const std::vector<Case> cases = {
        {"fits at 5000", {{1000 - h5, 1000 - h5}, {1000 + h5, 1000 + h5}}, 7500, {1000, 1000}},
        {"fits at 10000", {{1000 - h10, 1000 - h10}, {1000 + h10, 1000 + h10}},
         1.2f * view->fitScale({-h10, -h10, h10, h10}), {1000, 1000}},
        {"no points", {}, 25000, {5, 5}},
        {"near the edge of the map units", {{far - 10, far - 20}, {far, far}}, 7500, {far - 5, far - 10}},
    };
    for (const Case& c : cases) {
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
        root->queue().post(CRefPtr<CEvent>(new CSettingsBackEvent));
        root->queue().dispatch();
    }
}

}  // namespace
