// The address search's stores on the real engine over the demo town: a
// street found by the start of its name, its house numbers, and the
// objects the text names nearest the position first.
#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "navcore/store2/global_dataset.h"
#include "zozodi/framework/AppEvents.h"
#include "navcore/store2/hier_name.h"
#include "navcore/store2/map_host.h"
#include "route/route_fixture.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/search/CAddrSrchInputDrawer.h"
#include "zozodi/search/CAddressList.h"
#include "zozodi/search/CAddressSearchInputState.h"
#include "zozodi/search/CHierItemList.h"
#include "zozodi/search/CHouseNumberDrawers.h"
#include "zozodi/search/CHouseNumberStates.h"
#include "zozodi/search/AddressSearchEvents.h"
#include "zozodi/search/KeyboardLayouts.h"
#include "zozodi/search/CObjectSearchResults.h"
#include "zozodi/search/SearchEngine.h"

namespace {

using namespace zozodi;

class DemoTownStores : public routetest::RouterTest {
protected:
    void SetUp() override {
        RouterTest::SetUp();
        ASSERT_TRUE(host->openMapDataset(CString(NAV_DEMO_MAP)));
        dataset = navcore::install_map_dataset();
    }
    void TearDown() override {
        // The cursors go before the map does.
        results.releaseCursor();
        addresses.releaseSource();
        houses.releaseCursor();
        navcore::set_current_map_position({0, 0});
        dataset.reset();
        RouterTest::TearDown();
    }
    // The first row of the current search named `name`.
    const Object_search_group* rowNamed(const std::string& name) {
        for (int32_t i = 0; const Object_search_group* row = results.item(i); ++i)
            if (row->name.str() == name) return row;
        return nullptr;
    }
    // The street object of a name row.
    navcore::obj_id streetOf(const Object_search_group& row) {
        const navcore::Map_hier_name* name = dataset->hier_names().find(row.id);
        return name && !name->objects.empty() ? name->objects.begin()->second : navcore::invalid_obj_id;
    }

    navcore::Shared_ptr<navcore::Global_dataset> dataset;
    CObjectSearchResults results;
    CAddressList addresses;
    CHierItemList houses;
};

TEST_F(DemoTownStores, AStreetItsHousesAndTheObjectsNearestFirst) {
    // The start of a name: every row holds it.
    ASSERT_TRUE(results.search(CString("Садов"), 0));
    std::vector<std::string> rows;
    for (int32_t i = 0; const Object_search_group* row = results.item(i); ++i) rows.push_back(row->name.str());
    for (const std::string& row : rows) EXPECT_NE(row.find("Садов"), std::string::npos) << row;
    const Object_search_group* street = rowNamed("улица Садовая");
    ASSERT_NE(street, nullptr);
    EXPECT_NE(rowNamed("улица Садоводов"), nullptr);
    const navcore::obj_id object = streetOf(*street);
    ASSERT_NE(object, navcore::invalid_obj_id);

    // Its house numbers that begin with 1, ten at a time; and one number.
    ASSERT_TRUE(houses.search(CString("1"), object));
    EXPECT_EQ(houses.count(), 10);
    std::vector<std::string> numbers;
    for (int32_t i = 0; Hier_search_head* house = houses.item(i); ++i) numbers.push_back(house->label.str());
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19"}));
    EXPECT_TRUE(houses.exhausted());
    ASSERT_TRUE(houses.search(CString("24"), object));
    ASSERT_EQ(houses.count(), 1);
    EXPECT_EQ(houses.item(0)->label, "24");
    EXPECT_EQ(houses.item(1), nullptr);
    EXPECT_FALSE(houses.search(CString("99"), object));

    // The objects the text names, nearest the position first.
    navcore::set_current_map_position(CMapDataset::degreesToMap(55.5, 37.5));
    results.search(CString("Садовая"), 0);
    ASSERT_TRUE(addresses.fillFromObjectResults(results));
    EXPECT_EQ(addresses.source()->title(), "Садовая");
    std::vector<std::string> labels;
    int32_t previous = 0;
    for (int32_t i = 0; Hier_search_item* item = addresses.item(i); ++i) {
        labels.push_back(item->label.str());
        EXPECT_NE(item->label.str().find("Садов"), std::string::npos) << item->label.str();
        EXPECT_GE(item->sortKey, previous) << item->label.str();
        previous = item->sortKey;
    }
    EXPECT_NE(std::find(labels.begin(), labels.end(), "улица Садовая"), labels.end());
    EXPECT_EQ(std::find(labels.begin(), labels.end(), "улица Садоводов"), labels.end());
}

}  // namespace

