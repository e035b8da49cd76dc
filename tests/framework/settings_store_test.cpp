/*
 * Exercises CProfile and its records against a real settings.db in the fixture's temporary folder:
 * tables are created only when a record is first written, stored rows reload on first read, and
 * each save writes only dirty records. Tests then change the file behind the profile, through the
 * fixture's own connection or raw bytes, to see how mismatched tables, failed writes, damage and
 * inactive profiles are handled. The file ends with list ordering, the autosave thread, concurrent
 * saving and reset. Most scenarios open a profile in an inner scope and reopen the file
 * afterwards, so what is checked is what reached the disk.
 */
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "settings_fixture.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/framework/CAutosaveSettingsProc.h"
#include "support/slowness.h"

namespace settingstest {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST_F(SettingsTest, FreshDatabaseHoldsOnlyProfilesAndRecordsReadDefaults) {
    CProfile profile;
    profile.Init("settings.db");
    Sample sample(profile);
    EXPECT_EQ(sample.number.get(), 7);
    EXPECT_EQ(sample.text.get(), "abc");
    EXPECT_FALSE(sample.existsInProfile());
    // Init writes no profile row; the id stays 0 until a save inserts one, which the next test
    // sees as 1.
    EXPECT_EQ(profile.profileId(), 0);

