// The boot of the Lisp run time: what it sets up, the thread it binds the
// run time to, and the ways it can fail. Boots that need a process of their
// own (routing off, no run time, a program folder of their own) run as
// death-test children.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "lisp_thread.h"
#include "navcore/env.h"
#include "navcore/errors.h"

using navtest::ChildChecks;
using navtest::LispThread;
using navtest::LogCapture;

namespace {

// True when any line contains text anywhere in it, not only as a whole line.
bool logged(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

void set_routing_enabled(bool enabled) {
    // The write lock is held for the whole assignment, so other threads never see a half-written
    // environment.
    navcore::Env_write_lock lock;
    lock.env().routing_enabled = enabled;
}

class EclBootChild : public testing::Test {
protected:
    // The threadsafe style runs each death-test child from a freshly started test binary, so each
    // child boots a run time of its own without any earlier boot.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(EclBootChild, WithRoutingDisabledTheBootLeavesTheRunTimeAlone) {
    EXPECT_EXIT(
        {
            ChildChecks checks;
            navcore::start_lisp_runtime();
            set_routing_enabled(false);
            navtest::run_on_new_thread([&] {
                LogCapture log;
                navcore::Ecl& ecl = navcore::Ecl::instance();
                // With routing off, this call neither boots nor marks the boot as failed. The boot
                // stays pending, as the next thread shows.
                ecl.ensure_booted(0);
                checks.expect(!ecl.booted() && !ecl.boot_failed(), "no boot while routing is off");
                checks.expect(!log.contains("Ecl::boot"), "nothing logged by a boot");
            });
            // The boot is still pending: with routing back on it runs.
            set_routing_enabled(true);
            navtest::run_on_new_thread([&] {
                // A new thread performs the first real boot here, so the run time binds to that
                // thread.
                navcore::Ecl::instance().ensure_booted(0);
                checks.expect(navcore::Ecl::instance().booted(), "boots once routing is on");
            });
            checks.exit();
        },
        testing::ExitedWithCode(0), "");
}

// The run time is never started in this child. The boot fails, routing is switched off in the
// environment, and every later Lisp call turns into a no-op.
TEST_F(EclBootChild, WithoutTheRunTimeStartedTheBootFailsAndDisablesRouting) {
    EXPECT_EXIT(
        {
            ChildChecks checks;
            navtest::run_on_new_thread([&] {
                LogCapture log;
                navcore::Ecl& ecl = navcore::Ecl::instance();
                ecl.ensure_booted(0);
                checks.expect(log.contains("Ecl::boot() blew up, disabling router"), "the failure is logged");
                checks.expect(ecl.boot_failed() && !ecl.booted(), "boot failed is set");
                checks.expect(!navcore::Env_ref::get().routing_enabled, "routing is off in this thread");
                // Later calls do nothing, and Lisp stays untouched.
                ecl.ensure_booted(0);
                // A failed boot makes eval give NIL without touching Lisp. With gc,
                // Ecl::collections() stays at zero.
                checks.expect(ecl.eval("(+ 1 2)") == ECL_NIL, "eval gives NIL");
                ecl.gc(true);
                checks.expect(navcore::Ecl::collections() == 0, "no collection");
            });
            checks.exit();
        },
        testing::ExitedWithCode(0), "");
}

// A navcore-lib.lisp in the program folder is loaded at boot. Its forms run in order until the
// first error, whose message is logged, and the load itself logs NIL. Its defun overrides the
// module's print-bindings.
TEST_F(EclBootChild, TheLibraryFileReplacesDefinitionsAndStopsAtItsFirstError) {
    EXPECT_EXIT(
        {
            ChildChecks checks;
            navtest::TempDir folder;
            folder.write("navcore-lib.lisp",
                         "(defun print-bindings () (se-log 1 (format nil \"bindings from the file\")) nil)\n"
                         "(defvar *before-the-error* 1)\n"
                         "(error \"the file is broken here\")\n"
                         "(defvar *after-the-error* 2)\n");
            platform::set_app_directory(folder.str());
            navcore::start_lisp_runtime();
            navtest::run_on_new_thread([&] {
                LogCapture log;
                navcore::Ecl& ecl = navcore::Ecl::instance();
                ecl.ensure_booted(0);
                checks.expect(ecl.booted(), "the boot completes");
                checks.expect(log.contains("ecl: error: the file is broken here"), "the error is logged");
                checks.expect(log.contains("Ecl::load(navcore-lib.lisp): NIL"), "the load is logged");
                checks.expect(navtest::eval_to_string("(boundp '*before-the-error*)") == "T", "kept before the error");
                checks.expect(navtest::eval_to_string("(boundp '*after-the-error*)") == "NIL", "skipped after it");
                LogCapture after;
                ecl.eval("(print-bindings)");
                checks.expect(after.contains("bindings from the file"), "the file's definition replaced the module's");
            });
            checks.exit();
        },
        testing::ExitedWithCode(0), "");
}

TEST(EclBoot, SetsUpTheRunTimeInOrderOnTheLispThread) {
    LispThread& lisp = LispThread::instance();
    const std::vector<std::string>& log = lisp.boot_log();
    // The markers the boot logs, in the order they must appear.
    const char* progress[] = {"p0", "p1", "p1a", "p1aa", "p1b", "p1c", "p1d", "p2", "p3",
                              "p4", "p4.2", "p4.3", "p5", "p6", "p7", "p8", "p9", "p10", "p11"};
    size_t at = 0;
    for (const char* step : progress) {
        std::string line = std::string("Ecl::boot(): ") + step;
        // The search starts just after the previous marker's line, so a marker logged before its
        // predecessor counts as missing.
        auto found = std::find(log.begin() + static_cast<std::ptrdiff_t>(at), log.end(), line);
        ASSERT_NE(found, log.end()) << line << " missing or out of order";
        at = static_cast<size_t>(found - log.begin()) + 1;
    }
    // The boot logs a line starting "Ecl::boot(): gc h " for the collector.
    EXPECT_TRUE(logged(log, "Ecl::boot(): gc h "));
    // No navcore-lib.lisp in the folder: nothing loaded, nothing reported.
    EXPECT_FALSE(logged(log, "Ecl::load("));
    EXPECT_FALSE(logged(log, "ecl: error"));

    // run executes on the Lisp thread, the one the boot bound the run time to.
    lisp.run([] {
        navcore::Ecl& ecl = navcore::Ecl::instance();
        EXPECT_TRUE(ecl.booted());
        // The protect tag is the symbol NAVCORE-PROTECT-TAG interned in CL-USER, and it must not
        // be NIL.
        EXPECT_EQ(ecl.protect_tag(), ecl.eval("(find-symbol \"NAVCORE-PROTECT-TAG\" \"CL-USER\")"));
        EXPECT_NE(ecl.protect_tag(), ECL_NIL);
        struct Case {
            const char* form;
            const char* printed;
        };
        // Each form is checked by its printed value: the default package, the features pushed at
        // boot, print-circle, and one function from the Prolog module's last file.
        const Case cases[] = {
            {"(package-name *package*)", "COMMON-LISP-USER"},
            {"(and (member :wince *features*) (member :paiprolog *features*) t)", "T"},
            {"*print-circle*", "T"},
            // The Prolog engine's module ran to its last file.
            {"(and (fboundp 'paiprolog::rename-variables) t)", "T"},
        };
        for (const Case& c : cases) EXPECT_EQ(navtest::eval_to_string(c.form), c.printed) << c.form;
    });
}

TEST(EclBoot, TheProgramFolderReachesLispExactly) {
    LispThread& lisp = LispThread::instance();
    // The folder's name holds a space and a double quote.
    const std::string folder = lisp.program_folder().string();
    lisp.run([&] {
        // Lisp sees the folder with a trailing slash. The src logical host translates to files
        // directly inside it, quote and space intact.
        EXPECT_EQ(navtest::eval_to_string("*application-directory*"), folder + "/");
        EXPECT_EQ(navtest::eval_to_string("(namestring (translate-logical-pathname \"src:rules.lisp\"))"),
                  folder + "/rules.lisp");
    });
    // The log shows the engine's own (device) form of the folder.
    std::string device = folder;
    // The boot log writes the folder with backslashes, followed by " (0)".
    std::replace(device.begin(), device.end(), '/', '\\');
    EXPECT_TRUE(logged(lisp.boot_log(), "Ecl::boot(): " + device + " (0)"));
}

TEST(EclBoot, RunsTheMessageEngineAndSendsLispOutputToTheLog) {
    LispThread& lisp = LispThread::instance();
    // The message engine ran after the Prolog engine, to its last file.
    const std::vector<std::string>& log = lisp.boot_log();
    auto p8 = std::find(log.begin(), log.end(), "Ecl::boot(): p8");
    auto p9 = std::find(log.begin(), log.end(), "Ecl::boot(): p9");
    ASSERT_NE(p9, log.end());
    // p8 comes before p9, which puts the message engine after the Prolog engine.
    EXPECT_LT(p8, p9);
    lisp.run([] {
        EXPECT_EQ(navtest::eval_to_string("(list (fboundp 'update-hint-index) ban_via)"),
                  "(T BAN_MIDDLE_1)");
        // Standard output reaches the engine log one line at a time; an
        // unfinished line waits for its end.
        LogCapture captured;
        // "~&" starts a fresh line and "two" is left unfinished until the second format ends it.
        // The captured lines therefore show "two and three" as a single line.
        navcore::Ecl::instance().eval(
            "(progn (format t \"~&;;; Warning: one~%two\") (format t \" and three~%\") (get-key-point 4))");
        EXPECT_TRUE(captured.contains("se-log 1: ;;; Warning: one"));
        EXPECT_TRUE(captured.contains("se-log 1: two and three"));
        EXPECT_TRUE(captured.contains("se-log 1: ;;; Warning: *key-points* nil in get-key-point 4"));
        // A failing rule run shows in the log: the pass reports it and goes on.
        LogCapture rules;
        // The form swaps in a rule that always errors and a plain key-point fetcher, then runs one
        // match-point pass. In the unwind-protect cleanup it puts back the old definitions, or
        // unbinds them if there were none, so later tests see the module as booted.
        navcore::Ecl::instance().eval(
            "(let ((rules (and (fboundp 'paiprolog::match-point/0) (fdefinition 'paiprolog::match-point/0)))"
            "      (fetch (and (fboundp 'retrieve-key-point) (fdefinition 'retrieve-key-point))))"
            "  (unwind-protect"
            "       (progn"
            "         (setf (fdefinition 'paiprolog::match-point/0) #'(lambda (cont) cont (error \"rule 7 broke\"))"
            "               (fdefinition 'retrieve-key-point) #'(lambda (i) (make-key-point :index i)))"
            "         (let ((*key-points* (make-array 2 :initial-element nil))"
            "               (*current-key-point-index* 1) (*current-pass-number* 1))"
            "           (match-point nil)))"
            "    (if rules (setf (fdefinition 'paiprolog::match-point/0) rules)"
            "        (fmakunbound 'paiprolog::match-point/0))"
            "    (if fetch (setf (fdefinition 'retrieve-key-point) fetch) (fmakunbound 'retrieve-key-point))))");
        EXPECT_TRUE(rules.contains("se-log 1: ;;; Error: rule 7 broke in match-point/0"));
        EXPECT_TRUE(rules.contains("se-log 1: ;;; Point stack: NIL"));
    });
}

TEST(EclBoot, BindsTheRunTimeToTheBootThread) {
    LispThread& lisp = LispThread::instance();
    lisp.run([] {
        LogCapture log;
        // On the boot thread an already booted run time logs nothing again.
        navcore::Ecl::instance().ensure_booted(0);
        EXPECT_TRUE(log.lines().empty());
    });
    EXPECT_EQ(navcore::Ecl::instance().boot_thread_id(), lisp.thread_id());
    std::string failure;
    // Another thread calling ensure_booted trips the check that the caller is the boot thread.
    // That check throws E_assertion_failed with the check's text.
    std::thread other([&] {
        try {
            navcore::Ecl::instance().ensure_booted(0);
        } catch (const navcore::E_assertion_failed& e) {
            failure = e.what();
        }
    });
    other.join();
    EXPECT_NE(failure.find("boot_thread_id == GetCurrentThreadId()"), std::string::npos) << failure;
}

}  // namespace
