// A damaged bookmarks.db goes aside whole and the store writes what it holds
// into a new one; a file that is only locked or read-only stays where it is.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bookmark_fixture.h"
#include "support/log_capture.h"

namespace bookmarktest {
namespace {

using Names = std::vector<std::string>;

// Opening for both input and output keeps the file's length and other bytes; only the bytes at the
// offset are replaced.
void overwrite(const std::filesystem::path& file, size_t at, const std::string& bytes) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(at));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The set-aside copies are found by their name prefix, bookmarks.db_corrupt_ followed by whatever
// the store appends.
std::vector<std::filesystem::path> setAside(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("bookmarks.db_corrupt_", 0) == 0) out.push_back(entry.path());
    return out;
}

// Builds a store in the four-column layout, one row per name at lat 1 and lon 2.
void writeStore(const std::filesystem::path& file, const Names& names) {
    exec(file,
         "CREATE TABLE bmmain (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT(64) NOT NULL, lat REAL NOT NULL, lon "
         "REAL NOT NULL)");
    for (const std::string& n : names) exec(file, "INSERT INTO bmmain (name, lat, lon) VALUES ('" + n + "', 1, 2)");
}

// Another connection holding the whole file.
struct Locker {
    // BEGIN EXCLUSIVE keeps the file locked against other connections until release commits.
    explicit Locker(const std::filesystem::path& file) {
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    }
    ~Locker() { release(); }
    // release can run twice, from the test and from the destructor, because db is nulled after the
    // close.
    void release() {
        if (!db) return;
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        db = nullptr;
    }
    sqlite3* db = nullptr;
};

