// The bookmark and track screens in the running application object, with
// a bookmark store and a track recorder of the test's own on the program
// folder. Bookmarks: entered with a bookmark to show, the bookmark's map
// page, its name renamed on the rename page, the bookmark deleted from its
// map page, and To map back on the map screen. Tracks: RECORD, positions
// from the program's location manager, RECORD again, the first track on
// the map and deleted. Each ends with what its file or folder holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_object_fixture.h"
#include "app/app_test_support.h"
#include "navcore/geo_math.h"
#include "support/program_location_provider.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/bookmarks/BookmarkEvents.h"
#include "zozodi/bookmarks/CBookmarkBrowseState.h"
#include "zozodi/bookmarks/CBookmarks.h"
#include "zozodi/bookmarks/CTrackBrowseState.h"
#include "zozodi/bookmarks/CTrackRecorder.h"
#include "zozodi/bookmarks/CTrackerListState.h"
#include "zozodi/bookmarks/NameEditors.h"
#include "zozodi/bookmarks/ScreenMachines.h"
#include "zozodi/bookmarks/TrackFile.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/location/CLocationFix.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"

namespace apptest {
namespace {

using M = ItemScreensFSM;

// Walks the store from first() along next(), so the names come back in the store's own order; the
// tests compare that order against the expected list.
std::vector<std::string> names(const CBookmarks& store) {
    std::vector<std::string> out;
    for (CRefPtr<CBookmark> b = store.first(); b; b = b->next()) out.push_back(b->name().str());
    return out;
}

// Centre of a rectangle, used as the tap point so that each tap lands inside the cell or area
// whose rectangle it was given.
CPointF middle(const CRectF& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// Fixture for the bookmark screens: a store of the test's own, on bookmarks.db in the program
// folder, holding Alpha and Beta, handed to the bookmarks root's state machine.
class AppBookmarkScreens : public AppObjectTest {
protected:
    // The store is opened and filled before create(), and given to the machine only after both
    // roots and the machine have been found; alpha keeps the first bookmark for the show-on-map
    // event.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AppObjectTest::SetUp());
        store = std::make_unique<CBookmarks>();
        store->open(CString((folder.path() / "bookmarks.db").c_str()));
        alpha = store->add(RoutePoint{47.14f, 9.52f}, CString("Alpha"));
        store->add(RoutePoint{47.15f, 9.53f}, CString("Beta"));
        ASSERT_NO_FATAL_FAILURE(create());
        finit();
        map = app->findRoot(findClass("zozodi.root.navcore"));
        root = app->findRoot(findClass("zozodi.root.bookmarks"));
        ASSERT_TRUE(map && root);
        machine = queryAs<CBookmarksFSM>(root->getFSM().get());
        ASSERT_TRUE(machine);
        machine->setStore(store.get());
    }
    // The machine received the store's raw pointer, so the pointer and the root references are
    // dropped first and the store is released only after the base teardown.
    void TearDown() override {
        if (app) waitForInitThread();
        machine = nullptr;
        root.reset();
        map.reset();
        AppObjectTest::TearDown();
        store.reset();
    }
    // Three rounds of queue dispatch and application step, so that events posted while handling
    // earlier ones are handled before the test checks the outcome.
    void dispatch() {
        for (int i = 0; i < 3; ++i) {
            mainEQ().dispatch();
            app->step();
        }
    }
    // Sends the two mouse calls, 1 then 2, at the same point on the root, then dispatches what
    // they caused.
    void tap(CPointF p) {
        root->dispatchMouse(1, p);
        root->dispatchMouse(2, p);
        dispatch();
    }
    // Class name of the current root, or "none" when there is none; the assertions compare against
    // the root class names.
    std::string current() const { return app->currentRoot() ? app->currentRoot()->getClass()->name : "none"; }
    CBookmarkBrowseState* browse() const { return queryAs<CBookmarkBrowseState>(machine->page(M::browse)); }
    CBookmarkBrowseDrawer* drawer() const { return browse()->drawer(); }

    std::unique_ptr<CBookmarks> store;
    CRefPtr<CBookmark> alpha;
    CRefPtr<CRootFrame> map, root;
    CBookmarksFSM* machine = nullptr;
};

// Starts on the map root, so that To map later has a screen to go back to.
TEST_F(AppBookmarkScreens, ABookmarkIsShownRenamedAndDeletedAndToMapReturnsToTheMap) {
    app->changeRoot(map->getClass(), CRefPtr<CEvent>());
    dispatch();
    // The show event carries Alpha and is posted as the entry event of the bookmarks root, which
    // opens its browse page on that bookmark.
    CRefPtr<CBookmarkShowOnMapEvent> show(new CBookmarkShowOnMapEvent);
    show->m_Item = alpha;
    postEnterRoot(root->getClass(), CRefPtr<CEvent>(show.get()));
    dispatch();
    ASSERT_EQ(current(), "zozodi.root.bookmarks");
    ASSERT_EQ(machine->currentPage(), M::browse);
    EXPECT_EQ(drawer()->name().str(), "Alpha");
    // Painted once on the shell, so that the strip knows its name area.
    app->draw(root->getRect(), *gc);

    // Tapping the name opens the edit page; the typed 'x' is appended, and the back event returns
    // to browse with the store renamed from "Alpha" to "Alphax".
    tap(middle(drawer()->nameRect()));
    ASSERT_EQ(machine->currentPage(), M::edit);
    auto* edit = queryAs<CBookmarkEditState>(machine->page(M::edit));
    edit->onKeyboardChar('x');
    app->sendToRoot(CRefPtr<CEvent>(new CSettingsBackEvent), false);
    dispatch();
    ASSERT_EQ(machine->currentPage(), M::browse);
    EXPECT_EQ(drawer()->name().str(), "Alphax");
    EXPECT_EQ(names(*store), (std::vector<std::string>{"Alphax", "Beta"}));

    // Painted again before the tap, so that the delete rectangle is current; deleting leaves the
    // list page and only Beta in the store.
    app->draw(root->getRect(), *gc);
    tap(middle(drawer()->deleteRect()));
    EXPECT_EQ(machine->currentPage(), M::list);
    EXPECT_EQ(names(*store), (std::vector<std::string>{"Beta"}));

    // Sent straight to the root, which is already current, to reopen browse on the remaining
    // bookmark.
    CRefPtr<CBookmarkShowOnMapEvent> again(new CBookmarkShowOnMapEvent);
    again->m_Item = store->first();
    app->sendToRoot(CRefPtr<CEvent>(again.get()), false);
    dispatch();
    ASSERT_EQ(machine->currentPage(), M::browse);
    tap(middle(drawer()->bar().cellRect(MapBrowseDrawer::toMap)));
    EXPECT_EQ(current(), "zozodi.root.navcore");
    EXPECT_EQ(machine->currentPage(), M::list);

    // The rename and the delete reach the file at the next save.
    ASSERT_TRUE(store->save());
    // A second store read from the same file shows that only the saved state, Beta alone, reached
    // disk.
    CBookmarks reread;
    reread.open(CString((folder.path() / "bookmarks.db").c_str()));
    EXPECT_EQ(names(reread), (std::vector<std::string>{"Beta"}));
}

// Fixture for the track screens: the test's own recorder, given to the tracker root's machine, and
// a location provider that feeds the program's location manager.
class AppTrackScreens : public AppObjectTest {
protected:
    // The init thread is waited for before the location provider starts, so its fixes reach a
    // fully started program.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AppObjectTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(create());
        finit();
        ASSERT_TRUE(waitForInitThread());
        // The program's location manager, fed by the test: the recorder
        // listens to it while it records.
        gps = std::make_unique<navtest::ProgramLocationProvider>();
        ASSERT_TRUE(gps->start());
        recorder = std::make_unique<CTrackRecorder>();
        map = app->findRoot(findClass("zozodi.root.navcore"));
        root = app->findRoot(findClass("zozodi.root.tracker"));
        ASSERT_TRUE(map && root);
        machine = queryAs<CTrackerFSM>(root->getFSM().get());
        ASSERT_TRUE(machine);
        machine->setRecorder(recorder.get());
    }
    // The recorder and the provider are released after the base teardown, since the machine was
    // given the recorder's raw pointer.
    void TearDown() override {
        if (app) waitForInitThread();
        machine = nullptr;
        root.reset();
        map.reset();
        AppObjectTest::TearDown();
        recorder.reset();
        gps.reset();
    }
    void dispatch() {
        for (int i = 0; i < 3; ++i) {
            mainEQ().dispatch();
            app->step();
        }
    }
    void tap(CPointF p) {
        root->dispatchMouse(1, p);
        root->dispatchMouse(2, p);
        dispatch();
    }
    std::string current() const { return app->currentRoot() ? app->currentRoot()->getClass()->name : "none"; }
    CTrackerListDrawer* list() const { return queryAs<CTrackerListState>(machine->page(M::list))->drawer(); }
    CTrackBrowseDrawer* browse() const {
        return queryAs<CTrackBrowseState>(machine->page(M::browse))->drawer();
    }
    // Paints first so that the list's button bar has laid out its cells, then taps the cell at
    // index 2 of that bar.
    void tapRecord() {
        app->draw(root->getRect(), *gc);
        tap(middle(list()->buttonBar().cellRect(2)));
    }
    // Sorted file names in the program folder's tracks directory; empty when the directory does
    // not exist yet.
    std::vector<std::string> trackFiles() const {
        std::vector<std::string> out;
        const std::filesystem::path tracks = folder.path() / "tracks";
        if (!std::filesystem::exists(tracks)) return out;
        for (const auto& e : std::filesystem::directory_iterator(tracks)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::string fileName(const CRefPtr<CTrack>& track) {
        return std::filesystem::path(native_path(track->path())).filename().string();
    }

    std::unique_ptr<navtest::ProgramLocationProvider> gps;
    std::unique_ptr<CTrackRecorder> recorder;
    CRefPtr<CRootFrame> map, root;
    CTrackerFSM* machine = nullptr;
};

TEST_F(AppTrackScreens, ATrackIsRecordedShownOnTheMapAndDeletedWithItsFile) {
    app->changeRoot(map->getClass(), CRefPtr<CEvent>());
    dispatch();
    postEnterRoot(root->getClass(), CRefPtr<CEvent>());
    dispatch();
    ASSERT_EQ(current(), "zozodi.root.tracker");
    ASSERT_EQ(machine->currentPage(), M::list);

    // The first tap starts a recording, which is also the first track in the recorder.
    tapRecord();
    const CRefPtr<CTrack> walk = recorder->current();
    ASSERT_TRUE(walk);
    EXPECT_EQ(recorder->first(), walk);
    // Going north-east from the demo town, 100 m a step: far enough apart
    // for the recorder to keep each, however fast they come.
    std::vector<navcore::Map_point> positions;
    // Each step adds 0.0009 degrees to both latitude and longitude, converted to radians; the
    // fifth fix is at 47.1436, 9.5236. Fix times are 10 s apart, and each position is kept as a
    // map point for the box checks.
    for (int i = 0; i < 5; ++i) {
        CLocationFix fix;
        fix.latitude = (47.14 + 0.0009 * i) * M_PI / 180;
        fix.longitude = (9.52 + 0.0009 * i) * M_PI / 180;
        fix.speed = 10;
        fix.heading = M_PI / 4;
        fix.horizontalAccuracy = 5;
        fix.fixTime = CDateTime::fromUnixTime(1797215254 + 10 * i);
        ASSERT_TRUE(gps->deliver(fix));
        positions.push_back(navcore::geo_to_map_point(fix.longitude, fix.latitude));
    }

    // The second tap gives a new current track, distinct from the first; by then only the first
    // track's file is in the tracks folder.
    tapRecord();
    const CRefPtr<CTrack> second = recorder->current();
    ASSERT_TRUE(second);
    ASSERT_NE(second, walk);
    EXPECT_EQ(trackFiles(), (std::vector<std::string>{fileName(walk)})) << "the first stopped and written";
    CTrackInfo written;
    ASSERT_TRUE(readTrackInfo(written, walk->path()));
    // The box read back from the written file must contain every delivered position.
    for (const navcore::Map_point& p : positions) EXPECT_TRUE(map_rect_contains(written.box, p.x, p.y));

    // The list shows the newest first: the first recording is the second row.
    app->draw(root->getRect(), *gc);
    // Row 1 is the second row, the first recording, since the newest is listed first.
    tap(middle(list()->listLayout().rowRect(1)));
    ASSERT_EQ(machine->currentPage(), M::browse);
    EXPECT_EQ(browse()->name().str(), walk->name().str());
    auto* view = queryAs<CNavcoreDrawer>(map->getOwnDrawer().get());
    ASSERT_TRUE(view);
    const MapRect box = walk->info().box;
    for (const navcore::Map_point& p : positions) EXPECT_TRUE(map_rect_contains(box, p.x, p.y));
    const navcore::Map_point centre = view->view().center();
    // The midpoint is summed in 64 bits: two int32 bounds near 2,000,000,000 would overflow an
    // int32 sum.
    EXPECT_EQ(centre.x, int32_t((int64_t(box.minX) + box.maxX) / 2));
    EXPECT_EQ(centre.y, int32_t((int64_t(box.minY) + box.maxY) / 2));
    // Showing the track zooms the map view to at least the browse state's close scale.
    EXPECT_GE(view->getScale(), CTrackBrowseState::kCloseScale);

    app->draw(root->getRect(), *gc);
    // Deleting from the map page returns to the list, leaves the second recording as the only
    // track, and removes the first track's file.
    tap(middle(browse()->deleteRect()));
    EXPECT_EQ(machine->currentPage(), M::list);
    EXPECT_EQ(recorder->first(), second);
    EXPECT_FALSE(second->next());
    EXPECT_TRUE(trackFiles().empty()) << "the deleted track's file is gone; the recording is not written yet";

    // What the program does at its end: the recording stops and is written.
    recorder->stopRecording();
    // Stopping the recording writes its file, which is then the only one in the folder.
    EXPECT_EQ(trackFiles(), (std::vector<std::string>{fileName(second)}));
}

}  // namespace
}  // namespace apptest
