#pragma once
// A temporary program folder for the bookmark store's tests, and a
// connection of the test's own to look into the files (plain SQLite, so
// that looking never mends or moves anything).
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/bookmarks/CBookmarks.h"

namespace bookmarktest {

using namespace zozodi;
using Rows = std::vector<std::vector<std::string>>;

// Every row of one statement, each value as text ("NULL" for null); a
// failing statement gives one row {"error", message}.
inline Rows sql(const std::filesystem::path& file, const std::string& statement) {
    Rows rows;
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        rows.push_back({"error", db ? sqlite3_errmsg(db) : "open"});
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, statement.c_str(), -1, &st, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        if ((rc = sqlite3_step(st)) != SQLITE_ROW) break;
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const unsigned char* t = sqlite3_column_text(st, i);
            row.push_back(sqlite3_column_type(st, i) == SQLITE_NULL ? "NULL" : reinterpret_cast<const char*>(t));
        }
        rows.push_back(row);
    }
    if (rc != SQLITE_DONE) rows.push_back({"error", sqlite3_errmsg(db)});
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Runs statements (several allowed) and fails the test when one fails.
inline void exec(const std::filesystem::path& file, const std::string& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message);
    const std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << statements << ": " << text;
}

// The names in list order.
inline std::vector<std::string> names(const CBookmarks& store) {
    std::vector<std::string> out;
    for (CRefPtr<CBookmark> b = store.first(); b; b = ref_list_next(b)) out.push_back(b->name().str());
    return out;
}

// The names walked from the tail back to the head, reversed again: the
// prev links must give the same list.
inline std::vector<std::string> namesBackwards(const CBookmarks& store) {
    CRefPtr<CBookmark> last = store.first();
    while (last && ref_list_next(last)) last = ref_list_next(last);
    std::vector<std::string> out;
    for (CRefPtr<CBookmark> b = last; b; b = ref_list_prev(b)) out.insert(out.begin(), b->name().str());
    return out;
}

inline CRefPtr<CBookmark> find(const CBookmarks& store, const std::string& name) {
    for (CRefPtr<CBookmark> b = store.first(); b; b = ref_list_next(b))
        if (b->name().str() == name) return b;
    return nullptr;
}

class BookmarkTest : public testing::Test {
protected:
    std::filesystem::path db() const { return dir.path() / "bookmarks.db"; }
    // The names in the file, in the table's own order.
    std::vector<std::string> fileNames() const {
        std::vector<std::string> out;
        for (const auto& row : sql(db(), "SELECT name FROM bmmain ORDER BY name")) out.push_back(row.back());
        return out;
    }
    static std::string bytes(const std::filesystem::path& file) { return navtest::read_text(file); }

    navtest::TempDir dir;
    navtest::AppDirectoryGuard appDir{dir.str()};
};

}  // namespace bookmarktest
