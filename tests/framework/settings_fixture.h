/*
 * Gives each settings test a temporary program folder, so a settings.db opened by name lands
 * there, plus record types to store in it. Sample and Other are single records whose fields,
 * declared with this and a default, become the Field0, Field1 and later columns in declaration
 * order; Entry is the item type of EntryList, whose order column comes from its constructor.
 * query, exec and tableSql open their own connection to the file on each call, separate from the
 * one a CProfile holds.
 */
#pragma once
// A settings.db of its own in a temporary program folder, and small records
// for the store's tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/base/CSQLiteRecordset.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/CSettingsField.h"
#include "zozodi/framework/CSettingsStruct.h"
#include "zozodi/framework/CStructList.h"

namespace settingstest {

using namespace zozodi;

struct Sample : CSettingsStruct {
    explicit Sample(CProfile& p) : CSettingsStruct(p) {}
    const char* getName() const override { return "SampleSettings"; }
    CIntField number{this, 7};
    CStringField text{this, CString("abc")};
};

struct Other : CSettingsStruct {
    explicit Other(CProfile& p) : CSettingsStruct(p) {}
    const char* getName() const override { return "OtherSettings"; }
    CDoubleField ratio{this, 0.25};
};

// Items keep their position in their first field.
struct Entry : CSettingsStruct {
    explicit Entry(CProfile& p) : CSettingsStruct(p) {}
    const char* getName() const override { return "EntrySettings"; }
    CIntField position{this, -1};
    CStringField label{this, CString()};
};

struct EntryList : CStructList {
    explicit EntryList(CProfile& p, int order = -1) : CStructList(p), order(order) {}
    int orderColumn() const override { return order; }
    CSettingsStruct* createItem() override { return new Entry(profile()); }
    // The cast relies on items coming from createItem, which makes Entry objects.
    Entry* entry(int i) { return static_cast<Entry*>(getAt(i)); }
    int order;
};

class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        platform::set_app_directory(tmp.str());
    }

    // One statement on the file through a connection of the test's own.
    std::vector<std::vector<std::string>> query(const std::string& sql) {
        CSQLiteDB db;
        db.open(CString("settings.db"));
        std::vector<std::vector<std::string>> rows;
        CSQLiteRecordset rs(sql.c_str(), &db);
        for (; !rs.eof(); rs.next()) {
            std::vector<std::string> row;
            // Column count of the current row; NULL values become the text NULL, and an empty
            // result gives no rows.
            for (int i = 0; i < sqlite3_data_count(rs.handle()); ++i)
                row.push_back(rs.columnType(i) == SQLITE_NULL ? "NULL" : rs.columnText(i).str());
            rows.push_back(row);
        }
        return rows;
    }
    void exec(const std::string& sql) {
        CSQLiteDB db;
        db.open(CString("settings.db"));
        ASSERT_TRUE(CSQLiteDB::ok(db.execute(sql.c_str()))) << sql;
    }
    std::string tableSql(const std::string& table) {
        auto rows = query("SELECT sql FROM sqlite_master WHERE type='table' AND name='" + table + "'");
        // Empty string when no such table exists, which the tests use to detect a dropped or
        // never-made table.
        return rows.empty() ? std::string() : rows[0][0];
    }

    navtest::TempDir tmp;
    // Built after tmp and destroyed before it, so the program folder is restored while the
    // temporary folder still exists.
    navtest::AppDirectoryGuard appDir;  // restores the program folder
};

}  // namespace settingstest