TEST_F(BookmarkTest, ADamagedStoreGoesAsideWholeAndTheBookmarksInMemoryReachTheNewOne) {
    struct Case {
        const char* what;
        // Damage before the store opens, or (midRun) once it holds "a", "b".
        std::function<void(const std::filesystem::path&)> damage;
        bool midRun;
        // What the list holds right after the open.
        Names atOpen;
    };
    // The mid-run case overwrites the first 100 bytes, the SQLite file header, with this filler.
    const std::string garbage(100, '\xA5');
    const Case cases[] = {
        {"corrupt at open",
         [&](const std::filesystem::path& f) {
             writeStore(f, {"x", "y"});
             overwrite(f, 100, std::string(400, '\xFF'));  // the schema page's cells
         },
         false,
         {}},
        {"corrupt mid-run", [&](const std::filesystem::path& f) { overwrite(f, 0, garbage); }, true, {"a", "b"}},
        {"a text file",
         [](const std::filesystem::path& f) {
             std::ofstream(f) << "these are my bookmarks, one a line\nhome 47.1 9.5\n";
         },
         false,
         {}},
        {"bmmain without lat",
         [](const std::filesystem::path& f) {
             // The table exists but has no lat column, so it does not fit the layout the store
             // expects.
             exec(f, "CREATE TABLE bmmain (id INTEGER PRIMARY KEY, name TEXT, lon REAL); INSERT INTO bmmain VALUES "
                     "(1, 'x', 2)");
         },
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no store file and no set-aside copy left over from the case
        // before.
        for (const auto& p : setAside(dir.path())) std::filesystem::remove(p);
        std::filesystem::remove(db());
        navtest::LogCapture log;
        CBookmarks store;
        std::string damaged;
        if (c.midRun) {
            store.open(CString("bookmarks.db"));
            store.add({1, 1}, CString("a"));
            store.add({2, 2}, CString("b"));
            c.damage(db());
            // damaged keeps the exact bytes right after the damage, to compare with the copy that
            // was set aside.
            damaged = bytes(db());
            store.rename(store.first(), CString("a2"));
            // The save finds the damage and writes everything into the new file.
            EXPECT_TRUE(store.save());
            EXPECT_EQ(names(store), (Names{"a2", "b"}));
        } else {
            c.damage(db());
            damaged = bytes(db());
            store.open(CString("bookmarks.db"));
            EXPECT_EQ(names(store), c.atOpen);
            store.add({3, 3}, CString("c"));
        }
        const auto aside = setAside(dir.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(bytes(aside[0]), damaged) << "the original bytes, never deleted";
        EXPECT_TRUE(log.contains("CBookmarks: damaged store set aside as "));
        EXPECT_TRUE(log.contains(aside[0].filename().string()));
        // fileNames reads in name order and names in list order, so equality also shows that the
        // list is in name order.
        EXPECT_EQ(fileNames(), names(store));
        // The new file has a four-column bmmain again, whatever layout the damaged one had.
        EXPECT_EQ(sql(db(), "SELECT count(*) FROM pragma_table_info('bmmain')"), (Rows{{"4"}}));
        CBookmarks reopened;
        reopened.open(CString("bookmarks.db"));
        // A fresh store reads the same list back from the new file.
        EXPECT_EQ(names(reopened), names(store));
    }
}

TEST_F(BookmarkTest, ALockedOrReadOnlyStoreIsNeverMovedAndTakesTheChangesOnceItCan) {
    struct Case {
        const char* what;
        bool locked;  // else read-only
    };
    for (const Case& c : {Case{"locked at open", true}, Case{"read-only", false}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(db());
        // x and z are in the file, so the y added later must end up between them.
        writeStore(db(), {"x", "z"});
        const std::string before = bytes(db());
        navtest::LogCapture log;
        CBookmarks store;
        std::unique_ptr<Locker> locker;
        if (c.locked) {
            locker = std::make_unique<Locker>(db());
            store.open(CString("bookmarks.db"));
            EXPECT_EQ(names(store), Names{}) << "nothing could be read";
        } else {
            // Leaving only read bits makes writes fail for a user other than root.
            std::filesystem::permissions(db(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
            store.open(CString("bookmarks.db"));
            // Permissions do not bind root: the connection is made read-only.
            if (geteuid() == 0) store.database().execute("PRAGMA query_only = 1");
            EXPECT_EQ(names(store), (Names{"x", "z"}));
        }
        // Both saves fail and the file keeps its exact bytes: a locked or read-only store is left
        // in place and retried, not set aside.
        store.add({1, 1}, CString("y"));
        EXPECT_FALSE(store.save());
        EXPECT_FALSE(store.save()) << "still not";
        EXPECT_EQ(bytes(db()), before);
        EXPECT_TRUE(setAside(dir.path()).empty());
        EXPECT_FALSE(log.contains("set aside"));

        if (locker) locker->release();
        if (!c.locked) {
            std::filesystem::permissions(db(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
            if (geteuid() == 0) store.database().execute("PRAGMA query_only = 0");
        }
        // Once the lock is gone or write access is back, the next save succeeds and brings in the
        // bookmark added meanwhile.
        EXPECT_TRUE(store.save());
        // The rows of the file and the bookmark added meanwhile, in order.
        EXPECT_EQ(names(store), (Names{"x", "y", "z"}));
        EXPECT_EQ(namesBackwards(store), (Names{"x", "y", "z"}));
        EXPECT_EQ(fileNames(), (Names{"x", "y", "z"}));
    }
}

TEST_F(BookmarkTest, AnUnusableStoreIsLoggedOnceNotAtEverySave) {
    // A folder at the store's path cannot be opened as a database file.
    std::filesystem::create_directory(db());  // a folder where the file belongs
    navtest::LogCapture log;
    CBookmarks store;
    store.open(CString("bookmarks.db"));
    store.add({0, 0}, CString("a"));
    EXPECT_FALSE(store.save());
    EXPECT_FALSE(store.save());
    int unusable = 0;
    // Counts the log lines that carry the unusable message; two failed saves must produce only
    // one.
    for (const std::string& line : log.lines()) unusable += line.find("cannot be used (") != std::string::npos;
    EXPECT_EQ(unusable, 1);
    // The bookmark stays in memory and the folder is left where it was.
    EXPECT_EQ(names(store), (Names{"a"}));
    EXPECT_TRUE(std::filesystem::is_directory(db()));
}

}  // namespace
}  // namespace bookmarktest
