// The pager's write side: write pins, write-back at close, rollback, and
// page locks between transactions (with the lock wait's sleep injected).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "mapbuild/db_image.h"
#include "mapbuild/memory_file.h"
#include "navcore/errors.h"
#include "navcore/store2/store_pager.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using namespace navcore;

constexpr uint32_t page_size = 4096;
constexpr uint32_t tagged_page = 2;  // checksummed: a stale checksum fails the read
constexpr uint32_t plain_page = 3;

mapbuild::Db_image test_db() {
    mapbuild::Db_image image = mapbuild::make_metadata_db("{}", page_size);
    image.set_page_kind(tagged_page, Store2_page::tag_map_block);
    image.page(tagged_page)[100] = 0x11;
    image.page(plain_page)[100] = 0x22;
    return image;
}

struct Memory_pager {
    std::shared_ptr<std::string> bytes = std::make_shared<std::string>(test_db().bytes());
    std::shared_ptr<mapbuild::Memory_file_stats> stats = std::make_shared<mapbuild::Memory_file_stats>();
    int sleeps = 0;
    std::function<void()> during_sleep;  // what other threads do while the waiter sleeps
    navtest::TempDir logs;  // no logs in it
    Store2_pager pager{Store2_pager::Options{mapbuild::memory_file_factory(bytes, stats),
                                             [this](unsigned ms) {
                                                 EXPECT_EQ(ms, 100u);
                                                 ++sleeps;
                                                 if (during_sleep) during_sleep();
                                             },
                                             logs.str()}};
    uint32_t db = pager.open("txn.ndb", true);
    Page_id page(uint32_t index) const { return make_page_id(db, index); }
};

std::string what_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

TEST(StoreTxn, RollbackRestoresTheBytesAndClearsTheDirtyState) {
    Memory_pager p;
    for (uint32_t index : {tagged_page, plain_page}) {
        SCOPED_TRACE(index);
        Page_id page = p.page(index);
        uint8_t before = p.pager.pin_page(page)[100];
        p.pager.unpin_page(page, false, 0);

        uint8_t* data = p.pager.pin_page(page, true, 7);
        data[100] = 0x99;
        data[page_size - 1] = 0x98;
        p.pager.unpin_page(page, false, 0);
        // Still the changed buffer: a dirty page is never released.
        EXPECT_EQ(p.pager.pin_page(page, false, 7)[100], 0x99);
        p.pager.unpin_page(page, false, 0);

        p.pager.rollback(7);
        const uint8_t* again = p.pager.pin_page(page, false, 8);  // the lock is gone too
        EXPECT_EQ(again[100], before);
        EXPECT_EQ(again[page_size - 1], 0);
        p.pager.unpin_page(page, false, 0);
    }
    // Nothing dirty is left: closing writes nothing.
    p.pager.close(p.db);
    EXPECT_EQ(p.stats->writes, 0);
}

TEST(StoreTxn, RollbackOfTheThreadsTransactionLeavesOthersAlone) {
    Memory_pager p;
    p.pager.set_current_txn(5);
    p.pager.pin_page(p.page(plain_page), true)[100] = 0x55;  // transaction 5, the thread's
    p.pager.pin_page(p.page(tagged_page), true, 6)[100] = 0x66;
    p.pager.rollback(0);
    EXPECT_EQ(p.pager.current_txn(), invalid_txn_id);
    // Pins and locks of transaction 6 are untouched.
    EXPECT_EQ(p.pager.pin_page(p.page(tagged_page), false, 6)[100], 0x66);
    EXPECT_FALSE(p.pager.try_lock(p.page(tagged_page), false, 9));
    // Transaction 5's page is restored, though it is still pinned once.
    EXPECT_EQ(p.pager.pin_page(p.page(plain_page), false, 9)[100], 0x22);
    EXPECT_EQ(p.pager.pin_count(), 4u);
}

