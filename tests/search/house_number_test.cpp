// The house-number search: the keypad's geometry and what a slide types,
// the searches of the input page (one house, several, none), the list's
// pages and its text kept when coming back, the not-found page's text, and
// the keyboard's symbols layout while the number is typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/recording_graph_context.h"
#include "framework/settings_fixture.h"
#include "search/fake_search_engine.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/search/AddressSearchEvents.h"
#include "search/logging_page.h"
#include "zozodi/search/CAddressList.h"
#include "zozodi/search/CAddressSearchFSM.h"
#include "zozodi/search/CHierItemList.h"
#include "zozodi/search/CHouseNumberDrawers.h"
#include "zozodi/search/CHouseNumberStates.h"
#include "zozodi/search/KeyboardLayouts.h"
#include "zozodi/search/KeyboardSettings.h"

namespace {

using namespace zozodi;
using P = CAddressSearchFSM;
using L = CHouseListDrawer;
using I = CHouseInputDrawer;

// The root frame's clock never advances, so nothing in these tests depends on elapsed time.
int64_t testClock() { return 1000; }

// Every page is laid out and drawn in this 100 x 60 rectangle.
const CRectF kPage{0, 0, 100, 60};

// The house pages for real, the others only logging.
CRefPtr<CFrameState> housePages(P::Page page) {
    // The page factory handed to the machine. Only the house pages are real; the three list pages
    // each get their own CHouseListState and so their own drawer, and every other page only logs.
    switch (page) {
        case P::houses_input: return CRefPtr<CFrameState>(new CHouseInputState);
        case P::houses_list:
        case P::houses_list_found:
        case P::houses_list_nn: return CRefPtr<CFrameState>(new CHouseListState);
        case P::houses_notfound: return CRefPtr<CFrameState>(new CHouseNotFoundState);
        default: return CRefPtr<CFrameState>(new searchtest::LoggingPage(P::pageName(page)));
    }
}

// Records each CHousesOnMapEvent as "<label> of <street>", e.g. the label "24 1" on street 7 gives
// "24 1 of 7".
struct OnMap : CEventHandler {
    void handle(CRefPtr<CEvent>& event) override {
        if (auto* h = queryAs<CHousesOnMapEvent>(event.get()))
            houses.push_back(h->m_House.label.str() + " of " + std::to_string(h->m_Street));
    }
    std::vector<std::string> houses;
};

class HouseNumbers : public settingstest::SettingsTest {
public:
    void SetUp() override {
        SettingsTest::SetUp();
        // No layout file exists at this path; "Ru" is then selected so later checks can see the
        // switch to the symbols layout and back.
        KeyboardLayouts::instance().load(CString("/nonexistent-folder/default.layout"), 1);
        KeyboardLayouts::instance().selectByName(CString("Ru"));
        root = CRefPtr<CRootFrame>(new CRootFrame(&testClock));
        root->setRect(kPage);
        // The machine is started before the root takes it.
        machine = CRefPtr<CAddressSearchFSM>(new CAddressSearchFSM(&housePages));
        machine->start();
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
        // The recorder receives only CHousesOnMapEvent.
        const CClassInfo* classes[] = {&CHousesOnMapEvent::classInfo()};
        root->queue().installHandler(CRefPtr<CEventHandler>(onMap.get()), 1, classes);
        // All house pages are laid out in kPage up front, so their regions and key rectangles can
        // be read before anything is drawn.
        for (P::Page p : {P::houses_list, P::houses_list_found, P::houses_list_nn}) list(p)->layout(kPage);
        input()->layout(kPage);
    }
    void TearDown() override {
        // The machine is detached from the root before both are released. The list singletons drop
        // their cursor and source, so the next test starts without them.
        root->setFSM(CRefPtr<CFrameFSM>());
        machine.reset();
        root.reset();
        CHierItemList::instance().releaseCursor();
        CAddressList::instance().releaseSource();
        SettingsTest::TearDown();
    }
    L* list(P::Page page = P::houses_list_found) const {
        return queryAs<L>(machine->page(page)->getStateDrawer().get());
    }
    I* input() const { return queryAs<I>(machine->page(P::houses_input)->getStateDrawer().get()); }
    P::Page page() const { return machine->currentPage(); }
    // Posts the event and then runs the queue twice.
    void send(const CRefPtr<CEvent>& event) {
        root->queue().post(event);
        root->queue().dispatch();
        root->queue().dispatch();
    }
    void send(const char* key) { send(CRefPtr<CEvent>(queryAs<CEvent>(BuildByName(key)))); }
    // The address list's street asks for its houses starting from `text`.
    void openList(navcore::obj_id street, const char* text) {
        // Walks the address search from request to found, selects an object and goes to the
        // address list, which must land on the found page. The houses request for `street` and
        // `text` must then open houses_list_found.
        for (const char* step : {"zozodi.addrsrch.request.event", "zozodi.addrsrch.found.event",
                                 "zozodi.addrsrch.select_object.event", "zozodi.addrsrch.to_address_list.event"})
            send(step);
        ASSERT_EQ(page(), P::found);
        CRefPtr<CHousesRequestEvent> request = houses_request_event_instance();
        request->m_Street = street;
        request->m_Text = CString(text);
        send(CRefPtr<CEvent>(request.get()));
        ASSERT_EQ(page(), P::houses_list_found);
    }
    // Mouse code 1 presses and 2 releases; the queue then runs twice, as in send.
    void tap(CPointF p) {
        root->dispatchMouse(1, p);
        root->dispatchMouse(2, p);
        root->queue().dispatch();
        root->queue().dispatch();
    }
    // Erases the typed number with final deletes until empty, then types each character in turn.
    void typeNumber(const char* text) {
        const CString all(text);
        while (!input()->text().empty()) input()->onKeyboardDelete(true);
        for (size_t i = 0; i < all.length(); ++i) input()->onKeyboardChar(all.charAt(i));
    }
    // Draws the list clipped to its grid and strips the 9-character "showText:" prefix from each
    // recorded text call.
    std::vector<std::string> shownHouses(P::Page page = P::houses_list_found) {
        frametest::RecordingGraphContext gc;
        gc.clip = list(page)->region(L::grid);
        list(page)->draw(kPage, gc);
        std::vector<std::string> out;
        for (const std::string& c : gc.named("showText:")) out.push_back(c.substr(9));
        return out;
    }

