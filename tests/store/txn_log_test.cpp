/*
 * Round-trips transaction logs built by mapbuild::write_txn_log through read_txn_log and through
 * the pager's verify and apply passes. Helpers put the log bytes in a temporary file, position it
 * where a pass should start, and collect each entry the reader reports. The tests check field
 * values, where entries sit on the 8-byte grid, where a cut or implausible log stops a pass, and
 * the log file name. They also check that the pager's passes only read the log and that rollback
 * runs a verify pass before an apply pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "mapbuild/db_image.h"
#include "mapbuild/memory_file.h"
#include "mapbuild/txn_log_writer.h"
#include "navcore/store2/store_pager.h"
#include "navcore/store2/txn_log.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using namespace navcore;
using mapbuild::Txn_log_record;

using File_ptr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only return from void
// functions; the rewind leaves the file at offset 0 for the reader.
File_ptr file_of(const std::string& bytes) {
    File_ptr f(std::tmpfile(), std::fclose);
    EXPECT_TRUE(f);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f.get()), bytes.size());
    std::rewind(f.get());
    return f;
}

// read_txn_log starts at the file's current position and calls the callback once per entry; it is
// expected to report success also for a log cut short, which the cut test relies on.
std::vector<Txn_log_entry> entries_of(const std::string& bytes, long start = 0) {
    File_ptr f = file_of(bytes);
    std::fseek(f.get(), start, SEEK_SET);
    std::vector<Txn_log_entry> out;
    EXPECT_TRUE(read_txn_log(f.get(), [&](const Txn_log_entry& e) { out.push_back(e); }));
    return out;
}

// Path lengths chosen so that entries meet every padding case: a path that
// ends on a multiple of 8, one that does not, none at all; with and without
// page data.
std::vector<Txn_log_record> three_records() {
    // Entry a has a 13-byte path, which pads to 16, 8192 bytes of page data, and a db_id with only
    // its first and last bytes set.
    Txn_log_record a{7, {}, 120, "maps\\town.ndb", 4, std::string(8192, '\x5A')};
    a.db_id.bytes[0] = 0xAB;
    a.db_id.bytes[15] = 0xCD;
    Txn_log_record b{7, {}, 120, "abcdefgh", 9, ""};
    // Entry c uses a negative txn and a large page count and index, to check sign and width on
    // read.
    Txn_log_record c{-3, {}, 0x7FFFFFFF, "", 0xFFFFFF, std::string(100, '\x01')};
    return {a, b, c};
}

TEST(TxnLog, ReadsEveryEntryWithItsFields) {
    std::string log = mapbuild::write_txn_log(three_records());
    // 72 + 13 -> 88 (pad) + 8192; 72 + 8; 72 + 0 + 100.
    ASSERT_EQ(log.size(), 88u + 8192 + 80 + 172);
    std::vector<Txn_log_entry> got = entries_of(log);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].txn, 7);
    EXPECT_EQ(got[0].db_id.bytes[0], 0xAB);
    EXPECT_EQ(got[0].db_id.bytes[15], 0xCD);
    EXPECT_EQ(got[0].db_page_count, 120u);
    EXPECT_EQ(got[0].db_path, "maps\\town.ndb");
    EXPECT_EQ(got[0].page_index, 4u);
    EXPECT_EQ(got[0].page_data_length, 8192u);
    // Page data follows the padded path, so a's data starts at byte 88 rather than 85.
    EXPECT_EQ(got[0].page_data_position, 88u);
    EXPECT_EQ(got[1].db_path, "abcdefgh");
    EXPECT_EQ(got[1].page_data_length, 0u);
    EXPECT_EQ(got[2].txn, -3);
    EXPECT_EQ(got[2].db_page_count, 0x7FFFFFFFu);
    EXPECT_EQ(got[2].db_path, "");
    EXPECT_EQ(got[2].page_index, 0xFFFFFFu);
    // c starts at 88 + 8192 + 80 = 8360, so its data starts after the 72-byte header, at 8432.
    EXPECT_EQ(got[2].page_data_position, 8360u + 72);

    // A pass starts where the file stands; an entry that starts off the
    // 8-byte grid is looked for at the next multiple of 8.
    EXPECT_EQ(entries_of(log, 8360).size(), 1u);
    // 8353 rounds up to 8360, the start of c, so only c is read.
    EXPECT_EQ(entries_of(log, 8353).size(), 1u);
    // An empty file yields no entries.
    EXPECT_TRUE(entries_of("").empty());
}

// A log cut anywhere inside its third entry yields the first two. The
// third entry's own bytes (zero-filled page data here, which reads like
// empty entries) are never taken for further entries.
TEST(TxnLog, LogCutInsideItsThirdEntryYieldsTwo) {
    std::vector<Txn_log_record> records = three_records();
    records[2].page_data = std::string(4096, '\0');
    std::string log = mapbuild::write_txn_log(records);
    // 8360, where the third entry starts.
    const size_t third = 88 + 8192 + 80;
    // The cuts fall inside the header, right after it (the path is empty), inside the zero page
    // data, and one byte short of the end.
    for (size_t cut : {third + 1, third + 40, third + 71, third + 72, third + 72 + 8, third + 72 + 2048,
                       log.size() - 1}) {
        SCOPED_TRACE(cut);
        std::vector<Txn_log_entry> got = entries_of(log.substr(0, cut));
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[1].db_path, "abcdefgh");
    }
}

TEST(TxnLog, LengthsBeyondTheFileEndThePass) {
    // Path and data lengths of 4 GiB must not be believed (nor allocated).
    for (uint32_t offset : {Txn_log_format::db_path_length_offset, Txn_log_format::page_data_length_offset}) {
        SCOPED_TRACE(offset);
        std::string log = mapbuild::write_txn_log(three_records());
        // Overwrites a length field in the second entry's header, which starts at 8280, so the
        // pass stops there and keeps only entry a.
        store_u32le(reinterpret_cast<uint8_t*>(&log[88 + 8192]) + offset, 0xFFFFFFFF);
        std::vector<Txn_log_entry> got = entries_of(log);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].page_index, 4u);
    }
}

TEST(TxnLog, NameOfATransactionsLog) {
    // The name joins the folder and the decimal txn with a backslash; INT64_MIN shows the number
    // is printed in full with its sign.
    EXPECT_EQ(txn_log_path(".", 42), ".\\42.txnlog");
    EXPECT_EQ(txn_log_path("logs", -9223372036854775807LL - 1), "logs\\-9223372036854775808.txnlog");
}

// Members are built in declaration order, so the temporary folder and the database bytes exist
// before the pager's Options refer to them.
struct Pager_with_logs {
    navtest::TempDir dir;
    std::shared_ptr<std::string> bytes =
        std::make_shared<std::string>(mapbuild::make_metadata_db("{}", 4096).bytes());
    Store2_pager pager;

    Pager_with_logs()
        : pager(Store2_pager::Options{mapbuild::memory_file_factory(bytes), [](unsigned) {}, dir.str()}) {}
};

TEST(TxnLog, PagerPassesReportEntriesAndTouchNothing) {
    Pager_with_logs p;
    std::string log = mapbuild::write_txn_log(three_records());
    File_ptr f = file_of(log);
    {
        navtest::LogCapture capture;
        // The verify pass logs each entry's header fields but never the apply message.
        EXPECT_TRUE(p.pager.verify_txn_log_entry(f.get(), verify_txn_log));
        EXPECT_TRUE(capture.contains(
            "Store2_pager::verify_txn_log_entry(): txn 7, db_page_count 120, page_index 4, page_data_length 8192"));
        EXPECT_TRUE(capture.contains("txn -3, db_page_count 2147483647, page_index 16777215, page_data_length 100"));
        EXPECT_FALSE(capture.contains("apply_txn_log_entry"));
    }
    std::rewind(f.get());
    {
        navtest::LogCapture capture;
        // With apply_txn_log the pass also logs the apply line, which includes the db path.
        EXPECT_TRUE(p.pager.verify_txn_log_entry(f.get(), apply_txn_log));
        EXPECT_TRUE(capture.contains("Store2_pager::apply_txn_log_entry(): txn 7, db_page_count 120, db_path "
                                     "maps\\town.ndb, page_index 4, page_data_length 8192"));
    }
    std::rewind(f.get());
    try {
        // Any op other than the two named ones must raise E_assertion_failed naming that
        // condition.
        p.pager.verify_txn_log_entry(f.get(), 2);
        ADD_FAILURE() << "no assertion";
    } catch (const E_assertion_failed& e) {
        EXPECT_NE(std::string(e.what()).find("op == verify_txn_log || op == apply_txn_log"), std::string::npos);
    }
    // The log file is read only.
    std::string after(log.size(), '\0');
    std::rewind(f.get());
    // Reads the file back after all three passes to show that nothing was written to it.
    ASSERT_EQ(std::fread(after.data(), 1, after.size(), f.get()), after.size());
    EXPECT_EQ(after, log);
}

TEST(TxnLog, RollbackVerifiesThenAppliesTheTransactionsLog) {
    Pager_with_logs p;
    std::vector<Txn_log_record> records = three_records();
    records.resize(2);
    // The log is named after transaction 7 and placed in the folder given to the pager's Options.
    p.dir.write("7.txnlog", mapbuild::write_txn_log(records));
    {
        navtest::LogCapture capture;
        p.pager.rollback(7);
        std::vector<std::string> lines = capture.lines();
        auto count = [&](const std::string& text) {
            return std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(text) != std::string::npos; });
        };
        // Both passes verify each entry; the second applies it too.
        EXPECT_EQ(count("Store2_pager::verify_txn_log_entry(): txn 7"), 4);
        EXPECT_EQ(count("Store2_pager::apply_txn_log_entry(): txn 7"), 2);
        EXPECT_FALSE(capture.contains("failed"));
    }
    {
        // No log for transaction 8: nothing to report, nothing fails.
        navtest::LogCapture capture;
        p.pager.set_current_txn(8);
        p.pager.rollback(0);
        // rollback resets the current transaction to invalid_txn_id even though no log existed.
        EXPECT_EQ(p.pager.current_txn(), invalid_txn_id);
        EXPECT_FALSE(capture.contains("txn_log_entry"));
        EXPECT_FALSE(capture.contains("failed"));
    }
}

}  // namespace
