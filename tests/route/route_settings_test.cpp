// The stored routing choices and the strategy and option lists the route
// screens show.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "route_env_fixture.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/route/RouteSettings.h"

namespace {

using namespace zozodi;
using routetest::Named;

// Each test gets a profile stored in "settings.db" and a RouteSettingsList built over it. reopen()
// lets a test check that the rows written before it come back from storage rather than from
// memory.
class RouteSettingsTest : public routetest::RouteManagerEnvTest {
protected:
    void SetUp() override {
        RouteManagerEnvTest::SetUp();
        // There is no profile yet at this point, so reopen() skips the save and just opens the
        // store.
        reopen();
    }
    void TearDown() override {
        // The list is released before the profile it was built from, in the same order that
        // reopen() uses.
        rows.reset();
        profile.reset();
        RouteManagerEnvTest::TearDown();
    }
    // Saves and closes the profile, then opens it again with a new list.
    void reopen() {
        // A failed fatal assertion inside a helper returns only from reopen(), not from the test.
        // The old list then stays in place and the test goes on with it.
        if (profile) ASSERT_TRUE(profile->saveAll());
        rows.reset();
        profile = std::make_unique<CProfile>();
        profile->Init(CPath("settings.db"));
        rows = std::make_unique<RouteSettingsList>(*profile);
    }
    // This reads what the route manager has installed, which is separate from the stored rows. The
    // tests compare the two.
    std::string current() { return manager->get_router_props().current_strategy; }
    // at() throws std::out_of_range if the router has no option with this id, and that fails the
    // test.
    std::string optionValue(const std::string& id) { return manager->get_router_props().options.at(id).value; }