    // sqlite_sequence is left out because the AUTOINCREMENT key of Profiles makes SQLite create
    // it.
    EXPECT_EQ(query("SELECT name FROM sqlite_master WHERE type='table' AND name <> 'sqlite_sequence'"),
              (Rows{{"Profiles"}}));
    EXPECT_EQ(tableSql("Profiles"),
              "CREATE TABLE Profiles (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT(64) UNIQUE NOT NULL , "
              "active INTEGER(1) NOT NULL DEFAULT 0)");
}

TEST_F(SettingsTest, FirstSaveStoresProfileAndWrittenRecordsAndTheyLoadAgain) {
    {
        CProfile profile;
        profile.Init("settings.db");
        Sample sample(profile);
        // Constructed but never set, so the save leaves it out entirely.
        Other untouched(profile);
        sample.number.set(9);
        EXPECT_TRUE(sample.m_bDirty);
        ASSERT_TRUE(profile.saveAll());

        // The single default profile: empty name, marked active.
        EXPECT_EQ(query("SELECT id, name, active FROM Profiles"), (Rows{{"1", "", "1"}}));
        EXPECT_EQ(tableSql("SampleSettings"),
                  "CREATE TABLE SampleSettings (id INTEGER PRIMARY KEY AUTOINCREMENT, profileID INTEGER NOT NULL "
                  "REFERENCES Profiles (id) , Field0 INTEGER(8), Field1 TEXT)");
        // Field1 holds the untouched default: a written record stores all its fields, not only the
        // one that was set.
        EXPECT_EQ(query("SELECT id, profileID, Field0, Field1 FROM SampleSettings"), (Rows{{"1", "1", "9", "abc"}}));
        EXPECT_EQ(tableSql("OtherSettings"), "") << "a record never written gets no table";
        // The inserted row is what memory holds: no reload on the next read.
        EXPECT_FALSE(sample.m_bDirty);
        EXPECT_TRUE(sample.m_bLoaded);
        EXPECT_EQ(sample.m_RowId, 1);
        EXPECT_TRUE(sample.existsInProfile());

        // A second save updates only what changed, in the same row.
        sample.text.set("xyz");
        ASSERT_TRUE(profile.saveAll());
        EXPECT_EQ(query("SELECT id, Field0, Field1 FROM SampleSettings"), (Rows{{"1", "9", "xyz"}}));
    }
    // The first profile is gone with its scope, so these values come from the file.
    CProfile reopened;
    reopened.Init("settings.db");
    EXPECT_EQ(reopened.profileId(), 1);
    Sample sample(reopened);
    EXPECT_TRUE(sample.existsInProfile());
    EXPECT_EQ(sample.number.get(), 9);
    EXPECT_EQ(sample.text.get(), "xyz");
}

TEST_F(SettingsTest, SetterBeforeFirstReadIsNotReplacedByTheLoad) {
    {
        CProfile profile;
        profile.Init("settings.db");
        Sample sample(profile);
        sample.number.set(9);
        sample.text.set("stored");
        ASSERT_TRUE(profile.saveAll());
    }
    {
        CProfile profile;
        profile.Init("settings.db");
        Sample sample(profile);
        // The later load fills only what was not set, so 5 survives and text comes from the row.
        sample.number.set(5);  // no read before
        EXPECT_EQ(sample.number.get(), 5);
        EXPECT_EQ(sample.text.get(), "stored");
        ASSERT_TRUE(profile.saveAll());
    }
    // Still one row with id 1: the second session updated it rather than inserting another.
    EXPECT_EQ(query("SELECT id, Field0, Field1 FROM SampleSettings"), (Rows{{"1", "5", "stored"}}));
}

TEST_F(SettingsTest, StoredTableThatNoLongerFitsIsDroppedAndRecreated) {
    struct Case {
        const char* name;
        const char* table;
        const char* row;
    };
    const Case cases[] = {
        {"one column more", "(id INTEGER PRIMARY KEY, profileID INTEGER, Field0 INTEGER, Field1 TEXT, Field2 REAL)",
         "(1, 1, 3, 'x', 1.5)"},
        {"one column less", "(id INTEGER PRIMARY KEY, profileID INTEGER, Field0 INTEGER)", "(1, 1, 3)"},
        {"NULL text", "(id INTEGER PRIMARY KEY, profileID INTEGER, Field0 INTEGER, Field1 TEXT)", "(1, 1, 3, NULL)"},
        {"text where a number belongs", "(id INTEGER PRIMARY KEY, profileID INTEGER, Field0, Field1 TEXT)",
         "(1, 1, 'three', 'x')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a file built by hand, with Profiles in the form CProfile itself
        // creates.
        delete_file(CString("settings.db"));
        exec("CREATE TABLE Profiles (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT(64) UNIQUE NOT NULL , "
             "active INTEGER(1) NOT NULL DEFAULT 0)");
        exec("INSERT INTO Profiles (name, active) VALUES ('', 1)");
        exec(std::string("CREATE TABLE SampleSettings ") + c.table);
        // In the last case Field0 has no declared type, so 'three' is kept as text instead of
        // being converted.
        exec(std::string("INSERT INTO SampleSettings VALUES ") + c.row);

        CProfile profile;
        profile.Init("settings.db");
        Sample sample(profile);
        // The stored 3 is discarded and the default read instead, since the row cannot be used.
        EXPECT_EQ(sample.number.get(), 7);
        // The table is dropped already on that read, before any save.
        EXPECT_EQ(tableSql("SampleSettings"), "");
        sample.text.set("new");
        ASSERT_TRUE(profile.saveAll());
        // The save creates a fitting table anew, holding the default number and the new text.
        EXPECT_EQ(query("SELECT Field0, Field1 FROM SampleSettings"), (Rows{{"7", "new"}}));
    }
}

TEST_F(SettingsTest, FailedSaveKeepsEveryChangeUntilTheDatabaseTakesIt) {
    struct Case {
        const char* name;
        bool savedBefore;  // profile row and SampleSettings exist when the fault starts
        const char* fault;
        const char* mend;
        const char* reason;  // what the failed save says, as SQLite put it
    };
    const Case cases[] = {
        {"read-only", true, "PRAGMA query_only = 1", "PRAGMA query_only = 0", "attempt to write a readonly database"},
        {"read-only before the profile exists", false, "PRAGMA query_only = 1", "PRAGMA query_only = 0",
         "attempt to write a readonly database"},
        {"full", true, "PRAGMA max_page_count = 1", "PRAGMA max_page_count = 1000000", "database or disk is full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete_file(CString("settings.db"));
        {
            CProfile profile;
            profile.Init("settings.db");
            Sample sample(profile);
            Other other(profile);
            if (c.savedBefore) {
                sample.number.set(1);
                ASSERT_TRUE(profile.saveAll());
                // The file is at least as big as max_page_count allows.
                profile.db().execute("PRAGMA max_page_count = 1");
                profile.db().execute("PRAGMA max_page_count = 1000000");
            }
            int64_t rowId = sample.m_RowId;
            // Each fault is set through the profile's own connection, the one saveAll writes with.
            ASSERT_TRUE(CSQLiteDB::ok(profile.db().execute(c.fault)));
            if (std::string(c.name) == "full") {
                CSQLiteRecordset pages("PRAGMA page_count", &profile.db());
                // max_page_count cannot go below the file's current size, so the cap is set to
                // exactly the pages it has: any write that needs a new page then fails.
                profile.db().execute(("PRAGMA max_page_count = " + std::to_string(pages.columnInt(0))).c_str());
            }
            sample.number.set(2);  // an update of an existing row ...
            other.ratio.set(0.5);  // ... and a table that needs creating
            EXPECT_FALSE(profile.saveAll());
            // lastSaveError carries SQLite's own message for the failure.
            EXPECT_EQ(profile.lastSaveError(), c.reason);
            EXPECT_TRUE(sample.m_bDirty);
            EXPECT_TRUE(other.m_bDirty);
            EXPECT_TRUE(profile.recordsChanged());
            // A failed update must not lose the row the record is bound to.
            EXPECT_EQ(sample.m_RowId, rowId);

            ASSERT_TRUE(CSQLiteDB::ok(profile.db().execute(c.mend)));
            // The retry after mending needs no new set calls: the dirty flags kept above are what
            // get saved.
            EXPECT_TRUE(profile.saveAll());
            EXPECT_EQ(profile.lastSaveError(), "");
            EXPECT_FALSE(sample.m_bDirty);
            EXPECT_FALSE(other.m_bDirty);
        }
        // One profile row even where the failed save was the one to insert it.
        EXPECT_EQ(query("SELECT count(*) FROM Profiles"), (Rows{{"1"}}));
        // Field1 is the default, stored along with the changed number.
        EXPECT_EQ(query("SELECT Field0, Field1 FROM SampleSettings"), (Rows{{"2", "abc"}}));
        EXPECT_EQ(query("SELECT Field0 FROM OtherSettings"), (Rows{{"0.5"}}));
    }
}

// Each kind of damage to settings.db, found at start or in the middle of a
// session: the file is moved aside, the profile goes on with a new one, and
// what the session set survives a restart.
TEST_F(SettingsTest, DamagedDatabaseIsReplacedAndTheSessionsSettingsSurviveARestart) {
    // Raw file bytes, read and written past SQLite, to damage the file in place.
    auto bytes = [this] { return navtest::read_text(tmp.path() / "settings.db"); };
    auto write = [this](const std::string& data) { tmp.write("settings.db", data); };
    // Overwrites the first page of the table's data (its root page).
    auto damageTable = [this, bytes, write](const char* table) {
        Rows root = query(std::string("SELECT rootpage FROM sqlite_master WHERE name='") + table + "'");
        ASSERT_EQ(root.size(), 1u);
        std::string data = bytes();
        // Root page numbers count from 1 and pages are taken as 4096 bytes: root page 3 starts at
        // byte 8192.
        const size_t at = (std::stoul(root[0][0]) - 1) * 4096;
        // The page must reach past the 64 bytes about to be overwritten.
        ASSERT_GT(data.size(), at + 64);
        data.replace(at, 64, std::string(64, '\xFF'));
        // A new file change counter, as any other writer leaves: an open
        // connection then drops the pages it holds and reads the damage.
        data[27] = static_cast<char>(data[27] + 1);
        write(data);
    };
    struct Case {
        const char* name;
        bool duringSession;  // damaged after the profile was read, before the save
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"truncated", false, [&] { write(bytes().substr(0, 1500)); }},
        {"header overwritten", false, [&] { write(std::string(100, 'x') + bytes().substr(100)); }},
        {"not a database at all", false, [&] { write(std::string(5000, 'n')); }},
        {"record table damaged at start", false, [&] { damageTable("SampleSettings"); }},
        {"record table damaged during the session", true, [&] { damageTable("SampleSettings"); }},
        {"profile table damaged at start", false, [&] { damageTable("Profiles"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes every file, including aside copies from earlier cases, so the count below sees
        // only this case's.
        for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) std::filesystem::remove(entry.path());
        {
            CProfile profile;
            profile.Init("settings.db");
            Sample sample(profile);
            Other other(profile);
            sample.number.set(1);
            other.ratio.set(0.75);
            // Both records are in the file before any damage.
            ASSERT_TRUE(profile.saveAll());
        }
        if (!c.duringSession) c.damage();
        {
            CProfile profile;
            profile.Init("settings.db");
            // Even with the file damaged before Init, the profile ends up with an open database.
            ASSERT_TRUE(profile.db().isOpen());
            Sample sample(profile);
            Other other(profile);
            // Read in this session (from the file when it was still whole).
            const double ratio = other.ratio.get();
            const int number = sample.number.get();
            if (c.duringSession) c.damage();
            sample.text.set("kept");
            EXPECT_TRUE(profile.saveAll());
            // Exactly one replacement in every case, whether the damage showed at open or at the
            // save.
            EXPECT_EQ(profile.db().replacements(), 1u);
            if (c.duringSession) {
                EXPECT_EQ(ratio, 0.75);
                EXPECT_EQ(number, 1);
            }
        }
        int aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
            aside += entry.path().filename().string().rfind("settings.db_corrupt_", 0) == 0;
        EXPECT_EQ(aside, 1);
        CProfile profile;
        profile.Init("settings.db");
        // The replacement file holds a profile row again.
        EXPECT_NE(profile.profileId(), 0);
        Sample sample(profile);
        Other other(profile);
        EXPECT_EQ(sample.text.get(), "kept");
        // Values read before the damage are written again with the session's.
        if (c.duringSession) {
            EXPECT_EQ(sample.number.get(), 1);
            EXPECT_EQ(other.ratio.get(), 0.75);
        }
    }
}

TEST_F(SettingsTest, SavingOneRecordOnAFreshDatabaseStoresItWithTheProfileRow) {
    {
        CProfile profile;
        profile.Init("settings.db");
        Sample sample(profile);
        sample.number.set(9);
        // Saving one record alone also inserts the profile row it needs.
        sample.save();
        EXPECT_FALSE(sample.m_bDirty);
        EXPECT_EQ(query("SELECT id, name, active FROM Profiles"), (Rows{{"1", "", "1"}}));
        EXPECT_EQ(query("SELECT profileID, Field0, Field1 FROM SampleSettings"), (Rows{{"1", "9", "abc"}}));
        // The full save that follows adds no second profile.
        ASSERT_TRUE(profile.saveAll());
        // The profile row inserted by the single save is reused.
        EXPECT_EQ(query("SELECT count(*) FROM Profiles"), (Rows{{"1"}}));
    }
    CProfile reopened;
    reopened.Init("settings.db");
    Sample sample(reopened);
    EXPECT_TRUE(sample.existsInProfile());
    EXPECT_EQ(sample.number.get(), 9);
}

TEST_F(SettingsTest, MarkingAllChangedStoresDefaultsButNeverOverwritesStoredValues) {
    {
        CProfile profile;
        profile.Init("settings.db");
        Sample untouched(profile);
        untouched.markAllChanged();
        ASSERT_TRUE(profile.saveAll());
        // Marked without a read on a fresh file, so the defaults 7 and abc are stored.
        EXPECT_EQ(query("SELECT Field0, Field1 FROM SampleSettings"), (Rows{{"7", "abc"}}));
        // Changes the stored number through another connection while the profile is still open.
        exec("UPDATE SampleSettings SET Field0 = 11");
    }
    CProfile reopened;
    reopened.Init("settings.db");
    Sample sample(reopened);  // not read yet: the stored row is loaded first
    sample.markAllChanged();
    ASSERT_TRUE(reopened.saveAll());
    EXPECT_EQ(sample.number.get(), 11);
    // Field0 keeps 11 and Field1 abc, both written back unchanged.
    EXPECT_EQ(query("SELECT Field0, Field1 FROM SampleSettings"), (Rows{{"11", "abc"}}));
}

// A table of profiles none of which is active (edited by hand, or left so
// by another program) is repaired when opened: the first profile becomes
// active, its settings are read, and saving works again.
TEST_F(SettingsTest, ProfilesWithoutAnActiveOneAreRepairedWithTheFirst) {
    const struct {
        const char* name;
        const char* extraProfile;  // inserted after the first; null: none
    } cases[] = {
        {"one profile", nullptr},
        {"two profiles", "INSERT INTO Profiles (name, active) VALUES ('second', 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delete_file(CString("settings.db"));
        {
            CProfile profile;
            profile.Init("settings.db");
            Sample sample(profile);
            sample.number.set(41);
            ASSERT_TRUE(profile.saveAll());
        }
        // Only one case adds a second, inactive profile, which gets id 2.
        if (c.extraProfile) exec(c.extraProfile);
        // Leaves no profile active, the state Init has to repair.
        exec("UPDATE Profiles SET active=0");
        {
            CProfile profile;
            profile.Init("settings.db");
            // The lowest id, the first profile, is chosen.
            EXPECT_EQ(profile.profileId(), 1);
            Sample sample(profile);
            EXPECT_EQ(sample.number.get(), 41);  // the stored value, not the default
            sample.number.set(42);
            EXPECT_TRUE(profile.saveAll());
        }
        // Only the first profile is made active; the extra one stays at 0.
        EXPECT_EQ(query("SELECT id, active FROM Profiles ORDER BY id"),
                  c.extraProfile ? (Rows{{"1", "1"}, {"2", "0"}}) : (Rows{{"1", "1"}}));
        EXPECT_EQ(query("SELECT Field0 FROM SampleSettings"), (Rows{{"42"}}));
    }
}

TEST_F(SettingsTest, NothingIsStoredWithoutADatabase) {
    CProfile profile;  // never opened
    Sample sample(profile);
    sample.number.set(3);
    EXPECT_EQ(sample.number.get(), 3);
    // With no database saveAll reports failure and says why.
    EXPECT_FALSE(profile.saveAll());
    EXPECT_NE(profile.lastSaveError().find("could not be opened"), std::string::npos) << profile.lastSaveError();
    sample.save();
    // save on one record keeps it dirty as well.
    EXPECT_TRUE(sample.m_bDirty);
}

TEST_F(SettingsTest, ListInsertionAppendsForIndexesOutOfRangeAndKeepsOneLastItem) {
    CProfile profile;
    profile.Init("settings.db");
    EntryList list(profile);
    Entry* a = static_cast<Entry*>(list.addStruct());
    ASSERT_EQ(list.m_Count, 1);
    EXPECT_EQ(list.m_pFirst, a);
    // -5 is out of range, so b is appended: a, b.
    Entry* b = static_cast<Entry*>(list.insertStruct(-5));
    // Past the end appends as well: a, b, c.
    Entry* c = static_cast<Entry*>(list.insertStruct(list.m_Count + 3));
    // insertStruct(i) places the new item after item i, giving a, d, b, c.
    Entry* d = static_cast<Entry*>(list.insertStruct(0));  // after the first item
    Entry* e = static_cast<Entry*>(list.addStruct());
    Sample outsider(profile);  // constructed later: after the run in the chain

    const std::vector<Entry*> expected{a, d, b, c, e};
    ASSERT_EQ(list.m_Count, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list.entry(i), expected[i]) << i;
        // Only the final item is flagged last.
        EXPECT_EQ(expected[i]->m_bLast, i == 4) << i;
    }
    EXPECT_EQ(list.getAt(5), nullptr);
    EXPECT_EQ(list.getAt(-1), nullptr);
    // The list's run ends at e, and the profile's chain continues into records made afterwards.
    EXPECT_EQ(e->m_pNext, &outsider);

    // moveAfter takes the item following its first argument, so the order becomes a, b, c, d, e.
    list.moveAfter(a, c);  // d goes after c
    EXPECT_EQ(list.entry(1), b);
    EXPECT_EQ(list.entry(2), c);
    EXPECT_EQ(list.entry(3), d);
    list.moveAfter(d, e);  // e moves after itself: nothing changes
    list.moveAfter(e, a);  // e is the last item: nothing follows it
    EXPECT_EQ(list.entry(4), e);
    EXPECT_TRUE(e->m_bLast);

    // renumber writes each item's index into position, its first field.
    list.renumber();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.entry(i)->position.get(), i);
    ASSERT_TRUE(profile.saveAll());
    // Every item is a record of its own, one row each.
    EXPECT_EQ(query("SELECT count(*) FROM EntrySettings"), (Rows{{"5"}}));
}

TEST_F(SettingsTest, ListLoadsOneItemPerRowInItsOrderAndOnlyOnce) {
    {
        CProfile profile;
        profile.Init("settings.db");
        EntryList list(profile);
        for (const char* label : {"c", "a", "b"}) {
            Entry* item = static_cast<Entry*>(list.addStruct());
            item->label.set(label);
            // Positions 2, 0, 1 for c, a, b, while rows get ids 1, 2, 3 in that insertion order.
            item->position.set(label[0] - 'a');
        }
        ASSERT_TRUE(profile.saveAll());
    }
    CProfile profile;
    profile.Init("settings.db");
    EntryList byPosition(profile, 3);  // column 3: Field0
    // Items come out sorted on Field0, giving a, b, c.
    byPosition.load();
    ASSERT_EQ(byPosition.m_Count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(byPosition.entry(i)->label.get().str(), std::string(1, char('a' + i)));
        EXPECT_EQ(byPosition.entry(i)->m_bLast, i == 2);
    }
    // A second load finds the list filled and adds nothing.
    byPosition.load();
    EXPECT_EQ(byPosition.m_Count, 3);

    // Items loaded from rows update their rows.
    byPosition.entry(0)->label.set("A");
    ASSERT_TRUE(profile.saveAll());
    // a was row 2, so its update shows in the middle when ordered by id.
    EXPECT_EQ(query("SELECT Field1 FROM EntrySettings ORDER BY id"), (Rows{{"c"}, {"A"}, {"b"}}));
}

TEST_F(SettingsTest, ListTableWithoutRowsOrThatNoLongerFitsIsDropped) {
    exec("CREATE TABLE Profiles (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT(64) UNIQUE NOT NULL , "
         "active INTEGER(1) NOT NULL DEFAULT 0)");
    exec("INSERT INTO Profiles (name, active) VALUES ('', 1)");
    // One field column, while Entry has two, so the table does not fit.
    exec("CREATE TABLE EntrySettings (id INTEGER PRIMARY KEY, profileID INTEGER, Field0 INTEGER)");
    exec("INSERT INTO EntrySettings VALUES (1, 1, 4)");
    CProfile profile;
    profile.Init("settings.db");
    EntryList list(profile);
    // The load probes the table with an item, drops the table and unlinks the probe.
    list.load();
    EXPECT_EQ(list.m_Count, 0);
    EXPECT_EQ(list.m_pFirst, nullptr);
    EXPECT_EQ(profile.firstStruct(), nullptr) << "the probe item is gone from the chain";
    EXPECT_EQ(tableSql("EntrySettings"), "");
}

TEST_F(SettingsTest, AutosaveRunsOneThreadRetunesAndStops) {
    CProfile profile;
    profile.Init("settings.db");
    profile.setAutosavePeriod(-1);  // off already: nothing happens
    EXPECT_EQ(profile.autosave(), nullptr);

    profile.setAutosavePeriod(120);
    CAutosaveSettingsProc* first = profile.autosave();
    ASSERT_NE(first, nullptr);
    // The period is given in seconds and kept in milliseconds: 120 s is 120000.
    EXPECT_EQ(first->period(), 120000u);
    profile.setAutosavePeriod(120);
    // Setting the same period again keeps the running thread.
    EXPECT_EQ(profile.autosave(), first);
    profile.setAutosavePeriod(0.02f);
    EXPECT_EQ(profile.autosave(), first);
    // A new positive period retunes the same thread: 0.02 s is 20 ms.
    EXPECT_EQ(first->period(), 20u);

    // The retuned period takes effect after the current 120 s wait; start
    // over with the short one to see it save.
    profile.setAutosavePeriod(0);
    // Zero stops the thread as -1 does.
    EXPECT_EQ(profile.autosave(), nullptr);
    Sample sample(profile);
    sample.number.set(11);
    profile.setAutosavePeriod(0.005f);
    auto deadline = std::chrono::steady_clock::now() + navtest::patient(std::chrono::seconds(10));
    // The loop ends once a save has cleared recordsChanged, or at the deadline.
    while (profile.recordsChanged() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Stopped before the file is read back.
    profile.setAutosavePeriod(-1);
    EXPECT_EQ(query("SELECT Field0 FROM SampleSettings"), (Rows{{"11"}}));
}

TEST_F(SettingsTest, AutosaveSkipsAPeriodWhileAnotherThreadHoldsTheProfile) {
    CProfile profile;
    profile.Init("settings.db");
    Sample sample(profile);
    {
        navcore::Mutex_guard hold(profile.lock());
        sample.number.set(12);
        // Started while this thread holds the profile's lock, so the autosave can never take it.
        profile.setAutosavePeriod(0.001f);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Twenty periods pass without a save: each is skipped rather than waited out.
        EXPECT_EQ(profile.autosave()->saves(), 0u);
        EXPECT_TRUE(sample.m_bDirty);
        // Stopping while holding the lock must not wait for the autosave.
        profile.setAutosavePeriod(-1);
    }
}

TEST_F(SettingsTest, WritesWhileSavingOnAnotherThreadAreAllStored) {
    CProfile profile;
    profile.Init("settings.db");
    Sample sample(profile);
    std::atomic<bool> done{false};
    // Saves in a loop on another thread while this one keeps setting both fields.
    std::thread saver([&] {
        while (!done) profile.saveAll();
    });
    for (int i = 0; i < 300; ++i) {
        sample.text.set(CString().format("value %d with some length to copy", i));
        sample.number.set(i);
    }
    done = true;
    saver.join();
    // The final save after join picks up whatever the loop's last save missed.
    ASSERT_TRUE(profile.saveAll());
    EXPECT_EQ(query("SELECT Field0, Field1 FROM SampleSettings"),
              (Rows{{"299", "value 299 with some length to copy"}}));
}

TEST_F(SettingsTest, ResetDeletesTheDatabaseAndKeepsValuesInMemory) {
    CProfile profile;
    profile.Init("settings.db");
    Sample sample(profile);
    sample.number.set(4);
    ASSERT_TRUE(profile.saveAll());
    profile.setAutosavePeriod(120);
    profile.reset();
    // reset also stops autosave.
    EXPECT_EQ(profile.autosave(), nullptr);
    EXPECT_FALSE(file_exists(CString("settings.db")));
    // Values stay in memory and can still be set after the file is gone.
    EXPECT_EQ(sample.number.get(), 4);
    sample.number.set(5);
    // Until the restart nothing is written: a save would bring back a file
    // holding whatever records happen to be dirty. Refusing is no failure
    // of the save, so the close does not report one.
    EXPECT_TRUE(profile.saveAll());
    EXPECT_FALSE(file_exists(CString("settings.db")));
}

}  // namespace
}  // namespace settingstest
