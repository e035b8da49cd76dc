// The keyboard's layouts as the user orders and chooses them, stored in
// settings.db: the defaults, the order of the stored rows, the removal of
// rows whose layout is gone, the choice of the layout in use; and the
// address lists' sort-mode switch.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "framework/settings_fixture.h"
#include "zozodi/search/KeyboardLayouts.h"
#include "zozodi/search/KeyboardSettings.h"

namespace {

using namespace zozodi;

class KeyboardSettingsTest : public settingstest::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        ASSERT_TRUE(layouts.load(CString("default.layout"), 1));
    }
    // The list's entries as "order name active".
    static std::vector<std::string> entries(KeyboardSettingsList& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.m_Count; ++i) {
            KeyboardSettings* e = list.at(i);
            out.push_back(std::to_string(e->m_Order.get()) + " " + e->m_Name.get().str() + " " +
                          std::to_string(e->m_Active.get()));
        }
        return out;
    }
    // Stored rows of the table as "profile order name active".
    std::vector<std::string> stored() {
        std::vector<std::string> out;
        for (const auto& row : query("SELECT profileID, Field0, Field1, Field2 FROM KeyboardSettings ORDER BY id"))
            out.push_back(row[0] + " " + row[1] + " " + row[2] + " " + row[3]);
        return out;
    }
    // Rows of the given profiles, written as an older program would have.
    void storeRows(const std::vector<std::string>& values) {
        for (const std::string& v : values)
            exec("INSERT INTO KeyboardSettings (profileID, Field0, Field1, Field2) VALUES (" + v + ")");
    }

    KeyboardLayouts layouts;
};

TEST_F(KeyboardSettingsTest, AFreshDatabaseGetsTheDefaultsWithRuInUse) {
    {
        CProfile profile;
        profile.Init("settings.db");
        KeyboardSettingsList list(profile, layouts);
        EXPECT_EQ(entries(list), (std::vector<std::string>{"0 123 0", "1 Ru 1", "2 En 0"}));
        ASSERT_TRUE(profile.saveAll());
    }
    EXPECT_EQ(stored(), (std::vector<std::string>{"1 0 123 0", "1 1 Ru 1", "1 2 En 0"}));
    // The next start reads them back and adds nothing.
    CProfile profile;
    profile.Init("settings.db");
    KeyboardSettingsList list(profile, layouts);
    EXPECT_EQ(entries(list), (std::vector<std::string>{"0 123 0", "1 Ru 1", "2 En 0"}));
    EXPECT_EQ(list.activeName(), "Ru");
    EXPECT_EQ(list.activeIndex(), 1);
}

TEST_F(KeyboardSettingsTest, StoredRowsLoadInTheirOrderAndStaleOnesGoInEveryProfile) {
    {
        CProfile profile;
        profile.Init("settings.db");
        KeyboardSettingsList list(profile, layouts);
        ASSERT_TRUE(profile.saveAll());
    }
    exec("DELETE FROM KeyboardSettings");
    // Profile 1 (the active one) in the order 2, 0, 1 with a layout that is
    // gone; another profile with a layout that is gone too, and a name
    // with a quote that matches none.
    storeRows({"1, 2, 'En', 0", "1, 0, '123', 0", "1, 1, 'Ru', 1", "1, 3, 'Gone', 0", "2, 0, 'Gone', 1",
               "2, 1, 'En', 0", "2, 2, 'It''s', 0"});
    CProfile profile;
    profile.Init("settings.db");
    KeyboardSettingsList list(profile, layouts);
    EXPECT_EQ(entries(list), (std::vector<std::string>{"0 123 0", "1 Ru 1", "2 En 0"}));
    EXPECT_EQ(stored(), (std::vector<std::string>{"1 2 En 0", "1 0 123 0", "1 1 Ru 1", "2 1 En 0"}));
}

