// The bookmark screens in the running application object: entered with a
// bookmark to show, the bookmark's map page, its name renamed on the
// rename page, the bookmark deleted from its map page, and To map back on
// the map screen, with a store of the test's own on the program folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_object_fixture.h"
#include "app/app_test_support.h"
#include "zozodi/bookmarks/BookmarkEvents.h"
#include "zozodi/bookmarks/CBookmarkBrowseState.h"
#include "zozodi/bookmarks/CBookmarks.h"
#include "zozodi/bookmarks/NameEditors.h"
#include "zozodi/bookmarks/ScreenMachines.h"
#include "zozodi/framework/AppEvents.h"

namespace apptest {
namespace {

using M = ItemScreensFSM;

std::vector<std::string> names(const CBookmarks& store) {
    std::vector<std::string> out;
    for (CRefPtr<CBookmark> b = store.first(); b; b = b->next()) out.push_back(b->name().str());
    return out;
}

CPointF middle(const CRectF& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

class AppBookmarkScreens : public AppObjectTest {
protected:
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
    void TearDown() override {
        if (app) waitForInitThread();
        machine = nullptr;
        root.reset();
        map.reset();
        AppObjectTest::TearDown();
        store.reset();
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
    CBookmarkBrowseState* browse() const { return queryAs<CBookmarkBrowseState>(machine->page(M::browse)); }
    CBookmarkBrowseDrawer* drawer() const { return browse()->drawer(); }

    std::unique_ptr<CBookmarks> store;
    CRefPtr<CBookmark> alpha;
    CRefPtr<CRootFrame> map, root;
    CBookmarksFSM* machine = nullptr;
};

TEST_F(AppBookmarkScreens, ABookmarkIsShownRenamedAndDeletedAndToMapReturnsToTheMap) {
    app->changeRoot(map->getClass(), CRefPtr<CEvent>());
    dispatch();
    CRefPtr<CBookmarkShowOnMapEvent> show(new CBookmarkShowOnMapEvent);
    show->m_Item = alpha;
    postEnterRoot(root->getClass(), CRefPtr<CEvent>(show.get()));
    dispatch();
    ASSERT_EQ(current(), "zozodi.root.bookmarks");
    ASSERT_EQ(machine->currentPage(), M::browse);
    EXPECT_EQ(drawer()->name().str(), "Alpha");
    // Painted once on the shell, so that the strip knows its name area.
    app->draw(root->getRect(), *gc);

    tap(middle(drawer()->nameRect()));
    ASSERT_EQ(machine->currentPage(), M::edit);
    auto* edit = queryAs<CBookmarkEditState>(machine->page(M::edit));
    edit->onKeyboardChar('x');
    app->sendToRoot(CRefPtr<CEvent>(new CSettingsBackEvent), false);
    dispatch();
    ASSERT_EQ(machine->currentPage(), M::browse);
    EXPECT_EQ(drawer()->name().str(), "Alphax");
    EXPECT_EQ(names(*store), (std::vector<std::string>{"Alphax", "Beta"}));

    app->draw(root->getRect(), *gc);
    tap(middle(drawer()->deleteRect()));
    EXPECT_EQ(machine->currentPage(), M::list);
    EXPECT_EQ(names(*store), (std::vector<std::string>{"Beta"}));

    CRefPtr<CBookmarkShowOnMapEvent> again(new CBookmarkShowOnMapEvent);
    again->m_Item = store->first();
    app->sendToRoot(CRefPtr<CEvent>(again.get()), false);
    dispatch();
    ASSERT_EQ(machine->currentPage(), M::browse);
    tap(middle(drawer()->bar().cellRect(MapBrowseDrawer::toMap)));
    EXPECT_EQ(current(), "zozodi.root.navcore");
    EXPECT_EQ(machine->currentPage(), M::list);
}

}  // namespace
}  // namespace apptest