// A dirty page survives any number of unpins and reaches the file, with a
// fresh checksum, when its database closes; a reopened database reads it
// back (the checksum is verified on that read).
TEST(StoreTxn, DirtyPagesAreWrittenAtCloseAndReadBack) {
    navtest::TempDir dir;
    std::string path = (dir.path() / "edit.ndb").string();
    test_db().write_file(path);
    {
        Store2_pager pager(Store2_pager::Options{open_engine_file, [](unsigned) {}, dir.str()});
        uint32_t db = pager.open(path, true);
        Page_id page = make_page_id(db, tagged_page);
        uint8_t* data = pager.pin_page(page, true, 3);
        data[100] = 0xA5;
        data[page_size - 1] = 0x5A;
        for (int i = 0; i < 3; ++i) {
            pager.pin_page(page, false, 3);
            pager.unpin_page(page, i == 1, 0);
        }
        pager.unpin_page(page, true, 0);
        std::ifstream unchanged(path, std::ios::binary);
        std::stringstream before;
        before << unchanged.rdbuf();
        EXPECT_EQ(before.str(), test_db().bytes()) << "written before close";
        pager.close(db);
    }
    Store2_pager pager(Store2_pager::Options{open_engine_file, [](unsigned) {}, dir.str()});
    uint32_t db = pager.open(path, false);
    const uint8_t* data = pager.pin_page(make_page_id(db, tagged_page));
    EXPECT_EQ(data[100], 0xA5);
    EXPECT_EQ(data[page_size - 1], 0x5A);
    EXPECT_EQ(load_u32le(data), page_checksum(data, page_size));
    EXPECT_EQ(pager.pin_page(make_page_id(db, plain_page))[100], 0x22);
}

// A write that fails keeps the change (and the database open) rather than
// dropping it; rolling back is the way out.
TEST(StoreTxn, FailedWriteBackKeepsThePageDirty) {
    navtest::TempDir dir;
    std::string path = (dir.path() / "readonly.ndb").string();
    test_db().write_file(path);
    // A medium that refuses writes though the database was opened for them.
    auto read_only_medium = [](const std::string& p, Engine_file::Mode) {
        return open_engine_file(p, Engine_file::read_only);
    };
    Store2_pager pager(Store2_pager::Options{read_only_medium, [](unsigned) {}, dir.str()});
    uint32_t db = pager.open(path, true);
    pager.pin_page(make_page_id(db, plain_page), true, 4)[100] = 0x44;
    pager.unpin_page(make_page_id(db, plain_page), false, 0);
    EXPECT_NE(what_of([&] { pager.close(db); }).find("db.header.page_size == unbuffered_write("), std::string::npos);
    EXPECT_TRUE(pager.is_opened(db));
    EXPECT_EQ(pager.pin_page(make_page_id(db, plain_page), false, 4)[100], 0x44);
    pager.unpin_page(make_page_id(db, plain_page), false, 0);
    pager.rollback(4);
    pager.close(db);
    EXPECT_FALSE(pager.is_opened(db));
}

// A database opened for reading takes no changes: the write pin is refused
// before it locks or counts anything, so the database still closes cleanly.
TEST(StoreTxn, WritePinOnAReadOnlyDatabaseIsRefused) {
    auto bytes = std::make_shared<std::string>(test_db().bytes());
    auto stats = std::make_shared<mapbuild::Memory_file_stats>();
    navtest::TempDir logs;
    Store2_pager pager(Store2_pager::Options{mapbuild::memory_file_factory(bytes, stats), [](unsigned) {}, logs.str()});
    uint32_t db = pager.open("readonly.ndb", false);
    Page_id page = make_page_id(db, plain_page);
    try {
        pager.pin_page(page, true, 4);
        ADD_FAILURE() << "a write pin on a read-only database was granted";
    } catch (const E_store_db_error& e) {
        EXPECT_EQ(std::string(e.reason().c_str()), "read-only database");
        EXPECT_EQ(std::string(e.db_path().c_str()), "readonly.ndb");
    }
    EXPECT_EQ(pager.pin_count(), 0u);
    EXPECT_TRUE(pager.try_lock(page, false, 9));  // no exclusive lock was left behind
    EXPECT_EQ(pager.pin_page(page, false, 9)[100], 0x22);
    pager.unpin_page(page, false, 0);
    pager.close(db);
    EXPECT_FALSE(pager.is_opened(db));
    EXPECT_EQ(stats->writes, 0);
}