TEST_F(KeyboardSettingsTest, ANameWithAQuoteRemovesExactlyItsRow) {
    // A shipped layout file may name a layout with a quote: it is a value,
    // never part of the statement.
    KeyboardLayouts quoted;
    {
        sqlite3* db = nullptr;
        sqlite3_open((tmp.path() / "quoted.layout").c_str(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE Layouts (code NUMERIC NOT NULL, name TEXT(32) UNIQUE NOT NULL, alphabet TEXT(64) "
                     "NOT NULL, icon_id NUMERIC NOT NULL, full_name TEXT(64) NOT NULL);"
                     "INSERT INTO Layouts VALUES(2, 'En', 'AB', 1, 'English');"
                     "INSERT INTO Layouts VALUES(2, 'x'') OR (''1''=''1', 'AB', 1, 'Quote');",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ASSERT_TRUE(quoted.load(CString("quoted.layout"), 0));
        ASSERT_EQ(quoted.count(), 2);
    }
    {
        CProfile profile;
        profile.Init("settings.db");
        KeyboardSettingsList list(profile, layouts);
        ASSERT_TRUE(profile.saveAll());
    }
    exec("DELETE FROM KeyboardSettings");
    storeRows({"1, 0, 'En', 1", "1, 1, 'x'') OR (''1''=''1', 0", "1, 2, 'Ru', 0", "3, 0, 'It''s', 0"});
    CProfile profile;
    profile.Init("settings.db");
    KeyboardSettingsList list(profile, quoted);
    EXPECT_EQ(entries(list), (std::vector<std::string>{"0 En 1", "1 x') OR ('1'='1 0"}));
    EXPECT_EQ(stored().size(), 2u);
}

TEST_F(KeyboardSettingsTest, ChoosingAndPromotingLayouts) {
    CProfile profile;
    profile.Init("settings.db");
    KeyboardSettingsList list(profile, layouts);
    // The chosen layout goes second, in use; the first keeps its place.
    list.promoteLayout(CString("En"));
    EXPECT_EQ(entries(list), (std::vector<std::string>{"0 123 0", "2 En 1", "1 Ru 0"}));
    EXPECT_EQ(list.activeName(), "En");
    EXPECT_EQ(list.activeIndex(), 1);
    list.renumber();
    EXPECT_EQ(entries(list), (std::vector<std::string>{"0 123 0", "1 En 1", "2 Ru 0"}));
    // A layout without an entry is inserted second.
    list.promoteLayout(CString("De"));
    EXPECT_EQ(entries(list), (std::vector<std::string>{"0 123 0", "0 De 1", "1 En 0", "2 Ru 0"}));
    // The first stays first.
    list.promoteLayout(CString("123"));
    EXPECT_EQ(entries(list)[0], "0 123 1");

    // An unknown name changes nothing, unless kept as the current entry.
    const std::vector<std::string> before = entries(list);
    list.setActiveByName(CString("Xx"), false);
    EXPECT_EQ(entries(list), before);
    EXPECT_EQ(list.activeName(), "123");
    list.setActiveByIndex(2);
    EXPECT_EQ(list.activeIndex(), 2);
    EXPECT_EQ(list.activeName(), "En");
    EXPECT_EQ(entries(list), (std::vector<std::string>{"0 123 0", "0 De 0", "1 En 1", "2 Ru 0"}));
    list.setActiveByName(CString("Yy"), true);
    EXPECT_EQ(list.activeName(), "Yy");
    EXPECT_EQ(list.activeIndex(), 4);
    EXPECT_EQ(entries(list), (std::vector<std::string>{"0 123 0", "0 De 0", "1 En 1", "2 Ru 0"}));
}

TEST_F(KeyboardSettingsTest, WithNoLayoutInUseRuIsChosen) {
    CProfile profile;
    profile.Init("settings.db");
    KeyboardSettingsList list(profile, layouts);
    list.at(1)->m_Active.set(0);
    layouts.select(2);
    EXPECT_EQ(list.activeIndex(), -1);
    EXPECT_EQ(list.activeName(), "Ru");
    EXPECT_EQ(layouts.current()->name, "Ru");
    EXPECT_EQ(list.at(1)->m_Active.get(), 1);
}

TEST(SortModeSwitch, OffersTheOtherOrderAfterEachPress) {
    CSortModeSwitch byName(CSortModeSwitch::byName);
    EXPECT_EQ(byName.caption(), "T_ID_SORT_ALPHABET");
    EXPECT_EQ(byName.press(), CSortModeSwitch::byName);
    EXPECT_EQ(byName.caption(), "T_ID_SORT_DISTANCE");
    EXPECT_EQ(byName.press(), CSortModeSwitch::byDistance);
    EXPECT_EQ(byName.mode(), CSortModeSwitch::byName);
    CSortModeSwitch none(CSortModeSwitch::none);
    EXPECT_TRUE(none.caption().empty());
    EXPECT_EQ(none.press(), CSortModeSwitch::none);
    EXPECT_EQ(none.mode(), CSortModeSwitch::none);
}

}  // namespace
