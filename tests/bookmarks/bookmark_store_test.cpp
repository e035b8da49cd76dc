// The bookmark store: its table, its list order, and what reaches the file
// when.
#include <cstdio>
#include <string>
#include <vector>

#include "bookmark_fixture.h"
#include "support/log_capture.h"

namespace bookmarktest {
namespace {

using Names = std::vector<std::string>;

// Opening a store on a missing file creates the table and leaves the list empty; saving with
// nothing to write still succeeds.
TEST_F(BookmarkTest, AnEmptyFolderGetsTheFourColumnTableAndAnEmptyList) {
    CBookmarks store;
    store.open(CString("bookmarks.db"));
    EXPECT_FALSE(store.first());
    // The table's SQL exactly as SQLite stored it when the store created it.
    EXPECT_EQ(sql(db(), "SELECT sql FROM sqlite_master WHERE name = 'bmmain'"),
              (Rows{{"CREATE TABLE bmmain (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT(64) NOT NULL, lat REAL "
                     "NOT NULL, lon REAL NOT NULL)"}}));
    EXPECT_EQ(sql(db(), "SELECT count(*) FROM bmmain"), (Rows{{"0"}}));
    EXPECT_TRUE(store.save());
}

TEST_F(BookmarkTest, TheListIsInByteOrderOfTheNamesInMemoryAndAfterAReopen) {
    struct Case {
        const char* what;
        Names added;
        Names expected;
    };
    // A prefix sorts before its extensions, upper case sorts before lower case, and a name
    // starting with byte 0xC3 sorts after every ASCII name.
    const Case cases[] = {
        {"a prefix first", {"b", "a", "ab"}, {"a", "ab", "b"}},
        {"bytes, not letters", {"b", "B", "a", "\xC3\xA9", "Z"}, {"B", "Z", "a", "b", "\xC3\xA9"}},
        {"one", {"x"}, {"x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a missing file.
        std::filesystem::remove(db());
        {
            CBookmarks store;
            store.open(CString("bookmarks.db"));
            for (const std::string& name : c.added) ASSERT_TRUE(store.add({47.1f, 9.5f}, CString(name.c_str())));
            EXPECT_EQ(names(store), c.expected);
            // Walking back from the tail gives the same order, so both directions of links are
            // kept.
            EXPECT_EQ(namesBackwards(store), c.expected);
            EXPECT_EQ(store.count(), c.expected.size());
        }
        CBookmarks reopened;
        reopened.open(CString("bookmarks.db"));
        EXPECT_EQ(names(reopened), c.expected);
        EXPECT_EQ(namesBackwards(reopened), c.expected);
        EXPECT_EQ(fileNames(), c.expected);
    }
}

// Names that compare equal stay in the order they were added. Here m1, m2 and m3 lie between a and
// z.
TEST_F(BookmarkTest, AnEqualNameGoesBehindItsEqualsAndEqualsNeverSwap) {
    CBookmarks store;
    store.open(CString("bookmarks.db"));
    CRefPtr<CBookmark> first = store.add({1, 1}, CString("m"));
    store.add({0, 0}, CString("a"));
    CRefPtr<CBookmark> second = store.add({2, 2}, CString("m"));
    store.add({0, 0}, CString("z"));
    CRefPtr<CBookmark> third = store.add({3, 3}, CString("m"));
    EXPECT_EQ(names(store), (Names{"a", "m", "m", "m", "z"}));
    CRefPtr<CBookmark> m = ref_list_next(store.first());
    EXPECT_EQ(m, first);
    EXPECT_EQ(ref_list_next(m), second);
    EXPECT_EQ(ref_list_next(ref_list_next(m)), third);

    // Renamed to its own name: it stays where it is.
    store.rename(second, CString("m"));
    EXPECT_EQ(ref_list_next(m), second);
    // From the tail end towards the head, a bookmark stops behind its equals;
    // from the head end towards the tail, in front of them.
    CRefPtr<CBookmark> z = find(store, "z");
    store.rename(z, CString("m"));
    EXPECT_EQ(ref_list_next(third), z);
    CRefPtr<CBookmark> a = store.first();
    store.rename(a, CString("m"));
    EXPECT_EQ(store.first(), a);
    EXPECT_EQ(ref_list_next(a), first);
}

TEST_F(BookmarkTest, ARenameMovesAtOnceAndReachesTheFileOnlyAtTheNextSave) {
    CBookmarks store;
    store.open(CString("bookmarks.db"));
    store.add({0, 0}, CString("a"));
    store.add({0, 0}, CString("m"));
    CRefPtr<CBookmark> z = store.add({0, 0}, CString("z"));
    // The id is read after add, which has already stored the row.
    const int64_t id = z->id();
    ASSERT_NE(id, 0);

    store.rename(z, CString("a"));
    EXPECT_EQ(names(store), (Names{"a", "a", "m"}));
    EXPECT_EQ(ref_list_next(store.first()), z) << "behind the bookmark already named a";
    EXPECT_TRUE(z->modified());
    // The list order changes at once, while the file still holds the old name.
    EXPECT_EQ(fileNames(), (Names{"a", "m", "z"}));

    ASSERT_TRUE(store.save());
    EXPECT_FALSE(z->modified());
    // Saving updates the row in place: the id stays the same and no new row is added.
    EXPECT_EQ(z->id(), id);
    EXPECT_EQ(fileNames(), (Names{"a", "a", "m"}));
    EXPECT_EQ(sql(db(), "SELECT name FROM bmmain WHERE id = " + std::to_string(id)), (Rows{{"a"}}));
}

TEST_F(BookmarkTest, RemovingTakesTheBookmarkOutAtOnceAndItsRowWithTheSave) {
    CBookmarks store;
    store.open(CString("bookmarks.db"));
    CRefPtr<CBookmark> a = store.add({0, 0}, CString("a"));
    CRefPtr<CBookmark> b = store.add({0, 0}, CString("b"));
    CRefPtr<CBookmark> c = store.add({0, 0}, CString("c"));

    // Renamed and removed before a save: the new name is never written.
    store.rename(b, CString("bb"));
    // A remove takes the row out of the file at once, so the rename made before it is never saved.
    store.remove(b);
    EXPECT_EQ(names(store), (Names{"a", "c"}));
    // A removed bookmark loses both its links.
    EXPECT_FALSE(ref_list_next(b));
    EXPECT_FALSE(ref_list_prev(b));
    EXPECT_EQ(fileNames(), (Names{"a", "c"}));

    // The head and the tail.
    store.remove(a);
    store.remove(c);
    EXPECT_FALSE(store.first());
    EXPECT_EQ(store.count(), 0u);
    EXPECT_EQ(fileNames(), Names{});
    // The same object only: removing it again, or a stranger, changes nothing.
    store.remove(a);
    CRefPtr<CBookmark> stranger(new CBookmark());
    store.remove(stranger);
    EXPECT_TRUE(store.save());
}

TEST_F(BookmarkTest, RemovingABookmarkNeverStoredRunsNoDelete) {
    CBookmarks store;
    store.open(CString("bookmarks.db"));
    store.add({0, 0}, CString("kept"));
    // Every DELETE on the table fails from here on.
    ASSERT_EQ(store.database().execute(
                  "CREATE TEMP TRIGGER no_delete BEFORE DELETE ON main.bmmain BEGIN SELECT RAISE(ABORT, 'no delete'); "
                  "END"),
              SQLITE_OK);
    // The add's own save fails on purpose: a fault in the insert keeps it new.
    ASSERT_EQ(store.database().execute(
                  "CREATE TEMP TRIGGER no_insert BEFORE INSERT ON main.bmmain BEGIN SELECT RAISE(ABORT, 'no insert'); "
                  "END"),
              SQLITE_OK);
    CRefPtr<CBookmark> fresh = store.add({0, 0}, CString("fresh"));
    // An id of 0 marks a bookmark whose insert failed.
    EXPECT_EQ(fresh->id(), 0);
    ASSERT_EQ(store.database().execute("DROP TRIGGER temp.no_insert"), SQLITE_OK);
    navtest::LogCapture log;
    // With inserts allowed again, the remove's save succeeds and logs no failure, and only "kept"
    // stays in the file.
    store.remove(fresh);
    EXPECT_TRUE(log.contains("CBookmarks::save(): ok"));
    EXPECT_FALSE(log.contains("failed"));
    EXPECT_EQ(fileNames(), (Names{"kept"}));
}

TEST_F(BookmarkTest, NamesAndPositionsRoundTripAsTheyAre) {
    std::string long200;
    while (long200.size() < 200) long200 += "\xE2\x82\xAC";  // the euro sign, three bytes
    long200 += "xx";
    const Names added = {"O'Brien's \"pub\"", long200, "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
                         "; DROP TABLE bmmain; --", ""};
    // Each place pairs with the name at the same index.
    const RoutePoint places[] = {{55.7558f, 37.6173f}, {-33.8688f, 151.2093f}, {47.14f, 9.52f}, {0, 0}, {-90, -180}};
    {
        CBookmarks store;
        store.open(CString("bookmarks.db"));
        for (size_t i = 0; i < added.size(); ++i) store.add(places[i], CString(added[i].c_str()));
    }
    CBookmarks reopened;
    reopened.open(CString("bookmarks.db"));
    ASSERT_EQ(reopened.count(), added.size());
    for (size_t i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(i);
        CRefPtr<CBookmark> b = find(reopened, added[i]);
        ASSERT_TRUE(b);
        // Floats as they went in: the file holds them widened to double.
        EXPECT_EQ(b->lat(), places[i].lat);
        EXPECT_EQ(b->lon(), places[i].lon);
        // byteSize counts one byte more than the name's characters, hence the minus one.
        EXPECT_EQ(b->name().byteSize() - 1, added[i].size());
    }
    // The stored value is the float widened to double, so it differs from the decimal 55.7558 yet
    // lies within 1e-5 of it.
    EXPECT_EQ(sql(db(), "SELECT lat = CAST(55.7558 AS REAL), abs(lat - 55.7558) < 1e-5 FROM bmmain WHERE name LIKE "
                        "'O''Brien%'"),
              (Rows{{"0", "1"}}))
        << "the float's own value, not the decimal typed";
}

// A table with extra columns: the store keeps the old row's extra values through a rename, and a
// new row takes the column defaults. AUTOINCREMENT gives the new row id 8, one after the 7 already
// there.
TEST_F(BookmarkTest, ATableWithMoreColumnsKeepsTheirValuesAndNewRowsTakeTheDefaults) {
    exec(db(),
         "CREATE TABLE bmmain (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT(64) NOT NULL, lat REAL NOT NULL, lon "
         "REAL NOT NULL, type TEXT NOT NULL DEFAULT 'wp:default', desc TEXT, address TEXT, phone TEXT, play_sound "
         "INTEGER DEFAULT 0, sound_filename TEXT, favorite INTEGER DEFAULT 0);"
         "INSERT INTO bmmain VALUES (7, 'old', 55.7558, 37.6173, 'wp:home', 'd', 'a', 'p', 1, 's.wav', 1);");
    {
        CBookmarks store;
        store.open(CString("bookmarks.db"));
        EXPECT_EQ(names(store), (Names{"old"}));
        CRefPtr<CBookmark> old = store.first();
        EXPECT_EQ(old->id(), 7);
        EXPECT_EQ(old->lat(), 55.7558f);
        store.rename(old, CString("renamed"));
        store.add({1, 2}, CString("new"));
        ASSERT_TRUE(store.save());
    }
    EXPECT_EQ(sql(db(), "SELECT id, name, type, desc, address, phone, play_sound, sound_filename, favorite FROM bmmain "
                        "ORDER BY id"),
              (Rows{{"7", "renamed", "wp:home", "d", "a", "p", "1", "s.wav", "1"},
                    {"8", "new", "wp:default", "NULL", "NULL", "NULL", "0", "NULL", "0"}}));
    // Whole numbers read back from a REAL column print as "1.0" and "2.0".
    EXPECT_EQ(sql(db(), "SELECT lat, lon FROM bmmain WHERE id = 8"), (Rows{{"1.0", "2.0"}}));
    // The float written back is the one read.
    char exact[64];
    // Seventeen significant digits print the widened float exactly, so the equality in SQL can
    // only hold if that very value was written back.
    std::snprintf(exact, sizeof exact, "%.17g", double(55.7558f));
    EXPECT_EQ(sql(db(), std::string("SELECT lat = ") + exact + " FROM bmmain WHERE id = 7"), (Rows{{"1"}}));
}

TEST_F(BookmarkTest, TheHeadHasNoPredecessorAndTheTailNoSuccessor) {
    CBookmarks store;
    // Null references have neither neighbour, even before the store is opened.
    EXPECT_FALSE(ref_list_next(CRefPtr<CBookmark>()));
    EXPECT_FALSE(ref_list_prev(CRefPtr<CBookmark>()));
    store.open(CString("bookmarks.db"));
    store.add({0, 0}, CString("b"));
    store.add({0, 0}, CString("a"));
    CRefPtr<CBookmark> head = store.first();
    EXPECT_FALSE(ref_list_prev(head));
    CRefPtr<CBookmark> tail = ref_list_next(head);
    EXPECT_EQ(ref_list_prev(tail), head);
    EXPECT_FALSE(ref_list_next(tail));
}

TEST_F(BookmarkTest, BookmarksHeldBeyondTheStoreStayWholeAndGoWithTheirLastReference) {
    CRefPtr<CBookmark> held;
    {
        CBookmarks store;
        store.open(CString("bookmarks.db"));
        store.add({0, 0}, CString("a"));
        held = store.add({0, 0}, CString("b"));
        store.add({0, 0}, CString("c"));
    }
    // The store's links are cut: the bookmark is alone and still readable.
    EXPECT_EQ(held->name().str(), "b");
    EXPECT_FALSE(ref_list_next(held));
    EXPECT_FALSE(ref_list_prev(held));
    // The store has let go of its reference and its links, so the test's pointer is the only one
    // left.
    EXPECT_EQ(held->refCount(), 1);
}

TEST_F(BookmarkTest, ASaveBeforeTheStoreIsOpenedWritesNothing) {
    CBookmarks store;
    // With nothing pending, saving succeeds even though the store was never opened.
    EXPECT_TRUE(store.save()) << "nothing pending";
    navtest::LogCapture log;
    store.add({0, 0}, CString("in memory"));
    // Once something is pending, saving fails, logs the failure and creates no file.
    EXPECT_FALSE(store.save());
    EXPECT_TRUE(log.contains("CBookmarks::save(): failed"));
    EXPECT_FALSE(std::filesystem::exists(db()));
}

}  // namespace
}  // namespace bookmarktest
