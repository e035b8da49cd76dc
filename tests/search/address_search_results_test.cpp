// The address search's result pages and address lists in the search's own
// machine, over a scripted search: a single plain result chosen at once and
// Back through the pages it skipped, a category listed and not chosen, the
// type grid's pages, a held page button, the sort cell, the choice of an
// address (its house, its houses or the map), and a list entered again
// while its fill runs.
//
// Time is the root queue's injected clock; the workers' fills are waited
// for by polling, never by sleeping.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "framework/settings_fixture.h"
#include "search/fake_search_engine.h"
#include "support/log_capture.h"
#include "support/wait_for.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/search/AddressSearchEvents.h"
#include "zozodi/search/CAddrSrchAddressListDrawer.h"
#include "zozodi/search/CAddrSrchAddressListStates.h"
#include "zozodi/search/CAddrSrchKeywordListDrawer.h"
#include "zozodi/search/CAddrSrchSelectObjectDrawer.h"
#include "zozodi/search/CAddressList.h"
#include "zozodi/search/CAddressSearchFSM.h"
#include "zozodi/search/CHierItemList.h"
#include "zozodi/search/CObjectSearchResults.h"

namespace {

using namespace zozodi;
using P = CAddressSearchFSM;

// The injected clock behind the root frame's timers; SetUp sets it back to 1000 and only advance()
// moves it forward.
int64_t g_now = 1000;
int64_t testClock() { return g_now; }

// All three drawers are laid out in this 100 by 60 page, so every cell and row centre that the
// tests tap comes from it.
const CRectF kPage{0, 0, 100, 60};

// Builds a search row with one entry per type id, each labelled "Type <id>"; an empty list gives a
// row with no entries, as the category test needs.
Object_search_group row(navcore::obj_id id, const char* name, std::vector<navcore::obj_id> types) {
    Object_search_group g;
    g.id = id;
    g.name = CString(name);
    for (navcore::obj_id t : types) {
        Hier_search_head entry;
        entry.id = t;
        entry.label = CString(("Type " + std::to_string(t)).c_str());
        g.entries.pushBack(entry);
    }
    return g;
}

// The metres go into sortKey, and the tests expect a filled list in ascending sortKey, so "Near"
// at 100 comes before "Far" at 900.
Hier_search_item address(navcore::obj_id id, const char* label, int32_t metres) {
    Hier_search_item item;
    item.id = id;
    item.label = CString(label);
    item.sortKey = metres;
    return item;
}

// What the pages posted for the pages after them.
struct Posted : CEventHandler {
    // Records each of the three event kinds as text so the tests can compare plain strings; for
    // example, a house labelled "7 1" on street 41 is recorded as "7 1 of 41".
    void handle(CRefPtr<CEvent>& event) override {
        CEvent* e = event.get();
        if (auto* h = queryAs<CHousesOnMapEvent>(e)) on_map.push_back(h->m_House.label.str() + " of " + std::to_string(h->m_Street));
        if (auto* r = queryAs<CHousesRequestEvent>(e)) requests.push_back(r->m_Text.str() + " of " + std::to_string(r->m_Street));
        if (auto* s = queryAs<CAddrSrchShowOnMapEvent>(e)) shown.push_back(s->m_Item.label.str());
    }
    std::vector<std::string> on_map, requests, shown;
};

class ResultPagesInTheMachine : public settingstest::SettingsTest {
public:
    // Order matters here: the clock and the singletons are reset before a new root and machine
    // exist, so nothing from an earlier test leaks in, and the machine is started before the root
    // takes it.
    void SetUp() override {
        SettingsTest::SetUp();
        g_now = 1000;
        resume_search_workers();
        CObjectSearchResults::instance().reset();
        CAddressList::instance().releaseSource();
        CAddressList::instance().clear();
        root = CRefPtr<CRootFrame>(new CRootFrame(&testClock));
        root->setRect(kPage);
        machine = CRefPtr<CAddressSearchFSM>(new CAddressSearchFSM);
        machine->start();
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
        const CClassInfo* classes[] = {&CHousesOnMapEvent::classInfo(), &CHousesRequestEvent::classInfo(),
                                       &CAddrSrchShowOnMapEvent::classInfo()};
        // The 3 is the number of entries in classes; these are the only event kinds that reach
        // posted.
        root->queue().installHandler(CRefPtr<CEventHandler>(posted.get()), 3, classes);
        // Lays out the drawers before any tap, so cellRect, area and pageRowRect have geometry to
        // work from.
        keywords()->layout(kPage);
        addresses()->layout(kPage);
        types()->layout(kPage);
    }
    // beforeFill is cleared first because a test's lambda captures that test's locals, which die
    // with it. The machine is detached from the root before either is released, then the cursor
    // and sources are dropped and mainEQ is drained of any pending done events.
    void TearDown() override {
        engine.beforeFill = nullptr;
        root->setFSM(CRefPtr<CFrameFSM>());
        machine.reset();
        root.reset();
        CObjectSearchResults::instance().releaseCursor();
        CAddressList::instance().releaseSource();
        CHierItemList::instance().releaseCursor();
        mainEQ().dispatch();
        SettingsTest::TearDown();
    }