namespace {

// The address line under a keyword row: the ancestors, root first, of the
// one object that carries a found name.
TEST_F(DemoTownStores, TheKeywordRowOfAStreetNamesItsTown) {
    ASSERT_TRUE(results.search(CString("Садовая"), 0));
    const Object_search_group* street = rowNamed("улица Садовая");
    ASSERT_NE(street, nullptr);
    std::vector<CString> names;
    ASSERT_TRUE(search_engine().ancestorNames(street->id, names));
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "Заречье");
    // A category row names no object.
    names.clear();
    EXPECT_FALSE(search_engine().ancestorNames(navcore::invalid_obj_id, names));
    EXPECT_TRUE(names.empty());
}

}  // namespace

namespace {

// Every string of the demo town's scene, cut into words.
std::vector<std::string> sceneWords() {
    std::ifstream in(NAV_DEMO_SCENE);
    Json::Value scene;
    Json::CharReaderBuilder reader;
    std::string errors;
    if (!Json::parseFromStream(reader, in, &scene, &errors)) return {};
    std::vector<std::string> words;
    std::function<void(const Json::Value&)> walk = [&](const Json::Value& v) {
        if (v.isString()) {
            std::istringstream split(v.asString());
            for (std::string w; split >> w;) words.push_back(w);
        } else if (v.isArray() || v.isObject()) {
            for (const Json::Value& child : v) walk(child);
        }
    };
    walk(scene);
    return words;
}

// Typed on the query page over the real engine, "Сад" leaves the keys of
// exactly the letters that the town's names have after it.
TEST_F(DemoTownStores, TypingAPrefixOffersTheLettersTheTownsNamesHaveAfterIt) {
    KeyboardLayouts layouts;
    layouts.load(CString("/nonexistent-folder/default.layout"), 1);  // the built-in layouts, "Ru"
    ASSERT_EQ(layouts.current()->name, "Ru");
    CAddressSearchInputState::Sources sources;
    sources.layouts = &layouts;
    sources.results = &results;
    sources.broadcastPause = [](uint8_t) {};
    CRefPtr<CAddressSearchInputState> page(new CAddressSearchInputState(sources));
    page->setDrawer(CRefPtr<CDrawer>(new CAddrSrchInputDrawer(layouts)));
    const CString typed("САД");
    for (size_t i = 0; i < typed.length(); ++i) page->onKeyboardChar(typed.charAt(i));
    ASSERT_EQ(page->text(), typed);

    std::set<uint32_t> expected;
    for (const std::string& word : sceneWords()) {
        CString upper(word.c_str());
        upper.makeUpper();
        if (upper.length() > typed.length() && upper.find(typed) == 0) expected.insert(upper.charAt(typed.length()));
    }
    ASSERT_FALSE(expected.empty());
    // The letter keys left on (the engine's characters match the keys
    // whatever their case; the space keys stay for the whole word "сад").
    const uint64_t mask = layouts.activeKeyMask(true);
    std::set<uint32_t> offered;
    int32_t key = 0;
    for (const CString& row : layouts.current()->rows)
        for (size_t i = 0; i < row.length(); ++i, ++key)
            if (row.charAt(i) != ' ' && ((mask >> key) & 1)) offered.insert(row.charAt(i));
    EXPECT_EQ(offered, expected);
}

}  // namespace