    searchtest::FakeSearchEngine engine;
    CRefPtr<CRootFrame> root;
    CRefPtr<CAddressSearchFSM> machine;
    CRefPtr<OnMap> onMap{new OnMap};
};

TEST_F(HouseNumbers, TheKeypadsEdgesAndASlideToAnotherKey) {
    // The fake engine answers three houses for an empty text and one for "2".
    engine.script("", 3);
    engine.script("2", 1);
    openList(7, "");
    L* d = list();
    const CRectF pad = d->region(L::keypad);
    // Keys are a third of the pad wide and a quarter high: three columns, four rows. A key's top
    // edge belongs to no key, its left edge does, and 3 x 0.333 leaves a sliver of 0.001 of the
    // width right of the third column.
    const float kw = 0.333f * pad.width, kh = 0.25f * pad.height;
    struct Case {
        CPointF point;
        uint32_t ch;
    };
    const Case cases[] = {
        {{pad.x + 1, pad.y}, 0},                       // the top edge
        {{pad.x + 1, pad.y + 0.01f}, '1'},
        {{pad.x, pad.y + 1}, '1'},                     // the left edge
        {{pad.x + kw, pad.y + 1}, '2'},
        {{pad.x + 1, pad.y + kh}, 0},                  // the second row's top edge
        {{pad.x + 2 * kw + 1, pad.y + 3 * kh + 1}, '/'},
        {{pad.x + 3 * kw + 0.005f, pad.y + 1}, 0},     // the sliver right of the third key
        {{pad.x + 1.5f * kw, pad.y + 3.5f * kh}, '0'},
        {{pad.x + 0.5f * kw, pad.y + 3.5f * kh}, ' '},  // the erase key
    };
    for (const Case& c : cases) {
        // ch starts at 99 so a miss must write 0. A missed key's rectangle has zero width.
        uint32_t ch = 99;
        CRectF key;
        EXPECT_EQ(d->keyAt(c.point, ch, key), c.ch != 0) << c.point.x << "," << c.point.y;
        EXPECT_EQ(ch, c.ch) << c.point.x << "," << c.point.y;
        if (c.ch == 0) EXPECT_EQ(key.width, 0.0f);
    }
    // Pressed on 1, slid to 2 and released there: 2 is typed and searched.
    const CPointF one = d->keyRect(0).center(), two = d->keyRect(1).center();
    // Code 3 is a move; the pressed key follows the finger. The release types "2", which is
    // searched under street 7.
    root->dispatchMouse(1, one);
    EXPECT_EQ(d->pressedKey(), uint32_t('1'));
    root->dispatchMouse(3, two);
    EXPECT_EQ(d->pressedKey(), uint32_t('2'));
    root->dispatchMouse(2, two);
    EXPECT_EQ(d->text(), "2");
    EXPECT_EQ(engine.searches.back().text, "2");
    EXPECT_EQ(engine.searches.back().parent, navcore::obj_id(7));
    // Slid off every key: nothing is typed.
    root->dispatchMouse(1, one);
    root->dispatchMouse(3, {pad.x + 3 * kw + 0.005f, one.y});
    root->dispatchMouse(2, {pad.x + 3 * kw + 0.005f, one.y});
    EXPECT_EQ(d->text(), "2");
    // A window key outside the keypad is refused; a digit is not.
    EXPECT_TRUE(machine->page(P::houses_list_found)->onKey(1, 1, 'A'));
    EXPECT_EQ(d->text(), "2");
    EXPECT_TRUE(machine->page(P::houses_list_found)->onKey(1, 1, '4'));
    EXPECT_EQ(d->text(), "24");
}

TEST_F(HouseNumbers, TheInputPagesSearchGoesToTheMapTheListOrNotFound) {
    // The engine answers "24" with one house and "1" with eleven.
    engine.script("", 3);
    engine.script("24", 1);
    engine.script("1", 11);
    // The address list gets a source for "Садовая", the street the not-found page names.
    CAddressList::instance().start(engine.objectResultsSource(CString("Садовая")));
    openList(7, "");
    EXPECT_EQ(shownHouses(), (std::vector<std::string>{" 1", " 2", " 3"}));
    // To the input page with the list's text; the symbols layout meanwhile.
    KeyboardLayouts& layouts = KeyboardLayouts::instance();
    // The layout in use before the input page opens, checked again once the page is left.
    const int32_t before = layouts.currentIndex();
    tap(list()->itemBar().cellRect(L::cellKeyboard).center());
    ASSERT_EQ(page(), P::houses_input);
    EXPECT_EQ(layouts.currentIndex(), layouts.symbolsLayoutIndex());
    EXPECT_EQ(layouts.listener(), input());

    struct Case {
        const char* typed;
        P::Page page;
        std::vector<std::string> onMap;
    };
    // One house goes to browse_found and shows it on the map; several open the list; none opens
    // the not-found page.
    const Case cases[] = {
        {"24", P::browse_found, {"24 1 of 7"}},
        {"1", P::houses_list, {}},
        {"99", P::houses_notfound, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        onMap->houses.clear();
        // After the first case the machine has left the input page. Deactivating the root and
        // reopening the list puts it back on the input page.
        if (page() != P::houses_input) {
            send(deactivate_root_event());
            openList(7, "");
            tap(list()->itemBar().cellRect(L::cellKeyboard).center());
        }
        typeNumber(c.typed);
        tap(input()->region(I::searchButton).center());
        EXPECT_EQ(page(), c.page);
        EXPECT_EQ(onMap->houses, c.onMap);
    }
    // The previous layout again once the input page is left.
    EXPECT_EQ(layouts.currentIndex(), before);

    // Not found: the page names the street and the number; Back returns to
    // the input page with the number kept.
    frametest::RecordingGraphContext gc;
    auto* notFound = queryAs<CHouseNotFoundDrawer>(machine->page(P::houses_notfound)->getStateDrawer().get());
    notFound->draw(kPage, gc);
    EXPECT_FALSE(gc.named("showText:Садовая, 99").empty());
    // The item bar's first cell leads back to the input page, which keeps "99" and switches to the
    // symbols layout again.
    tap(notFound->itemBar().cellRect(0).center());
    EXPECT_EQ(page(), P::houses_input);
    EXPECT_EQ(input()->text(), "99");
    EXPECT_EQ(layouts.currentIndex(), layouts.symbolsLayoutIndex());
}

TEST_F(HouseNumbers, TheListPagesByEightAndKeepsItsPageForTheSameText) {
    // Eleven houses shown eight to a page. Scrolling down moves the first item to 8 (houses 9 to
    // 11); a second scroll has no page after it and stays at 8.
    engine.script("1", 11);
    openList(7, "1");
    L* d = list();
    EXPECT_EQ(shownHouses().size(), 8u);
    const CPointF down = d->region(L::scrollDown).center();
    tap(down);
    EXPECT_EQ(d->firstItem(), 8);
    EXPECT_EQ(shownHouses(), (std::vector<std::string>{"1 9", "1 10", "1 11"}));
    tap(down);  // past the last house: stays
    EXPECT_EQ(d->firstItem(), 8);
    // A tap on an empty cell chooses nothing.
    tap(d->cellRect(8 + 5).center());
    EXPECT_TRUE(onMap->houses.empty());
    EXPECT_EQ(page(), P::houses_list_found);
    // To the input page and back with the same text: the page stays.
    tap(d->itemBar().cellRect(L::cellKeyboard).center());
    ASSERT_EQ(page(), P::houses_input);
    // The input page's list cell opens houses_list with the same text "1"; the scrolled page
    // survives another round trip while the text is unchanged.
    tap(input()->itemBar().cellRect(I::cellList).center());
    ASSERT_EQ(page(), P::houses_list);
    EXPECT_EQ(list(P::houses_list)->text(), "1");
    tap(list(P::houses_list)->region(L::scrollDown).center());
    EXPECT_EQ(list(P::houses_list)->firstItem(), 8);
    tap(list(P::houses_list)->itemBar().cellRect(L::cellKeyboard).center());
    tap(input()->itemBar().cellRect(I::cellList).center());
    EXPECT_EQ(list(P::houses_list)->firstItem(), 8);
    // Cell 8 holds the ninth house, "1 9", sent to the map with street 7.
    tap(list(P::houses_list)->cellRect(8).center());
    EXPECT_EQ(onMap->houses, (std::vector<std::string>{"1 9 of 7"}));
}

TEST_F(HouseNumbers, TheInputPageTakesFiveCharacters) {
    I* d = input();
    // Seven characters typed, five kept: "12345".
    for (char c : std::string("1234567")) d->onKeyboardChar(uint32_t(c));
    EXPECT_EQ(d->text(), "12345");
    // A non-final delete still removes one character.
    d->onKeyboardDelete(false);
    EXPECT_EQ(d->text(), "1234");
    while (!d->text().empty()) d->onKeyboardDelete(true);
    // A delete on an empty text leaves it empty.
    d->onKeyboardDelete(true);
    EXPECT_TRUE(d->text().empty());
}

}  // namespace
