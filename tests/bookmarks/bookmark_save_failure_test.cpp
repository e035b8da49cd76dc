// A save that fails in any of its steps changes nothing: not the file, not
// the flags and ids in memory; the next save that can write writes every
// change still pending.
#include <functional>
#include <string>
#include <vector>

#include "bookmark_fixture.h"
#include "support/log_capture.h"

namespace bookmarktest {
namespace {

using Names = std::vector<std::string>;

// Another connection in a read transaction: a commit cannot take the file.
class Reader {
public:
    explicit Reader(const std::filesystem::path& file) {
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "BEGIN; SELECT count(*) FROM bmmain;", nullptr, nullptr, nullptr);
    }
    ~Reader() {
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    sqlite3* db = nullptr;
};

TEST_F(BookmarkTest, AFailedSaveKeepsTheFileFlagsAndIdsAndTheNextGoodSaveWritesEverything) {
    struct Case {
        const char* step;
        // Saves that fail: 1 for a passing fault, more for one that lasts.
        int failingSaves;
        // What SQLite answers, in the log.
        const char* message;
    };
    const Case cases[] = {
        {"update", 1, "update refused"},  {"update", 3, "update refused"},
        {"insert", 1, "insert refused"},  {"insert", 3, "insert refused"},
        {"delete", 1, "delete refused"},  {"delete", 3, "delete refused"},
        {"full disk", 1, "full"},         {"full disk", 3, "full"},
        {"COMMIT", 1, "locked"},          {"COMMIT", 3, "locked"},
    };
    // Long enough to need pages of its own.
    const std::string longName(6000, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + " failing " + std::to_string(c.failingSaves) + " saves");
        std::filesystem::remove(db());
        CBookmarks store;
        store.open(CString("bookmarks.db"));
        store.add({1, 1}, CString("keep"));
        CRefPtr<CBookmark> upd = store.add({2, 2}, CString("upd"));
        CRefPtr<CBookmark> del = store.add({3, 3}, CString("del"));
        const int64_t updId = upd->id();
        const Rows committed = sql(db(), "SELECT id, name, lat, lon FROM bmmain ORDER BY id");
        ASSERT_EQ(committed.size(), 3u);

        std::unique_ptr<Reader> reader;
        CSQLiteDB& conn = store.database();
        const std::string step = c.step;
        if (step == "update" || step == "insert" || step == "delete") {
            const std::string upper = step == "update" ? "UPDATE" : step == "insert" ? "INSERT" : "DELETE";
            ASSERT_TRUE(CSQLiteDB::ok(conn.execute(("CREATE TEMP TRIGGER fault BEFORE " + upper +
                                                    " ON main.bmmain BEGIN SELECT RAISE(ABORT, '" + step +
                                                    " refused'); END")
                                                       .c_str())));
        } else if (step == "full disk") {
            CSQLiteRecordset pages("PRAGMA page_count", &conn);
            const std::string limit = "PRAGMA max_page_count = " + std::to_string(pages.columnInt(0));
            pages.close();
            conn.execute(limit.c_str());
        } else {
            reader = std::make_unique<Reader>(db());
        }

        navtest::LogCapture log;
        // A rename, an insert (the add saves) and a delete (the remove
        // saves); the step that fails comes with the first save, so that
        // every change is still pending when the saves end.
        if (step == "delete") store.remove(del);
        store.rename(upd, CString("upd2"));
        CRefPtr<CBookmark> fresh = store.add({4, 4}, CString(longName.c_str()));
        if (step != "delete") store.remove(del);
        for (int i = 0; i < c.failingSaves; ++i) EXPECT_FALSE(store.save());

        EXPECT_EQ(sql(db(), "SELECT id, name, lat, lon FROM bmmain ORDER BY id"), committed);
        EXPECT_TRUE(upd->modified());
        EXPECT_EQ(upd->id(), updId);
        EXPECT_TRUE(fresh->modified());
        EXPECT_EQ(fresh->id(), 0);
        EXPECT_EQ(names(store), (Names{"keep", longName, "upd2"}));
        EXPECT_FALSE(log.contains("CBookmarks::save(): ok"));
        EXPECT_TRUE(log.contains("CBookmarks::save(): failed")) << "with SQLite's message";
        EXPECT_TRUE(log.contains(c.message));

        // The fault goes.
        if (step == "update" || step == "insert" || step == "delete")
            ASSERT_TRUE(CSQLiteDB::ok(conn.execute("DROP TRIGGER temp.fault")));
        else if (step == "full disk")
            conn.execute("PRAGMA max_page_count = 1000000");
        reader.reset();

        EXPECT_TRUE(store.save());
        EXPECT_TRUE(log.contains("CBookmarks::save(): ok"));
        EXPECT_FALSE(upd->modified());
        EXPECT_FALSE(fresh->modified());
        EXPECT_NE(fresh->id(), 0);
        EXPECT_EQ(sql(db(), "SELECT id, name FROM bmmain ORDER BY name"),
                  (Rows{{committed[0][0], "keep"}, {std::to_string(fresh->id()), longName}, {std::to_string(updId), "upd2"}}));
        CBookmarks reopened;
        reopened.open(CString("bookmarks.db"));
        EXPECT_EQ(names(reopened), (Names{"keep", longName, "upd2"}));
    }
}

// The wrapper finalizes a statement whose step failed: it is prepared again
// at its next use, so one failure does not stop every later save.
TEST_F(BookmarkTest, AStatementFinalizedByAFailureServesAgainAtTheNextSave) {
    CBookmarks store;
    store.open(CString("bookmarks.db"));
    CRefPtr<CBookmark> a = store.add({0, 0}, CString("a"));
    CSQLiteDB& conn = store.database();
    ASSERT_TRUE(CSQLiteDB::ok(
        conn.execute("CREATE TEMP TRIGGER fault BEFORE UPDATE ON main.bmmain BEGIN SELECT RAISE(ABORT, 'x'); END")));
    store.rename(a, CString("b"));
    EXPECT_FALSE(store.save());
    ASSERT_TRUE(CSQLiteDB::ok(conn.execute("DROP TRIGGER temp.fault")));
    for (const char* name : {"c", "d", "e"}) {
        store.rename(a, CString(name));
        EXPECT_TRUE(store.save());
        EXPECT_EQ(fileNames(), (Names{name}));
    }
}

}  // namespace
}  // namespace bookmarktest