namespace {

// The address lists' fills on the real engine: the category of the
// pharmacy near the town's centre, and a street's objects from a position.
TEST_F(DemoTownStores, ThePharmacysCategoryListsItFirstAndAStreetsObjectsComeNearestFirst) {
    // The middle of the town's 3600 x 2400 m, north-east of its origin.
    const double lat = 55.5 + 1200 / 111195.0, lon = 37.5 + 1800 / (111195.0 * std::cos(55.5 * M_PI / 180));
    navcore::set_current_map_position(CMapDataset::degreesToMap(lat, lon));
    // The pharmacy's row names its category.
    ASSERT_TRUE(results.search(CString("Аптека"), 0));
    const Object_search_group* pharmacy = rowNamed("Аптека");
    ASSERT_NE(pharmacy, nullptr);
    ASSERT_EQ(pharmacy->entries.size(), 1u);
    addresses.fillFromCategory(pharmacy->entries[0].id);
    ASSERT_NE(addresses.item(0), nullptr);
    EXPECT_EQ(addresses.item(0)->label, "Аптека");

    ASSERT_TRUE(results.search(CString("Садовая"), 0));
    const Object_search_group* street = rowNamed("улица Садовая");
    ASSERT_NE(street, nullptr);
    ASSERT_FALSE(street->entries.empty());
    ASSERT_TRUE(addresses.startNamed(street->id, street->entries[0].id, street->record));
    int32_t previous = 0, n = 0;
    for (int32_t i = 0; Hier_search_item* item = addresses.item(i); ++i, ++n) {
        EXPECT_GE(item->sortKey, previous) << item->label.str();
        previous = item->sortKey;
    }
    std::printf("demo town: %d objects of the street, the nearest %d m away\n", n, addresses.item(0)->sortKey);
}

}  // namespace

namespace {

int64_t houseClock() { return 1000; }

// One page of the house-number search alone in a machine.
class OnePage : public CFrameFSM {
public:
    explicit OnePage(CRefPtr<CFrameState> page) : m_Page(std::move(page)) {}
    // A machine starts only in a state that has a row.
    void getInitialState(CRefPtr<CFSMState>& state) override {
        state.reset(m_Page.get());
        addTransition(state, &CSettingsBackEvent::classInfo(), state);
    }

private:
    CRefPtr<CFrameState> m_Page;
};

struct HouseOnMap : CEventHandler {
    void handle(CRefPtr<CEvent>& event) override {
        if (auto* h = queryAs<CHousesOnMapEvent>(event.get())) shown.push_back(h->m_House.label.str());
    }
    std::vector<std::string> shown;
};

// The house pages on the real engine: a street's list holds its houses, and
// a number the street has is found and shown on the map.
TEST_F(DemoTownStores, AStreetsHouseListHoldsItsHousesAndANumberItHasIsFound) {
    ASSERT_TRUE(results.search(CString("Садовая"), 0));
    const Object_search_group* row = rowNamed("улица Садовая");
    ASSERT_NE(row, nullptr);
    const navcore::obj_id street = streetOf(*row);

    CRefPtr<CHouseListState> list(new CHouseListState(houses));
    CRefPtr<CHouseListDrawer> listDrawer(new CHouseListDrawer(houses));
    list->setDrawer(CRefPtr<CDrawer>(listDrawer.get()));
    CRefPtr<CHousesRequestEvent> request(new CHousesRequestEvent);
    request->m_Street = street;
    request->m_Text = CString("2");
    CRefPtr<CEvent> event(request.get());
    list->enter(event);
    ASSERT_GT(houses.count(), 1);
    for (int32_t i = 0; Hier_search_head* house = houses.item(i); ++i)
        EXPECT_EQ(house->label.str().rfind("2", 0), 0u) << house->label.str();

    KeyboardLayouts layouts;
    layouts.load(CString("/nonexistent-folder/default.layout"), 1);
    CHouseInputState::Sources sources;
    sources.layouts = &layouts;
    sources.houses = &houses;
    CRefPtr<CHouseInputState> input(new CHouseInputState(sources));
    CRefPtr<CHouseInputDrawer> inputDrawer(new CHouseInputDrawer);
    input->setDrawer(CRefPtr<CDrawer>(inputDrawer.get()));
    CRefPtr<CRootFrame> root(new CRootFrame(&houseClock));
    CRefPtr<OnePage> machine(new OnePage(CRefPtr<CFrameState>(input.get())));
    machine->start();
    root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
    CRefPtr<HouseOnMap> onMap(new HouseOnMap);
    const CClassInfo* classes[] = {&CHousesOnMapEvent::classInfo()};
    root->queue().installHandler(CRefPtr<CEventHandler>(onMap.get()), 1, classes);
    inputDrawer->setText(CString("24"));
    // The search is the input page's own, with the street of its entry.
    CRefPtr<CHousesListEvent> fromList(new CHousesListEvent);
    fromList->m_Parent = street;
    fromList->m_Text = CString("24");
    CRefPtr<CEvent> entering(fromList.get());
    input->enter(entering);
    input->search();
    root->queue().dispatch();
    EXPECT_EQ(onMap->shown, (std::vector<std::string>{"24"}));
    root->setFSM(CRefPtr<CFrameFSM>());
}

}  // namespace