    CAddrSrchKeywordListDrawer* keywords() const {
        return queryAs<CAddrSrchKeywordListDrawer>(machine->page(P::result_found)->getStateDrawer().get());
    }
    CAddrSrchAddressListDrawer* addresses() const {
        return queryAs<CAddrSrchAddressListDrawer>(machine->page(P::found)->getStateDrawer().get());
    }
    CAddrSrchSelectObjectDrawer* types() const {
        return queryAs<CAddrSrchSelectObjectDrawer>(machine->page(P::select_object)->getStateDrawer().get());
    }
    CAddrSrchAddressFound* foundPage() const { return queryAs<CAddrSrchAddressFound>(machine->page(P::found)); }
    P::Page page() const { return machine->currentPage(); }

    // One round of the main loop: the workers' done events and the root's
    // queue, twice so that what a delivered event posts is delivered too.
    void round() {
        // The second pass delivers whatever the first pass's events posted, such as a page that
        // chooses its single result and moves on.
        for (int i = 0; i < 2; ++i) {
            mainEQ().dispatch();
            root->queue().dispatch();
        }
    }
    // Rounds until `page` is current and no list fills.
    bool settleOn(P::Page target) {
        // Polls by running one round per check. It fails unless the target page is current and the
        // address list has finished filling.
        return navtest::wait_for([&] {
            round();
            return page() == target && !addresses()->isBusy();
        });
    }
    // Runs a round after posting, so the event's effects are visible when send returns.
    void send(const CRefPtr<CEvent>& event) {
        root->queue().post(event);
        round();
    }
    void request(const char* text) {
        CRefPtr<CAddrSrchRequestEvent> r = request_event_instance();
        r->m_Text = CString(text);
        // Every text these tests send goes out with this flag at 0.
        r->m_bCoordinate = 0;
        send(CRefPtr<CEvent>(r.get()));
    }
    // Press and release send mouse codes 1 and 2. Only release runs a round, so a held button can
    // be timed with advance() between the two calls.
    void press(CPointF p) { root->dispatchMouse(1, p); }
    void release(CPointF p) {
        root->dispatchMouse(2, p);
        round();
    }
    void tap(CPointF p) {
        press(p);
        release(p);
    }
    // Steps in 10 ms increments, with a round after each, so timers fire at the step where they
    // fall due; advance(490) is 49 steps, and a count that is not a multiple of 10 rounds up.
    void advance(int64_t ms) {
        for (int64_t t = 0; t < ms; t += 10) {
            g_now += 10;
            round();
        }
    }
    // Labels of the shared address list in stored order, which is the display order the tests
    // check.
    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        for (const Hier_search_item& item : CAddressList::instance().m_Items) out.push_back(item.label.str());
        return out;
    }
    CPointF barCell(CItemList& bar, int cell) const { return bar.cellRect(cell).center(); }

    // Declared first, so it is constructed before root and machine and destroyed after them; it
    // stays installed as the search engine for the whole fixture.
    searchtest::FakeSearchEngine engine;
    CRefPtr<CRootFrame> root;
    CRefPtr<CAddressSearchFSM> machine;
    CRefPtr<Posted> posted{new Posted};
};