// The waiter lets go of the pager while it sleeps: the holder of the
// conflicting lock, on another thread, can release it during the first
// sleep, and the waiter's next attempt succeeds.
TEST(StoreTxn, LockHolderReleasesWhileAnotherTransactionWaits) {
    struct Case {
        const char* name;
        bool holder_writes;
        bool waiter_writes;
        void (*release)(Store2_pager&, Page_id);
    };
    const Case cases[] = {
        {"rollback of an exclusive lock", true, false,
         [](Store2_pager& pager, Page_id) { pager.rollback(7); }},
        {"last unpin of a shared lock", false, true,
         [](Store2_pager& pager, Page_id page) { pager.unpin_page(page, false, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Memory_pager p;
        Page_id page = p.page(plain_page);
        uint8_t* held = p.pager.pin_page(page, c.holder_writes, 7);
        if (c.holder_writes) held[100] = 0x77;
        std::thread holder;
        std::promise<void> released;
        std::future<void> released_future = released.get_future();
        p.during_sleep = [&] {
            if (holder.joinable()) return;
            holder = std::thread([&] {
                c.release(p.pager, page);
                released.set_value();
            });
            // Only a pager that keeps its mutex through the wait makes this
            // bound matter: the holder then cannot get in until the wait ends.
            EXPECT_EQ(released_future.wait_for(std::chrono::seconds(10)), std::future_status::ready)
                << "the holder could not reach the pager during the wait";
        };
        std::string what = what_of([&] { p.pager.pin_page(page, c.waiter_writes, 8); });
        if (holder.joinable()) holder.join();
        EXPECT_EQ(what, "(no exception)");
        EXPECT_EQ(p.sleeps, 1);
        EXPECT_EQ(p.pager.pin_count(), c.holder_writes ? 2u : 1u);  // the holder's write pin stays counted
        EXPECT_EQ(p.pager.pin_page(page, false, 8)[100], 0x22);     // a rolled-back change is gone
        EXPECT_FALSE(p.pager.try_lock(page, true, 9));
    }
}

TEST(StoreTxn, LockWaitsTimeOutAfterFiveSeconds) {
    struct Case {
        const char* name;
        bool first_write;
        Txn_id first_txn;
        bool second_write;
        Txn_id second_txn;
        bool waits;
    };
    const Case cases[] = {
        {"read of an exclusive page by its owner", true, 7, false, 7, false},
        {"write of an exclusive page by its owner", true, 7, true, 7, false},
        {"read of an exclusive page by another", true, 7, false, 8, true},
        {"write of an exclusive page by another", true, 7, true, 8, true},
        {"write of a shared page by the reader", false, 7, true, 7, true},
        {"write of a shared page by another", false, 7, true, 8, true},
        {"read of a shared page", false, 7, false, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Memory_pager p;
        Page_id page = p.page(plain_page);
        p.pager.pin_page(page, c.first_write, c.first_txn);
        navtest::LogCapture capture;
        std::string what = what_of([&] { p.pager.pin_page(page, c.second_write, c.second_txn); });
        if (!c.waits) {
            EXPECT_EQ(what, "(no exception)");
            EXPECT_EQ(p.sleeps, 0);
            continue;
        }
        EXPECT_EQ(what, "txn-aborted-error: timeout (0)");
        // The first attempt and 49 retries 100 ms apart; the 50th sleep
        // ends in the timeout.
        EXPECT_EQ(p.sleeps, 50);
        char waiting[96], timeout[96];
        std::snprintf(waiting, sizeof waiting, "Store2_pager::lock(%08x, %d, %d): try_lock failed, waiting for 100ms",
                      page, int(c.second_write), int(c.second_txn));
        std::snprintf(timeout, sizeof timeout, "Store2_pager::lock(%08x, %d, %d): timeout, rolling back", page,
                      int(c.second_write), int(c.second_txn));
        EXPECT_TRUE(capture.contains(waiting));
        EXPECT_TRUE(capture.contains(timeout));
        // The failed pin counted nothing.
        EXPECT_EQ(p.pager.pin_count(), 1u);
    }
}

// A timeout rolls back the waiting transaction: its own changes elsewhere
// are undone, the holder's are kept.
TEST(StoreTxn, TimeoutRollsBackTheWaiter) {
    Memory_pager p;
    p.pager.pin_page(p.page(tagged_page), true, 7)[100] = 0x77;
    p.pager.pin_page(p.page(plain_page), true, 8)[100] = 0x88;
    p.pager.set_current_txn(8);
    EXPECT_THROW(p.pager.pin_page(p.page(tagged_page), true, 8), E_txn_aborted);
    EXPECT_EQ(p.pager.current_txn(), invalid_txn_id);
    EXPECT_EQ(p.pager.pin_page(p.page(plain_page), false, 9)[100], 0x22);
    EXPECT_EQ(p.pager.pin_page(p.page(tagged_page), false, 7)[100], 0x77);
}

}  // namespace