    std::unique_ptr<CProfile> profile;
    std::unique_ptr<RouteSettingsList> rows;
};

TEST_F(RouteSettingsTest, KeyValueRowsSurviveReopening) {
    EXPECT_TRUE(rows->get(CString("strategy")).empty());
    rows->set(CString("strategy"), CString("fast"));
    rows->set(CString("tolls"), CString("avoid"));
    rows->set(CString("strategy"), CString("short"));
    // Setting "strategy" twice replaces its value rather than adding a row. Three sets over two
    // keys leave a count of 2.
    EXPECT_EQ(rows->m_Count, 2);
    // Same bytes only: no prefix or case matching.
    EXPECT_TRUE(rows->get(CString("strat")).empty());
    EXPECT_TRUE(rows->get(CString("Strategy")).empty());
    // The rows now come from the saved store, and both the count and the last value for each key
    // are kept.
    reopen();
    EXPECT_EQ(rows->m_Count, 2);
    EXPECT_EQ(rows->get(CString("strategy")), CString("short"));
    EXPECT_EQ(rows->get(CString("tolls")), CString("avoid"));
}

TEST_F(RouteSettingsTest, StrategyListHoldsTitledStrategiesAndTheCurrentOne) {
    // The entries read as id, title text id and "ru" name. Only "fast" and "short" have both an id
    // and a title text id. The unnamed entry and "eco" (which has only a "ru" name) are left out.
    install({{"", "", "Короткий"}, {"fast", "T_ID_FAST", ""}, {"eco", "", "Эко"}, {"short", "T_ID_SHORT", ""}},
            "eco");
    RouteStrategyList list;
    // The stale entry shows that loadStrategies empties the list before it fills it.
    list.entries.pushBack({CString("stale"), CString("stale")});
    rows->loadStrategies(list);
    std::set<std::pair<std::string, std::string>> got;
    // The entries are compared as a set, so their order is not checked.
    for (const RouteStrategyEntry& e : list.entries) got.insert({e.titleId.str(), e.name.str()});
    EXPECT_EQ(got, (std::set<std::pair<std::string, std::string>>{{"T_ID_FAST", "fast"}, {"T_ID_SHORT", "short"}}));
    // Nothing stored: the router's own choice, and nothing is written.
    EXPECT_EQ(list.current, CString("eco"));
    EXPECT_EQ(rows->m_Count, 0);
    EXPECT_EQ(rows->strategyName(), CString("eco"));
    EXPECT_EQ(RouteSettings::getStrategyName(list), CString("eco"));
    // With two entries, index 1 is the last valid one. Index 2 (one past the end) and -1 both give
    // nullptr.
    ASSERT_NE(RouteSettings::getStrategy(list, 1), nullptr);
    EXPECT_EQ(RouteSettings::getStrategy(list, 2), nullptr);
    EXPECT_EQ(RouteSettings::getStrategy(list, -1), nullptr);

    rows->set(CString("strategy"), CString("fast"));
    // Once a row is stored, it becomes list.current on the next load instead of the router's
    // "eco".
    rows->loadStrategies(list);
    EXPECT_EQ(list.current, CString("fast"));
}

TEST_F(RouteSettingsTest, SetStrategyInstallsAndStoresOnlyKnownNames) {
    install({{"", "", ""}, {"fast", "T_ID_FAST", ""}, {"short", "T_ID_SHORT", ""}}, "short");
    RouteStrategyList list;
    rows->loadStrategies(list);
    // A name kept only in the stored settings is refused as well.
    rows->set(CString("strategy"), CString("gone"));
    // An empty name, a name known only to the stored rows and a wrong-case name are each refused
    // with 0. The router, list.current and the stored row all stay as they were.
    for (const char* refused : {"", "gone", "FAST"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(rows->setStrategy(list, CString(refused)), 0);
        EXPECT_EQ(current(), "short");
        EXPECT_EQ(list.current, CString("short"));
        EXPECT_EQ(rows->get(CString("strategy")), CString("gone"));
    }
    // A known name returns 1 and updates the router, the list and the stored row, and the row
    // survives a reopen.
    EXPECT_EQ(rows->setStrategy(list, CString("fast")), 1);
    EXPECT_EQ(current(), "fast");
    EXPECT_EQ(list.current, CString("fast"));
    EXPECT_EQ(rows->get(CString("strategy")), CString("fast"));
    reopen();
    EXPECT_EQ(rows->get(CString("strategy")), CString("fast"));
}

TEST_F(RouteSettingsTest, SetStrategyReplacesTheRoutersOptionChoices) {
    // keep false: the copy taken before wins over what was installed meanwhile.
    install({{"fast", "T", ""}}, "", {routetest::option({"tolls", "", ""}, "pay", {{"pay", "", ""}, {"avoid", "", ""}})});
    RouteStrategyList list;
    // The list was never loaded, yet "fast" is still accepted and installed.
    EXPECT_EQ(rows->setStrategy(list, CString("fast")), 1);
    EXPECT_EQ(optionValue("tolls"), "pay");
    EXPECT_EQ(current(), "fast");
}

TEST_F(RouteSettingsTest, OptionGroupsTitlesAndSelection) {
    using routetest::option;
    install({{"", "", ""}}, "",
            {option({"tolls", "", "Платные дороги"}, "pay", {{"avoid", "", "Избегать"}, {"pay", "", ""}}),
             option({"ferries", "T_ID_UNKNOWN_ANYWHERE", ""}, "use", {{"use", "T_ID_UNKNOWN_TOO", ""}}),
             option({"dirt", "", ""}, "any", {{"any", "", ""}, {"none", "", "Нет"}})});
    // "withdrawn" is not among the values of dirt.
    rows->set(CString("dirt"), CString("withdrawn"));
    RouteOptionGroups groups;
    rows->loadOptions(groups);
    // There is one group per router option. Groups are found by key below because their order is
    // not asserted.
    ASSERT_EQ(groups.size(), 3u);
    std::map<std::string, const RouteOptionGroup*> byKey;
    for (const RouteOptionGroup& g : groups) byKey[g.key.str()] = &g;
    const RouteOptionGroup& tolls = *byKey.at("tolls");
    EXPECT_EQ(tolls.title, CString("Платные дороги"));
    ASSERT_EQ(tolls.values.size(), 2u);
    EXPECT_EQ(tolls.values[0].id, CString("avoid"));
    EXPECT_EQ(tolls.values[0].title, CString("Избегать"));
    EXPECT_EQ(tolls.values[1].title, CString("pay"));  // neither id nor "ru": the id
    EXPECT_EQ(tolls.selected, 1);                        // nothing stored: the router's value
    const RouteOptionGroup& ferries = *byKey.at("ferries");
    EXPECT_TRUE(ferries.title.empty());  // a title text id no language knows
    EXPECT_TRUE(ferries.values[0].title.empty());
    EXPECT_EQ(ferries.selected, 0);
    // A stored value no longer offered selects nothing.
    EXPECT_EQ(byKey.at("dirt")->selected, -1);

    // selectedOptionTitle takes an index into groups, so the index is derived from the pointer
    // difference.
    const int dirt = int(byKey.at("dirt") - &groups[0]);
    // dirt's selection is -1, so it has no title. Group -1 and group 3 (one past the three groups)
    // give an empty string too.
    EXPECT_EQ(RouteSettings::selectedOptionTitle(groups, dirt), CString());
    EXPECT_EQ(RouteSettings::selectedOptionTitle(groups, -1), CString());
    EXPECT_EQ(RouteSettings::selectedOptionTitle(groups, 3), CString());
    const int t = int(byKey.at("tolls") - &groups[0]);
    // tolls selects value 1, whose title fell back to its id "pay".
    EXPECT_EQ(RouteSettings::selectedOptionTitle(groups, t), CString("pay"));
}

TEST_F(RouteSettingsTest, SelectOptionInstallsAndStoresAnExistingValue) {
    using routetest::option;
    install({{"", "", ""}}, "", {option({"tolls", "", ""}, "pay", {{"avoid", "", "Избегать"}, {"pay", "", ""}})});
    RouteOptionGroups groups;
    rows->loadOptions(groups);
    ASSERT_EQ(groups.size(), 1u);
    struct Refused {
        int group, value;
    } refused[] = {{0, -1}, {0, 2}, {-1, 0}, {1, 0}};
    for (const Refused& r : refused) {
        EXPECT_EQ(rows->selectOption(groups, r.group, r.value), 0) << r.group << "/" << r.value;
        EXPECT_EQ(groups[0].selected, 1);
        EXPECT_EQ(optionValue("tolls"), "pay");
        // A refused choice writes no row at all.
        EXPECT_EQ(rows->m_Count, 0);
    }
    // Value 0 ("avoid") is accepted. It moves the selection, is installed into the router and is
    // stored under the group key "tolls".
    EXPECT_EQ(rows->selectOption(groups, 0, 0), 1);
    EXPECT_EQ(groups[0].selected, 0);
    EXPECT_EQ(optionValue("tolls"), "avoid");
    EXPECT_EQ(RouteSettings::selectedOptionTitle(groups, 0), CString("Избегать"));
    reopen();
    EXPECT_EQ(rows->get(CString("tolls")), CString("avoid"));
    // Loading after the reopen takes the stored row, so the selection is 0 again.
    rows->loadOptions(groups);
    EXPECT_EQ(groups[0].selected, 0);
}

}  // namespace
