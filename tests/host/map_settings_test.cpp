#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/host_fixture.h"
#include "zozodi/base/CSQLiteRecordset.h"

namespace hosttest {
namespace {

TEST_F(HostTest, PerMapSettingsFollowTheActiveMap) {
    MapSettingsList list(*profile);
    list.load();

    // First start: one active record without a path or position.
    MapSettings* first = MapSettings::getActive(list);
    EXPECT_EQ(list.m_Count, 1);
    EXPECT_EQ(first->m_Active.get(), 1);
    EXPECT_TRUE(first->m_Path.get().empty());
    EXPECT_EQ(first->m_MapX.get(), MapSettings::kNoPosition);
    EXPECT_EQ(first->m_Rotation.get(), 1);
    EXPECT_EQ(MapSettings::getActive(list), first);

    // The first map takes it over.
    MapSettings* a = MapSettings::setActive(list, CString("maps/a.ndb"));
    EXPECT_EQ(a, first);
    EXPECT_EQ(list.m_Count, 1);
    a->m_MapX.set(100);
    a->m_MapY.set(200);

    struct Step {
        const char* path;
        int count;          // records afterwards
        bool isA;           // the active record is A's
    };
    const Step steps[] = {
        {"maps/b.ndb", 2, false},
        {"maps/a.ndb", 2, true},   // found again, with its position
        {"maps/a.ndb", 2, true},   // already active
        {"maps/A.ndb", 3, false},  // another letter case is another map
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.path);
        MapSettings* active = MapSettings::setActive(list, CString(s.path));
        EXPECT_EQ(list.m_Count, s.count);
        EXPECT_EQ(active, MapSettings::getActive(list));
        EXPECT_EQ(active->m_Path.get().str(), s.path);
        EXPECT_EQ(active == a, s.isA);
        int activeCount = 0;
        for (int i = 0; i < list.m_Count; ++i) activeCount += list.at(i)->m_Active.get();
        EXPECT_EQ(activeCount, 1);
        EXPECT_EQ(a->m_MapX.get(), 100);
        EXPECT_EQ(a->m_MapY.get(), 200);
    }
}

}  // namespace
}  // namespace hosttest

namespace hosttest {
namespace {

// The record's table in settings.db as SQL reads it back: eight columns in
// the record's order, one row per map with its defaults.
TEST_F(HostTest, PerMapSettingsTableHoldsEightColumnsInOrder) {
    profile->Init(CPath("settings.db"));
    {
        MapSettingsList list(*profile);
        list.load();
        MapSettings::setActive(list, CString("maps/a.ndb"));
        MapSettings::setActive(list, CString("maps/b.ndb"));
        ASSERT_TRUE(profile->saveAll());
    }
    CSQLiteDB db;
    db.open(CString("settings.db"));
    auto query = [&](const std::string& sql) {
        std::vector<std::vector<std::string>> rows;
        CSQLiteRecordset rs(sql.c_str(), &db);
        for (; !rs.eof(); rs.next()) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_data_count(rs.handle()); ++i)
                row.push_back(rs.columnType(i) == SQLITE_NULL ? "NULL" : rs.columnText(i).str());
            rows.push_back(row);
        }
        return rows;
    };
    auto columns = query("PRAGMA table_info(MapSettings)");
    ASSERT_GE(columns.size(), 8u);
    // The framework names a record's columns after its fields, in order;
    // bookkeeping columns come after them.
    std::vector<std::string> names;
    for (size_t i = 0; i < columns.size(); ++i) names.push_back(columns[i][1]);
    ptrdiff_t previous = -1;
    for (int i = 0; i < 8; ++i) {
        auto it = std::find(names.begin(), names.end(), "Field" + std::to_string(i));
        ASSERT_NE(it, names.end()) << i;
        EXPECT_GT(it - names.begin(), previous) << "in the record's order";
        previous = it - names.begin();
    }
    auto rows = query("SELECT Field0, Field1, Field2, Field3, Field4, Field5, Field6, Field7 FROM MapSettings "
                      "ORDER BY Field0");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "maps/a.ndb");
    EXPECT_EQ(rows[0][1], "0");
    EXPECT_EQ(std::stod(rows[0][2]), 0.0);
    EXPECT_EQ((std::vector<std::string>(rows[0].begin() + 3, rows[0].end())),
              (std::vector<std::string>{"1", "1", "0", "0", "1"}));
    EXPECT_EQ(rows[1][0], "maps/b.ndb");
    EXPECT_EQ(rows[1][1], "1");
}

}  // namespace
}  // namespace hosttest
