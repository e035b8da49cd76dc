/*
 * Tests the crash reporter. The installed handlers write one log entry under the program folder's
 * debug directory for signals, uncaught exceptions and explicit reports. Guarded thread bodies
 * turn exceptions into a message box, a return value or an exit. Each fatal case runs in a forked
 * child so the test process survives; the parent waits for it and then reads the files the child
 * left. The fixture points the program folder at a temporary directory and reinstalls the
 * handlers, and TearDown undoes both and resets the terminate and signal handlers.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "navcore/errors.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/base/CrashReport.h"
#include "zozodi/base/NSAssertion.h"

using namespace zozodi;

namespace {

// Each entry is the file name on one line followed by the file's bytes, so a check can test both
// the name prefix and the contents; a missing folder gives an empty list.
std::vector<std::string> crash_logs(const std::filesystem::path& folder) {
    std::vector<std::string> texts;
    if (!std::filesystem::is_directory(folder)) return texts;
    for (auto& e : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        texts.push_back(e.path().filename().string() + "\n" + std::string(std::istreambuf_iterator<char>(in), {}));
    }
    return texts;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Overlapping matches count too, since each search restarts one byte after the last hit.
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

class CrashReportTest : public testing::Test {
protected:
    void SetUp() override {
        // The folder is set before the handlers are installed, the same order TearDown uses to
        // point them back.
        platform::set_app_directory(tmp.str());
        install_crash_handlers();
    }
    void TearDown() override {
        // The handlers go back to the program folder of before.
        platform::set_app_directory(appDir.saved());
        install_crash_handlers();
        // Clearing the terminate handler and restoring each signal's default leaves later tests
        // with standard behaviour.
        std::set_terminate(nullptr);
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, SIG_DFL);
    }
    // Runs `body` in a child process and returns its wait status.
    template <class F>
    int in_child(F body) {
        // Flushing stdio before fork keeps buffered output from being written twice, once by each
        // process.
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            body();
            // _exit skips atexit handlers and stdio flushing in the child; a body that returns
            // normally gives exit status 0.
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
};

TEST_F(CrashReportTest, AFaultLeavesOneCrashLogAndKillsTheProcess) {
    int status = in_child([] {
        // A page mapped with no access rights makes the write raise SIGSEGV.
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    auto logs = crash_logs(tmp.path() / "debug");
    ASSERT_EQ(logs.size(), 1u);
    // rfind at position 0 checks that the file name begins with crash_.
    EXPECT_EQ(logs[0].rfind("crash_", 0), 0u);
    // One entry is framed by two lines of asterisks; a second entry would add more.
    EXPECT_EQ(count(logs[0], "******"), 2u) << logs[0];
    EXPECT_NE(logs[0].find(" " NAV_PROJECT_VERSION " build "), std::string::npos) << logs[0];
    EXPECT_NE(logs[0].find("Technical information: signal 11 (SIGSEGV, access violation) at 0x"), std::string::npos)
        << logs[0];
#if defined(__x86_64__)
    EXPECT_NE(logs[0].find("while writing address 0x"), std::string::npos) << logs[0];
#endif    // Only the user may read a crash entry.
    // The permission bits, masked to all, must be exactly owner read and write.
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path() / "debug"))
        EXPECT_EQ(entry.status().permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(CrashReportTest, AnUncaughtExceptionIsReportedWithTypeAndText) {
    // A what() returning null checks that the report prints a placeholder instead of reading
    // through the pointer.
    struct Null_what : std::exception {
        const char* what() const noexcept override { return nullptr; }
    };
    struct Case {
        void (*thrower)();
        const char* expected;
    };
    // An int has no what() at all, so only its type name is reported, with a placeholder for the
    // text.
    const Case cases[] = {
        {[] { throw std::runtime_error("map file vanished"); },
         "uncaught exception; std::runtime_error, e.what(): map file vanished"},
        {[] { throw Null_what(); }, "e.what(): <null>"},
        {[] { throw 42; }, "uncaught exception; int, e.what(): <unavailable>"},
    };
    for (const Case& c : cases) {
        // The debug folder is cleared for each case, so the one-entry check applies to that case
        // alone.
        std::filesystem::remove_all(tmp.path() / "debug");
        // noexcept: the exception must escape to std::terminate, not to the test runner.
        int status = in_child([&]() noexcept { c.thrower(); });
        ASSERT_TRUE(WIFSIGNALED(status));
        // std::terminate ends in abort, so the child dies by SIGABRT.
        EXPECT_EQ(WTERMSIG(status), SIGABRT);
        auto logs = crash_logs(tmp.path() / "debug");
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0].find(c.expected), std::string::npos) << logs[0];
    }
}

TEST_F(CrashReportTest, AnAbortLeavesExactlyOneCrashLogEntry) {
    struct Case {
        void (*body)();
        const char* expected;
    };
    const Case cases[] = {
        // A library ending on a fatal internal error.
        {[] { std::abort(); }, "Technical information: signal 6 (SIGABRT, abort) at 0x"},
        // The terminate path writes its entry before it aborts: no second one.
        {[] { throw std::runtime_error("rules lost"); }, "e.what(): rules lost"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(tmp.path() / "debug");
        // noexcept: an exception must escape to std::terminate.
        int status = in_child([&]() noexcept { c.body(); });
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGABRT);
        auto logs = crash_logs(tmp.path() / "debug");
        ASSERT_EQ(logs.size(), 1u);
        // Exactly two asterisk lines: the SIGABRT that follows the terminate report must not add a
        // second entry.
        EXPECT_EQ(count(logs[0], "******"), 2u) << logs[0];
        EXPECT_NE(logs[0].find(c.expected), std::string::npos) << logs[0];
    }
}

TEST_F(CrashReportTest, ReportsInOneMinuteAppendToOneFileAndReplaceAFileNamedDebug) {
    // A plain file named debug sits where the folder should go; the reporter must replace it for
    // any log to be found.
    tmp.write("debug", "a file in the way");
    int64_t saved = platform::unix_time_ms();
    // Mid-minute, so both reports fall into the same one.
    int64_t now_s = saved / 1000;
    // Moves the clock 20 seconds into the current minute: for now_s = 1000, 1000 - 40 + 20 = 980.
    platform::set_unix_time_ms((now_s - now_s % 60 + 20) * 1000);
    std::string longReason(5000, 'r');
    report_error(CString("first"), true);
    report_error(CString(longReason.c_str()), true);
    // The real time is restored before any check can fail and return early.
    platform::set_unix_time_ms(saved);
    auto logs = crash_logs(tmp.path() / "debug");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(count(logs[0], "Technical information: "), 2u);
    EXPECT_NE(logs[0].find("Technical information: first (thread "), std::string::npos);
    EXPECT_NE(logs[0].find(longReason + " (thread "), std::string::npos);  // written whole
}

// The box callback has no captures, so it records its arguments in these globals.
std::string g_boxTitle, g_boxText;

TEST_F(CrashReportTest, GuardedThreadBodies) {
    set_fatal_message_box([](const char* title, const char* text) {
        g_boxTitle = title;
        g_boxText = text;
    });
    // A body that returns normally passes its value through.
    EXPECT_EQ(run_thread_guarded([] { return 7; }), 7);
    // A std::exception gives -1 and a box titled Fatal error that holds the reason.
    EXPECT_EQ(run_thread_guarded([]() -> int { throw std::runtime_error("route failed"); }), -1);
    EXPECT_EQ(g_boxTitle, "Fatal error");
    EXPECT_NE(g_boxText.find("Reason: route failed"), std::string::npos);
    // An exception not derived from std::exception is rethrown to the caller.
    EXPECT_THROW(run_thread_guarded([]() -> int { throw 5; }), int);

    std::string longReason(5000, 'x');
    EXPECT_EQ(run_thread_guarded([&]() -> int { throw std::runtime_error(longReason); }), -1);
    EXPECT_EQ(g_boxText.size(), 4095u);  // the box is cut, the log is not
    set_fatal_message_box(nullptr);

    // With no box callback set, the guarded failure ends the child with exit status 255 rather
    // than with a signal.
    int status = in_child([] {
        run_thread_guarded([]() -> int { throw navcore::E_store_db_error("page check", "maps\\town.ndb", "bad CRC"); });
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    // Reports of one minute share a file; a run that crosses a minute boundary
    // splits them over two, so look through every file.
    auto logs = crash_logs(tmp.path() / "debug");
    ASSERT_GE(logs.size(), 1u);
    ASSERT_LE(logs.size(), 2u);
    std::string all;
    for (const auto& log : logs) all += log;
    // The log holds the readable text of the store error, with the path exactly as given.
    EXPECT_NE(all.find("Map database maps\\town.ndb is corrupt (bad CRC); please re-download from "),
              std::string::npos)
        << all;
}

TEST(NSAssertion, TextWithAndWithoutExtra) {
    try {
        // With a null extra, the message has no parenthesised part.
        nsAssertionFailed("s_Instance", "", "zozodi/device/CDeviceConfig.cpp", 41, nullptr);
        FAIL();
    } catch (const NSAssertionFailedException& e) {
        EXPECT_STREQ(e.what(), "Assertion \"s_Instance\" \"\" failed in zozodi/device/CDeviceConfig.cpp at line 41");
        // A copy of the exception must report the same text.
        NSAssertionFailedException copy = e;
        EXPECT_STREQ(copy.what(), e.what());
    }
    EXPECT_THROW(
        {
            try {
                nsAssertionFailed("a", "b", "f.cpp", 2, "extra");
            } catch (const NSAssertionFailedException& e) {
                EXPECT_STREQ(e.what(), "Assertion \"a\" \"b\" failed in f.cpp at line 2 (extra)");
                // Rethrowing lets EXPECT_THROW check the exception type as well.
                throw;
            }
        },
        NSAssertionFailedException);
}

}  // namespace
