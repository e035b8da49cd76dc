// The one-time import of the old "waypoints.wpa": what lands in "bmmain",
// what is skipped, where the old file goes, and that a failure leaves both
// files as they were.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bookmark_fixture.h"
#include "support/fifo.h"
#include "support/log_capture.h"
#include "zozodi/bookmarks/BookmarkImport.h"

namespace bookmarktest {
namespace {

using Names = std::vector<std::string>;

// One old bookmark; every value an SQL literal.
struct OldRow {
    // Each default is the SQL literal of one field of `full` below, in the same order, so
    // `OldRow{}` imports as exactly that row.
    std::string name = "'Home'", lat = "47.14", lon = "9.52", type = "'wp:home'", description = "'d'",
                address = "'a'", phone = "'p'", playSound = "1", soundFile = "'s.wav'", favorite = "1";
};

// Which table holds which column: the previous version's files were not all
// alike, and the import names no table for a column.
enum class Split { positionsWithPoi, positionsWithStrings };

// Builds one SQL script that creates the two old tables and fills them. Each bookmark is split
// into a row of POI_LIST_TBL and a row of POI_LIST_STRINGS_TBL, joined only by rowid = POI_ID.
// `leaveOut` drops one column from both the table and the inserts. For example, the second row
// gets rowid 20 in POI_LIST_TBL and POI_ID 20 in POI_LIST_STRINGS_TBL.
std::string wpaScript(Split split, const std::vector<OldRow>& rows, const std::string& leaveOut = "") {
    // column name -> (table, value of a row)
    struct Column {
        const char* name;
        bool inPoi;
        // Pointer to member: `r.*c.value` below picks this column's literal out of any row.
        std::string OldRow::*value;
    };
    // With `a`, Latitude, Longitude and PlaySound go with POI_LIST_TBL and Phone and SoundFileName
    // with the strings table; without it they swap. Type and Favorite stay in POI_LIST_TBL and
    // Name, Description and Address in the strings table in both layouts.
    const bool a = split == Split::positionsWithPoi;
    const Column columns[] = {
        {"Name", false, &OldRow::name},          {"Latitude", a, &OldRow::lat},
        {"Longitude", a, &OldRow::lon},          {"Type", true, &OldRow::type},
        {"Description", false, &OldRow::description}, {"Address", false, &OldRow::address},
        {"Phone", !a, &OldRow::phone},           {"PlaySound", a, &OldRow::playSound},
        {"SoundFileName", !a, &OldRow::soundFile}, {"Favorite", true, &OldRow::favorite},
    };
    // Each table starts with one fixed column, so every later append can begin with ", " and the
    // lists stay valid whichever columns land where.
    std::string poi = "CREATE TABLE POI_LIST_TBL (Dummy INTEGER", strings = "CREATE TABLE POI_LIST_STRINGS_TBL (POI_ID INTEGER";
    for (const Column& c : columns) {
        // A `const char*` compared with a `std::string` compares text; with the default empty
        // `leaveOut` no column is dropped.
        if (c.name == leaveOut) continue;
        (c.inPoi ? poi : strings) += std::string(", ") + c.name;
    }
    std::string script = poi + ");" + strings + ");";
    int id = 0;
    for (const OldRow& r : rows) {
        ++id;
        // Rowids are set to 10, 20, 30, … rather than left to SQLite, so the import must match by
        // POI_ID and not by position; the strings row on the next line carries the same number.
        std::string poiCols = "rowid, Dummy", poiVals = std::to_string(id * 10) + ", 0";
        std::string strCols = "POI_ID", strVals = std::to_string(id * 10);
        for (const Column& c : columns) {
            if (c.name == leaveOut) continue;
            (c.inPoi ? poiCols : strCols) += std::string(", ") + c.name;
            (c.inPoi ? poiVals : strVals) += ", " + r.*c.value;
        }
        script += "INSERT INTO POI_LIST_TBL (" + poiCols + ") VALUES (" + poiVals + ");";
        script += "INSERT INTO POI_LIST_STRINGS_TBL (" + strCols + ") VALUES (" + strVals + ");";
    }
    // A string row without its place is no bookmark.
    script += "INSERT INTO POI_LIST_STRINGS_TBL (POI_ID) VALUES (999);";
    return script;
}

// Columns in the order of OldRow and `full`; ORDER BY id gives insertion order, which the expected
// Rows rely on.
const char* const kImported =
    "SELECT name, lat, lon, type, desc, address, phone, play_sound, sound_filename, favorite FROM bmmain ORDER BY id";

class ImportTest : public BookmarkTest {
protected:
    // Both paths sit in the fixture's directory; the import is expected to move the old file into
    // the "backup" subfolder.
    std::filesystem::path wpa() const { return dir.path() / "waypoints.wpa"; }
    std::filesystem::path backup() const { return dir.path() / "backup" / "waypoints.wpa"; }
};

TEST_F(ImportTest, OldFilesOfEveryKindImportOnceOrLeaveBothFilesAsTheyWere) {
    // `OldRow{}` as it should read back from bmmain, with the quotes gone and the numbers as text.
    const std::vector<std::string> full = {"Home", "47.14", "9.52", "wp:home", "d", "a", "p", "1", "s.wav", "1"};
    OldRow work;
    work.name = "'Work'";
    work.lat = "47.2";
    work.lon = "9.6";
    // With a NULL Type the import is expected to write "wp:default" (see `workRow`).
    work.type = "NULL";
    work.favorite = "0";
    const std::vector<std::string> workRow = {"Work", "47.2", "9.6", "wp:default", "d", "a", "p", "1", "s.wav", "0"};
    // `noName` and `noLat` are expected to be skipped, and so is `textLat`, whose latitude is
    // text. The orphan strings row 999 that every script holds is not counted as skipped: the good
    // cases log 0.
    OldRow noName, noLat, textLat;
    noName.name = "NULL";
    noLat.lat = "NULL";
    textLat.lat = "'north'";

    struct Case {
        const char* what;
        // Writes the old file (and a store, when the case has one).
        std::function<void(const std::filesystem::path& wpa, const std::filesystem::path& db)> make;
        // The return value expected from ImportBookmarkWF3; it also picks which group of checks
        // runs after the call.
        bool result;
        Rows rows;         // bmmain afterwards, with a successful import
        int skipped;       // -1: no import line
        const char* log;   // a line the log must hold
    };
    const Case cases[] = {
        {"good rows, positions with the POI table",
         [&](auto w, auto) { exec(w, wpaScript(Split::positionsWithPoi, {OldRow{}, work})); }, true,
         {full, workRow}, 0, "2 bookmarks imported, 0 rows skipped"},
        {"good rows, positions with the strings",
         [&](auto w, auto) { exec(w, wpaScript(Split::positionsWithStrings, {OldRow{}, work})); }, true,
         {full, workRow}, 0, "2 bookmarks imported, 0 rows skipped"},
        {"zero rows", [&](auto w, auto) { exec(w, wpaScript(Split::positionsWithPoi, {})); }, true, {}, 0,
         "0 bookmarks imported, 0 rows skipped"},
        {"NULL Type", [&](auto w, auto) { exec(w, wpaScript(Split::positionsWithPoi, {work})); }, true, {workRow}, 0,
         "1 bookmarks imported"},
        {"NULL Name", [&](auto w, auto) { exec(w, wpaScript(Split::positionsWithPoi, {noName, OldRow{}})); }, true,
         {full}, 1, "1 bookmarks imported, 1 rows skipped"},
        {"NULL Latitude",
         [&](auto w, auto) { exec(w, wpaScript(Split::positionsWithStrings, {OldRow{}, noLat, textLat})); }, true,
         {full}, 2, "1 bookmarks imported, 2 rows skipped"},
        {"a missing column",
         [&](auto w, auto) { exec(w, wpaScript(Split::positionsWithPoi, {OldRow{}}, "Favorite")); }, false, {}, -1,
         "ImportBookmarkWF3() fails: no such column: Favorite"},
        {"not a database", [](auto w, auto) { std::ofstream(w) << "Home;47.14;9.52\n"; }, false, {}, -1,
         "ImportBookmarkWF3() fails: file is not a database"},
        {"empty", [](auto w, auto) { std::ofstream{w}; }, false, {}, -1,
         "ImportBookmarkWF3() fails: no such table"},
        {"a destination holding bookmarks",
         [&](auto w, auto d) {
             exec(w, wpaScript(Split::positionsWithPoi, {OldRow{}}));
             // The store already holds a four-column bmmain. The expected rows show the import
             // keeps "Mine" first, fills the added columns with type "wp:default", play_sound and
             // favorite 0 and the rest NULL, and appends Home after it.
             exec(d,
                  "CREATE TABLE bmmain (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT(64) NOT NULL, lat REAL NOT "
                  "NULL, lon REAL NOT NULL); INSERT INTO bmmain (name, lat, lon) VALUES ('Mine', 1, 2)");
         },
         true, {{"Mine", "1.0", "2.0", "wp:default", "NULL", "NULL", "NULL", "0", "NULL", "0"}, full}, 0,
         "1 bookmarks imported"},
        {"a store that is no database",
         [&](auto w, auto d) {
             exec(w, wpaScript(Split::positionsWithPoi, {OldRow{}}));
             // 5000 bytes of 'x' carry no SQLite header, so opening the store fails and both files
             // must stay as they were.
             std::ofstream(d) << std::string(5000, 'x');
         },
         false, {}, -1, "ImportBookmarkWF3() fails: file is not a database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no old file, no store and no backup folder, so nothing carries
        // over from the case before.
        std::filesystem::remove_all(dir.path() / "backup");
        std::filesystem::remove(wpa());
        std::filesystem::remove(db());
        c.make(wpa(), db());
        // Snapshots taken before the call; the failure branch compares against them, including
        // whether a store existed at all.
        const std::string oldBytes = bytes(wpa());
        const bool dbBefore = std::filesystem::exists(db());
        const std::string dbBytes = bytes(db());

        navtest::LogCapture log;
        // Bare file names; the quoted-folder test below shows that they resolve against the
        // directory an AppDirectoryGuard sets.
        EXPECT_EQ(ImportBookmarkWF3(CString("waypoints.wpa"), CString("bookmarks.db")), c.result);
        // Logged for every case, whether the import succeeds or fails.
        EXPECT_TRUE(log.contains("ImportBookmarkWF3(): waypoints.wpa - bookmarks.db"));
        EXPECT_TRUE(log.contains(c.log)) << c.log;
        if (c.result) {
            EXPECT_EQ(sql(db(), kImported), c.rows);
            EXPECT_FALSE(std::filesystem::exists(wpa()));
            // The backup must hold the old file byte for byte, not a rewritten copy.
            EXPECT_EQ(bytes(backup()), oldBytes) << "the original bytes, never written to";
            EXPECT_EQ(sql(db(), "SELECT group_concat(name, ',') FROM pragma_table_info('bmmain')"),
                      (Rows{{"id,name,lat,lon,type,desc,address,phone,play_sound,sound_filename,favorite"}}));
            // The store reads it.
            CBookmarks store;
            // Opening through CBookmarks checks that the store accepts what the import wrote; with
            // zero rows the count is 0.
            store.open(CString("bookmarks.db"));
            EXPECT_EQ(store.count(), c.rows.size());
        } else {
            // On failure nothing may change: the old file keeps its bytes, a store neither appears
            // nor changes, and no backup is made.
            EXPECT_EQ(bytes(wpa()), oldBytes);
            EXPECT_EQ(std::filesystem::exists(db()), dbBefore);
            EXPECT_EQ(bytes(db()), dbBytes);
            EXPECT_FALSE(std::filesystem::exists(backup()));
        }
    }
}

TEST_F(ImportTest, WithoutAnOldFileNothingIsTouched) {
    navtest::LogCapture log;
    // With no old file the import returns true, although it logs a "fails" line, and it creates no
    // store.
    EXPECT_TRUE(ImportBookmarkWF3(CString("waypoints.wpa"), CString("bookmarks.db")));
    EXPECT_TRUE(log.contains("ImportBookmarkWF3() fails: "));
    EXPECT_TRUE(log.contains("waypoints.wpa doesn''t excist"));
    EXPECT_FALSE(std::filesystem::exists(db()));
}

TEST_F(ImportTest, APathWithAQuoteAndASpaceIsBoundNotPasted) {
    // The folder name holds quotes, a semicolon and spaces, so SQL that carried the path inside a
    // quoted literal would not parse; one Home row and the backup show that the path reached the
    // import intact.
    const std::filesystem::path folder = dir.path() / "it's my 'folder'; DROP TABLE x";
    std::filesystem::create_directories(folder);
    // For this scope the bare names in the calls below resolve inside `folder`.
    navtest::AppDirectoryGuard here(folder.string());
    exec(folder / "waypoints.wpa", wpaScript(Split::positionsWithPoi, {OldRow{}}));
    const std::string oldBytes = bytes(folder / "waypoints.wpa");
    EXPECT_TRUE(ImportBookmarkWF3(CString("waypoints.wpa"), CString("bookmarks.db")));
    EXPECT_EQ(sql(folder / "bookmarks.db", "SELECT name FROM bmmain"), (Rows{{"Home"}}));
    EXPECT_EQ(bytes(folder / "backup" / "waypoints.wpa"), oldBytes);
}

TEST_F(ImportTest, AFileImportedBeforeIsNeverImportedTwice) {
    exec(wpa(), wpaScript(Split::positionsWithPoi, {OldRow{}}));
    // The old file's times before the first import, so that the copy restored below can be given
    // them.
    struct stat before {};
    ASSERT_EQ(::stat(wpa().c_str(), &before), 0);
    ASSERT_TRUE(ImportBookmarkWF3(CString("waypoints.wpa"), CString("bookmarks.db")));
    // The old file comes back as it was (as after a copy into "backup" that
    // failed and left it in place).
    std::filesystem::copy_file(backup(), wpa());
    // With flags 0 the link is followed and atime and mtime are set to the recorded values, so the
    // restored file matches the imported one in its times as well as its bytes.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, wpa().c_str(), times, 0), 0);
    navtest::LogCapture log;
    EXPECT_TRUE(ImportBookmarkWF3(CString("waypoints.wpa"), CString("bookmarks.db")));
    EXPECT_TRUE(log.contains("was imported before"));
    // Still one row: the second call only moves the file to backup.
    EXPECT_EQ(sql(db(), "SELECT count(*) FROM bmmain"), (Rows{{"1"}}));
    EXPECT_FALSE(std::filesystem::exists(wpa())) << "moved to backup this time";
    EXPECT_TRUE(std::filesystem::exists(backup()));

    // A different file of the same name is a new import.
    exec(wpa(), wpaScript(Split::positionsWithPoi, {OldRow{}, OldRow{}}));
    // New bytes under the old name: the two rows are added to the first one, 1 + 2 = 3.
    EXPECT_TRUE(ImportBookmarkWF3(CString("waypoints.wpa"), CString("bookmarks.db")));
    EXPECT_EQ(sql(db(), "SELECT count(*) FROM bmmain"), (Rows{{"3"}}));
}

TEST_F(ImportTest, AFailedCopyIntoBackupLeavesTheOldFileAndTheNextStartImportsNothingAgain) {
    exec(wpa(), wpaScript(Split::positionsWithPoi, {OldRow{}}));
    // A file stands where the folder "backup" belongs.
    std::ofstream(dir.path() / "backup") << "x";
    navtest::LogCapture log;
    EXPECT_TRUE(ImportBookmarkWF3(CString("waypoints.wpa"), CString("bookmarks.db")));
    EXPECT_TRUE(log.contains("could not be copied"));
    EXPECT_TRUE(std::filesystem::exists(wpa()));
    // Two starts in a row: each open sees the single Home, so the file left in place is not
    // imported again.
    for (int start = 0; start < 2; ++start) {
        CBookmarks store;
        store.open(CString("bookmarks.db"));
        EXPECT_EQ(names(store), (Names{"Home"}));
    }
    // Once the folder can be made, the file moves.
    std::filesystem::remove(dir.path() / "backup");
    CBookmarks store;
    store.open(CString("bookmarks.db"));
    EXPECT_EQ(names(store), (Names{"Home"}));
    EXPECT_FALSE(std::filesystem::exists(wpa()));
    EXPECT_TRUE(std::filesystem::exists(backup()));
}

TEST_F(ImportTest, TheStoreImportsWhenItOpensAndASecondStartImportsNothing) {
    // No import call here: opening the store runs it.
    exec(wpa(), wpaScript(Split::positionsWithStrings, {OldRow{}}));
    {
        CBookmarks store;
        store.open(CString("bookmarks.db"));
        EXPECT_EQ(names(store), (Names{"Home"}));
        store.add({1, 2}, CString("Added"));
    }
    CBookmarks store;
    store.open(CString("bookmarks.db"));
    EXPECT_EQ(names(store), (Names{"Added", "Home"}));
    // The imported row keeps its type and favorite, while the added one gets "wp:default" and 0.
    // Only two rows mean the second open did not import again.
    EXPECT_EQ(sql(db(), "SELECT name, type, favorite FROM bmmain ORDER BY id"),
              (Rows{{"Home", "wp:home", "1"}, {"Added", "wp:default", "0"}}));
}

// Old files the import cannot use, and bookmark databases it cannot write
// into: each is refused at once (a FIFO never makes it wait, its tables
// never run for ever) with its reason, and every file stays as it was for
// another try.
TEST_F(ImportTest, FilesThatAreNoFilesOrNeverEndAreRefusedAtOnceAndKept) {
    using namespace std::chrono_literals;
    const std::filesystem::path fifo = dir.path() / "fifo";
    // The old table of places as a view that counts for ever.
    const std::string endless =
        "CREATE TABLE POI_LIST_STRINGS_TBL (POI_ID INTEGER, Name, Description, Address, Phone, SoundFileName);"
        "INSERT INTO POI_LIST_STRINGS_TBL VALUES (1, 'Home', 'd', 'a', 'p', 's');"
        "CREATE VIEW POI_LIST_TBL AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
        "SELECT n AS rowid, 47.1 AS Latitude, 9.5 AS Longitude, 'wp' AS Type, 0 AS PlaySound, 0 AS Favorite FROM r";
    struct Case {
        const char* what;
        std::function<void()> make;  // makes the old file and the store
        BookmarkImportLimits limits;
        const char* log;
    };
    // Default limits. `quick` keeps their row limit but allows 300 ms, and `fewRows` keeps their
    // time but allows 2 rows, so three rows are refused as "more than 2 rows".
    const BookmarkImportLimits usual;
    const BookmarkImportLimits quick{usual.rows, 300ms};
    const BookmarkImportLimits fewRows{2, usual.time};
    // A valid old file, so the store cases fail only because of the store.
    const auto good = [&] { exec(wpa(), wpaScript(Split::positionsWithPoi, {OldRow{}})); };
    const Case cases[] = {
        {"an old FIFO", [&] { ASSERT_TRUE(navtest::make_fifo(wpa())); }, usual, "is left where it is: not a regular file"},
        {"an old folder", [&] { std::filesystem::create_directory(wpa()); }, usual, "is left where it is: Is a directory"},
        {"an old link to itself", [&] { std::filesystem::create_symlink("waypoints.wpa", wpa()); }, usual,
         "is left where it is: Too many levels of symbolic links"},
        {"an old link to a device", [&] { std::filesystem::create_symlink("/dev/zero", wpa()); }, usual,
         "is left where it is: not a regular file"},
        {"old tables that never end", [&] { exec(wpa(), endless); }, quick, "reading it took longer than 300 ms"},
        {"more rows than any real file", [&] { exec(wpa(), wpaScript(Split::positionsWithPoi, {OldRow{}, OldRow{}, OldRow{}})); },
         fewRows, "it holds more than 2 rows"},
        {"a store that is a FIFO", [&] { good(); ASSERT_TRUE(navtest::make_fifo(db())); }, usual,
         "the bookmarks cannot go into"},
        {"a store that is a link to itself", [&] { good(); std::filesystem::create_symlink("bookmarks.db", db()); }, usual,
         "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // symlink_status does not follow links, so a link looping to itself or pointing at
        // /dev/zero is reported as a symlink, without error and without opening the target.
        const auto kind = [](const std::filesystem::path& p) { return std::filesystem::symlink_status(p).type(); };
        // Links to nowhere and loops are looked at, never through.
        const auto isFile = [&](const std::filesystem::path& p) { return kind(p) == std::filesystem::file_type::regular; };
        // remove_all also removes folders, FIFOs and the links themselves, so each case starts
        // with neither path present.
        for (const std::filesystem::path& p : {wpa(), db()}) std::filesystem::remove_all(p);
        c.make();
        const auto oldKind = kind(wpa()), storeKind = kind(db());
        // Bytes are read only from regular files, since opening a FIFO for reading would block
        // until a writer appears.
        const std::string oldBytes = isFile(wpa()) ? bytes(wpa()) : "";
        navtest::LogCapture log;
        // Starts true, so if the call never runs inside the helper, the EXPECT_FALSE below fails.
        bool result = true;
        EXPECT_TRUE(navtest::returns_without_waiting_on(wpa(), [&] {
            result = ImportBookmarkWF3(CString("waypoints.wpa"), CString("bookmarks.db"), c.limits);
        }));
        EXPECT_FALSE(result);
        EXPECT_TRUE(log.contains(c.log)) << c.log;
        // Each path must keep its kind: no FIFO, folder or link is replaced by a file, and a
        // regular old file keeps its bytes.
        EXPECT_EQ(kind(wpa()), oldKind);
        if (isFile(wpa())) {
            EXPECT_EQ(bytes(wpa()), oldBytes);
        }
        EXPECT_EQ(kind(db()), storeKind) << "no store made, none replaced";
        EXPECT_FALSE(isFile(backup()));
    }
}

// The bookmarks are the user's own: a store the import makes is readable
// by its owner only, as one the store makes.
TEST_F(ImportTest, AStoreMadeByTheImportIsPrivate) {
    // A zero umask lets the 0600 mode come only from the import itself; the old mask is put back
    // right after the call.
    const mode_t umaskBefore = ::umask(0);
    exec(wpa(), wpaScript(Split::positionsWithPoi, {OldRow{}}));
    EXPECT_TRUE(ImportBookmarkWF3(CString("waypoints.wpa"), CString("bookmarks.db")));
    ::umask(umaskBefore);
    struct stat st {};
    ASSERT_EQ(::stat(db().c_str(), &st), 0);
    // `& 0777` keeps only the permission bits; 0600 means read and write for the owner and nothing
    // for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace bookmarktest