TEST_F(ResultPagesInTheMachine, OnePlainObjectOfOneTypeShowsItsAddressesAndBackGoesToTheQuery) {
    // One row with one type, 10, and its objects kept under the row's id 1; both pages between the
    // query and the list must choose on their own, as the log checks show.
    engine.scriptRows("Plain", {row(1, "Plain", {10})});
    engine.objects[1] = {address(21, "Far", 900), address(22, "Near", 100)};
    navtest::LogCapture log;
    request("Plain");
    ASSERT_TRUE(settleOn(P::found));
    EXPECT_TRUE(log.contains("try enter zozodi.frame.state.addrsrch.result.found"));
    EXPECT_TRUE(log.contains("try enter zozodi.frame.state.addrsrch.select_object"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Near", "Far"}));  // nearest first
    // Cell 0 of the bar is Back. The pages in between chose by themselves, so Back skips them and
    // lands on the query.
    tap(barCell(addresses()->itemBar(), 0));
    EXPECT_TRUE(navtest::wait_for([&] {
        round();
        return page() == P::input;
    }));
}

TEST_F(ResultPagesInTheMachine, ACategoryIsListedThenItsObjectsWithoutASortCell) {
    // A category row has no types; its objects are looked up under its id, 5.
    Object_search_group tag = row(5, "Аптека", {});
    tag.categoryRow = true;
    engine.scriptRows("Апт", {tag});
    engine.objects[5] = {address(31, "Аптека 1", 300), address(32, "Аптека 2", 500)};
    request("Апт");
    ASSERT_TRUE(settleOn(P::result_found));
    // Extra rounds give any automatic choice time to happen, so the page check below means the
    // category really was not chosen.
    for (int i = 0; i < 5; ++i) round();
    EXPECT_EQ(page(), P::result_found);  // a category is never chosen by itself
    tap(keywords()->resultList().pageRowRect(0).center());
    ASSERT_TRUE(settleOn(P::found));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Аптека 1", "Аптека 2"}));
    EXPECT_TRUE(addresses()->objects());
    // A category's objects get a disabled sort cell (cell 3) and a sort mode of none.
    EXPECT_FALSE(addresses()->itemBar().isItemEnabled(3));
    EXPECT_EQ(foundPage()->sortMode().mode(), CSortModeSwitch::none);
}

TEST_F(ResultPagesInTheMachine, TheSortCellNamesTheOrderItsNextTapApplies) {
    engine.scriptRows("Multi", {row(1, "Multi", {100, 101, 102, 103, 104, 105, 106, 107, 108})});
    engine.objects[100] = {address(1, "Birch", 300), address(2, "Ash", 200), address(3, "Cedar", 100)};
    request("Multi");
    ASSERT_TRUE(settleOn(P::select_object));
    tap(types()->cellRect(0).center());
    ASSERT_TRUE(settleOn(P::found));
    struct Step {
        std::vector<std::string> order;
        const char* caption;
    };
    // The caption names the order the next tap applies. Cedar (100), Ash (200) and Birch (300) are
    // filled nearest first, so the caption starts at alphabetical; one tap sorts Ash, Birch, Cedar
    // and switches the caption to distance.
    const Step steps[] = {
        {{"Cedar", "Ash", "Birch"}, "T_ID_SORT_ALPHABET"},  // filled nearest first
        {{"Ash", "Birch", "Cedar"}, "T_ID_SORT_DISTANCE"},
        {{"Cedar", "Ash", "Birch"}, "T_ID_SORT_ALPHABET"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        // Step 0 checks the list as filled, before any tap.
        if (i > 0) tap(barCell(addresses()->itemBar(), 3));
        EXPECT_EQ(listed(), steps[i].order) << i;
        EXPECT_EQ(foundPage()->sortMode().caption(), steps[i].caption) << i;
        EXPECT_TRUE(addresses()->itemBar().isItemEnabled(3)) << i;
    }
    // A type's addresses are not flagged as objects, unlike the category's list above.
    EXPECT_FALSE(addresses()->objects());
}

// The keyword list's fourth cell, By distance, lists the same search nearest
// first; a row there goes to the map, whose Back returns to the list, and
// the list's By name returns to the keyword list without searching again.
TEST_F(ResultPagesInTheMachine, ByDistanceListsTheKeywordResultsNearestFirst) {
    // The scripted source names two matches "Two 1" and "Two 2", with sortKeys 100 and 200.
    engine.script("Two", 2);
    // SetUp lays out no nn_found drawer, so this one is laid out here before its rows are tapped.
    CAddrSrchAddressListDrawer* nearest =
        queryAs<CAddrSrchAddressListDrawer>(machine->page(P::nn_found)->getStateDrawer().get());
    nearest->layout(kPage);
    request("Two");
    ASSERT_TRUE(settleOn(P::result_found));
    CItemList& bar = keywords()->itemBar();
    ASSERT_TRUE(bar.isItemEnabled(3));
    EXPECT_EQ(bar.itemText(3).str(), "T_ID_SORT_DISTANCE");
    // Counted now, so the final check can prove that returning to the keyword list searched
    // nothing again.
    const int searches = int(engine.searches.size());

    tap(barCell(bar, 3));
    ASSERT_TRUE(navtest::wait_for([&] {
        round();
        return page() == P::nn_found && !nearest->isBusy();
    }));
    // Exactly one objectResultsSource was asked for by the By distance list.
    EXPECT_EQ(engine.sources, 1);
    EXPECT_EQ(listed(), (std::vector<std::string>{"Two 1", "Two 2"}));  // 100 m, 200 m
    EXPECT_TRUE(nearest->objects());
    EXPECT_EQ(nearest->itemBar().itemText(3).str(), "T_ID_SORT_ALPHABET");

    // Row 1 is "Two 2"; choosing it opens the map page and posts a show-on-map event carrying that
    // label.
    tap(nearest->resultList().pageRowRect(1).center());
    EXPECT_EQ(page(), P::browse_nn_found);
    EXPECT_EQ(posted->shown, std::vector<std::string>{"Two 2"});
    send(CRefPtr<CEvent>(new CSettingsBackEvent));
    ASSERT_TRUE(settleOn(P::nn_found));

    // The nearest list's cell 3 now reads By name and goes straight back, with neither a new
    // search nor a new source.
    tap(barCell(nearest->itemBar(), 3));
    EXPECT_EQ(page(), P::result_found);
    EXPECT_EQ(int(engine.searches.size()), searches);
    EXPECT_EQ(engine.sources, 1);
}

TEST_F(ResultPagesInTheMachine, NineTypesMakeTwoGridPages) {
    engine.scriptRows("Multi", {row(1, "Multi", {100, 101, 102, 103, 104, 105, 106, 107, 108})});
    request("Multi");
    ASSERT_TRUE(settleOn(P::select_object));  // one plain object: chosen, its grid shown
    const CPointF down = types()->area(CAddrSrchSelectObjectDrawer::scrollDown).center();
    const CPointF up = types()->area(CAddrSrchSelectObjectDrawer::scrollUp).center();
    // Two taps down: the first moves to cell 8, where the ninth type sits, and the second leaves
    // it there.
    for (int32_t expected : {8, 8}) {
        tap(down);
        EXPECT_EQ(types()->firstCell(), expected);
    }
    tap(up);
    EXPECT_EQ(types()->firstCell(), 0);
    // Back from the grid: the keyword page chose the result itself, so on
    // to the query.
    tap(barCell(types()->itemBar(), 0));
    EXPECT_EQ(page(), P::input);
}

TEST_F(ResultPagesInTheMachine, AHeldPageButtonPagesAfter500AndThenEvery100Milliseconds) {
    // Thirty matches give enough rows for six steps of three rows each.
    engine.script("Many", 30);
    request("Many");
    ASSERT_TRUE(settleOn(P::result_found));
    const CPointF down = keywords()->area(CAddrSrchKeywordListDrawer::scrollDown).center();
    CKeywordResultList& list = keywords()->resultList();
    press(down);
    round();
    struct Tick {
        int64_t after;
        int32_t firstRow;
    };
    // The press comes at 1000. At 1490 nothing has moved; at 1500 (held 500 ms) the list steps to
    // 3; it stays at 3 through 1590, reaches 6 at 1600 and 9 at 1700.
    for (const Tick& t : {Tick{490, 0}, Tick{10, 3}, Tick{90, 3}, Tick{10, 6}, Tick{100, 9}}) {
        advance(t.after);
        EXPECT_EQ(list.firstRow(), t.firstRow) << g_now;
    }
    release(down);
    advance(1000);
    EXPECT_EQ(list.firstRow(), 9);  // no step after the release
    // A short tap pages once, on the release; two quick presses make two
    // steps, never a second chain.
    tap(down);
    EXPECT_EQ(list.firstRow(), 12);
    press(down);
    advance(200);
    release(down);
    press(down);
    advance(400);
    release(down);
    advance(1000);
    EXPECT_EQ(list.firstRow(), 18);
}

TEST_F(ResultPagesInTheMachine, AChosenAddressShowsItsHouseItsHousesOrItself) {
    // Adds a house number keyed by the item's own id, plus the keyword the house search will use.
    auto withHouses = [](Hier_search_item item, const char* keyword) {
        item.record.house_numbers.insert({item.id, 0});
        item.record.house_keyword = keyword;
        return item;
    };
    engine.script("7", 1);
    engine.script("8", 3);
    struct Case {
        Hier_search_item item;
        P::Page page;
        std::vector<std::string> onMap, requests, shown;
    };
    // "7" matches one house, so that house goes to the map. "8" matches three, so the houses list
    // is requested. An item without houses, or whose keyword "9" matches nothing, is shown itself.
    const Case cases[] = {
        {withHouses(address(41, "Street A", 100), "7"), P::browse_found, {"7 1 of 41"}, {}, {}},
        {withHouses(address(42, "Street B", 100), "8"), P::houses_list_found, {}, {"8 of 42"}, {}},
        {address(43, "Street C", 100), P::browse_found, {}, {}, {"Street C"}},
        {withHouses(address(44, "Street D", 100), "9"), P::browse_found, {}, {}, {"Street D"}},
    };
    // Each case gets a fresh text "Case n" with row id n, type n+100 and its single object under
    // id n, so no case reuses an earlier search.
    navcore::obj_id id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.label.str());
        posted->on_map.clear();
        posted->requests.clear();
        posted->shown.clear();
        const std::string text = "Case " + std::to_string(id);
        engine.scriptRows(text, {row(id, text.c_str(), {id + 100})});
        engine.objects[id] = {c.item};
        request(text.c_str());
        // A single address is chosen at once.
        ASSERT_TRUE(navtest::wait_for([&] {
            round();
            return page() == c.page;
        }));
        EXPECT_EQ(posted->on_map, c.onMap);
        EXPECT_EQ(posted->requests, c.requests);
        EXPECT_EQ(posted->shown, c.shown);
        // Sent after each case, before the next request.
        send(deactivate_root_event());
        ++id;
    }
}

TEST_F(ResultPagesInTheMachine, AListEnteredAgainWhileItsFillRunsShowsOnlyTheLastFill) {
    std::mutex mutex;
    std::condition_variable changed;
    bool hold = true;
    int fills = 0;
    // Runs on the filling thread: counts the fill, wakes the test, then blocks until hold is
    // cleared.
    engine.beforeFill = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        ++fills;
        changed.notify_all();
        changed.wait(lock, [&] { return !hold; });
    };
    engine.scriptRows("Multi", {row(1, "Multi", {100, 101, 102})});
    engine.objects[100] = {address(1, "First", 100), address(2, "First too", 200)};
    engine.objects[101] = {address(3, "Second", 100), address(4, "Second too", 200)};
    request("Multi");
    ASSERT_TRUE(settleOn(P::select_object));
    tap(types()->cellRect(0).center());
    // Waits until the first fill has started and is blocked, so the list is surely still filling.
    ASSERT_TRUE(navtest::wait_for([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return fills == 1;
    }));
    EXPECT_TRUE(addresses()->isBusy());
    // Back answers while the list fills; another type is chosen.
    tap(barCell(addresses()->itemBar(), 0));
    ASSERT_EQ(page(), P::select_object);
    tap(types()->cellRect(1).center());
    ASSERT_EQ(page(), P::found);
    {
        std::lock_guard<std::mutex> lock(mutex);
        hold = false;
        changed.notify_all();
    }
    ASSERT_TRUE(settleOn(P::found));
    // Both fills must have run before the check, yet the list shows only the second type's
    // objects.
    ASSERT_TRUE(navtest::wait_for([&] { return foundPage()->worker().steps() == 2; }));
    round();
    EXPECT_EQ(listed(), (std::vector<std::string>{"Second", "Second too"}));
    // The found page's result list still points at the shared address list after the two fills.
    EXPECT_EQ(addresses()->resultList().list(), &CAddressList::instance());
}

}  // namespace
