/*
 * Tests the engine's error types and their macros. It checks how a type name becomes a hyphenated
 * kind tag and that the message text carries a system error only when a code is given. It also
 * checks that failed assertions log one line, flush every registered log sink and then throw.
 * Sinks live in a process-wide registry, so each test that adds one removes it before ending;
 * otherwise later tests would see extra flushes.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

#include "navcore/assert.h"
#include "navcore/errors.h"
#include "platform/log.h"
#include "platform/log_sinks.h"

namespace {

using navcore::E_base_mixin;

TEST(EngineErrors, KindTagFromTypeName) {
    struct Case {
        const char* name;
        const char* tag;
    } cases[] = {
        {"E_assertion_failed", "assertion-failed-error"},
        {"E_failed_winapi_call", "failed-winapi-call-error"},
        {"E_txn_aborted", "txn-aborted-error"},
        {"E_store_db_error", "store-db-error"},
        {"E_bocu1_error", "bocu1-error"},
        {"E_unable_to_open_file", "unable-to-open-file-error"},
        {"Failure", "Failure-error"},
        {"E", "E-error"},
        {"", "-error"},
    };
    // The table shows the rule. A leading "E_" is dropped, underscores become hyphens, and
    // "-error" is added unless the name already ends in "_error" ("E_store_db_error" gives
    // "store-db-error"). "Failure", "E" and the empty name have no "E_" prefix and keep their
    // text.
    for (const Case& c : cases) EXPECT_EQ(E_base_mixin::kind_tag(c.name), c.tag) << c.name;
}

TEST(EngineErrors, TextCarriesSystemErrorOnlyWhenCodeIsSet) {
    EXPECT_STREQ(E_base_mixin("E_fail", "no route").what(), "fail-error: no route (0)");
    // The call passes the literal 2 but the text is built from strerror(ENOENT), so this relies on
    // ENOENT being 2.
    std::string expected = std::string("failed-winapi-call-error: open (2, ") + strerror(ENOENT) + ")";
    EXPECT_EQ(navcore::E_failed_winapi_call("open", 2).what(), expected);

    // A stale errno from an unrelated earlier call must not show.
    errno = EACCES;
    // Setting errno just before construction shows that the constructor does not pick up errno;
    // the code stays 0.
    navcore::E_txn_aborted txn("timeout");
    EXPECT_EQ(txn.code(), 0);
    EXPECT_STREQ(txn.what(), "txn-aborted-error: timeout (0)");
}

TEST(EngineErrors, StoreErrorKeepsPathAndReason) {
    navcore::E_store_db_error e("checksum error", "maps/town.ndb", "checksum error");
    EXPECT_STREQ(e.what(), "store-db-error: checksum error (0)");
    EXPECT_EQ(e.db_path(), "maps/town.ndb");
    EXPECT_EQ(e.reason(), "checksum error");
    const std::exception& base = e;  // callers catch the standard type
    EXPECT_STREQ(base.what(), e.what());
}

// Appends its name to a vector owned by the test on each flush, so one vector shows which sinks
// were flushed and in what order.
struct Counting_sink : platform::LogSink {
    std::vector<std::string>* order;
    std::string name;
    Counting_sink(std::vector<std::string>* o, std::string n) : order(o), name(std::move(n)) {}
    void flush() override { order->push_back(name); }
};

// The observer captures this, so the destructor installs an empty callable; without it, later
// logging would write into a destroyed vector.
struct Captured_log {
    std::vector<std::string> lines;
    Captured_log() { platform::set_log_observer([this](std::string_view l) { lines.emplace_back(l); }); }
    ~Captured_log() { platform::set_log_observer({}); }
};

TEST(EngineErrors, AssertionLogsFlushesSinksAndThrows) {
    std::vector<std::string> flushed;
    Counting_sink sink(&flushed, "sink");
    platform::LogSinkRegistry::instance().add(&sink);
    Captured_log log;

    // The macro sits two lines below, so inserting a line in between breaks the expected message.
    int line = __LINE__ + 2;
    try {
        NAVCORE_ASSERT(1 + 1 == 3);
        FAIL() << "no exception";
    } catch (const navcore::E_assertion_failed& e) {
        std::string message = std::string("Assertion \"1 + 1 == 3\" failed in ") + __FILE__ + " at line " +
                              std::to_string(line);
        EXPECT_EQ(e.what(), "assertion-failed-error: " + message + " (0)");
        EXPECT_EQ(e.code(), 0);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], message);
    }
    EXPECT_EQ(flushed, std::vector<std::string>{"sink"});
    platform::LogSinkRegistry::instance().remove(&sink);

    NAVCORE_ASSERT(2 > 1);  // a true check does nothing
    EXPECT_THROW(NAVCORE_ASSERT(false), navcore::E_assertion_failed);
    // Still one, because the sink was removed before the second failing assertion.
    EXPECT_EQ(flushed.size(), 1u);  // removed sinks are not flushed
}

TEST(EngineErrors, FailedCallCarriesErrnoOfTheCall) {
    try {
        // When the expression is false, the macro throws with the errno the call left behind, and
        // the message quotes the expression text. Opening a file under a missing folder gives
        // ENOENT.
        NAVCORE_CHECK_CALL(open("/nonexistent-dir/file", O_RDONLY) >= 0);
        FAIL() << "no exception";
    } catch (const navcore::E_failed_winapi_call& e) {
        EXPECT_EQ(e.code(), ENOENT);
        std::string text = e.what();
        EXPECT_TRUE(text.starts_with("failed-winapi-call-error: \"open(\"/nonexistent-dir/file\", O_RDONLY) >= 0\" "
                                     "failed in "))
            << text;
        EXPECT_TRUE(text.ends_with(std::string(" (2, ") + strerror(ENOENT) + ")")) << text;
    }
    try {
        // This macro takes an error number directly: a nonzero value throws with that code, and
        // zero passes.
        NAVCORE_CHECK_ERRNO_CALL(EBUSY);
        FAIL() << "no exception";
    } catch (const navcore::E_failed_winapi_call& e) {
        EXPECT_EQ(e.code(), EBUSY);
    }
    NAVCORE_CHECK_ERRNO_CALL(0);
}

TEST(LogSinks, FlushInRegistrationOrderOnceEach) {
    std::vector<std::string> flushed;
    Counting_sink a(&flushed, "a"), b(&flushed, "b");
    auto& registry = platform::LogSinkRegistry::instance();
    registry.add(&a);
    registry.add(&b);
    // Each sink is flushed once, in the order it was first added. After both are removed, a flush
    // reaches neither.
    registry.add(&a);  // twice: still flushed once
    EXPECT_TRUE(platform::ensure_log_sinks());
    platform::flush_log_sinks();
    EXPECT_EQ(flushed, (std::vector<std::string>{"a", "b"}));
    EXPECT_GT(registry.last_flush_ms(), 0u);
    registry.remove(&a);
    registry.remove(&b);
    platform::flush_log_sinks();
    EXPECT_EQ(flushed.size(), 2u);
}

}  // namespace
