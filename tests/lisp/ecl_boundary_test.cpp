// Failures crossing between the engine and Lisp: an engine function that
// fails inside a Lisp call reaches the engine caller as its own exception,
// C++ objects on both sides end properly, and later Lisp calls work. Also
// the engine functions whose effects are seen from the engine side.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "lisp_thread.h"
#include "navcore/engine_functions.h"
#include "navcore/errors.h"
#include "navcore/mutex.h"
#include "navcore/named_mutex.h"
#include "platform/log_sinks.h"

using navtest::LispThread;
using navtest::LogCapture;

namespace {

navcore::Named_mutex& test_mutex() {
    // A function-local static, so every test in this file shares the one named mutex.
    static navcore::Named_mutex mutex("lisp-test");
    return mutex;
}

// Counts the objects it made that have not ended yet.
struct Counted {
    // Inline static, so the count is shared by every Counted made in this file and needs no
    // out-of-class definition.
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
};

cl_object failing_engine_function(cl_object) {
    // The lambda's Counted is alive when the exception is thrown; the test checks that unwinding
    // ends it.
    return navcore::run_engine_function("TEST-FAILING-FUNCTION", []() -> cl_object {
        Counted inside;
        throw std::runtime_error("the map is gone");
    });
}

void define_failing_function() {
    // The function is registered to Lisp with one argument. The double cast changes the function
    // pointer's type first to a generic function pointer, then to the run time's fixed-arity type.
    navcore::define_engine_function(
        "TEST-FAILING-FUNCTION",
        reinterpret_cast<cl_objectfn_fixed>(reinterpret_cast<void (*)()>(&failing_engine_function)), 1);
}

TEST(EclBoundary, AnEngineFailureReachesTheEngineCallerAndReleasesItsLocks) {
    LispThread& lisp = LispThread::instance();
    lisp.run([] {
        define_failing_function();
        navcore::Ecl& ecl = navcore::Ecl::instance();
        {
            navcore::Mutex_guard guard(test_mutex());
            Counted outside;
            // The engine's runtime_error crosses the Lisp frames of eval with its original text.
            // The catch checks that text and rethrows for EXPECT_THROW.
            EXPECT_THROW(
                {
                    try {
                        ecl.eval("(let ((x 1)) (+ x (test-failing-function x)))");
                    } catch (const std::runtime_error& e) {
                        EXPECT_STREQ(e.what(), "the map is gone");
                        throw;
                    }
                },
                std::runtime_error);
            // 1 means the object inside the failing function has ended while this one is still in
            // scope.
            EXPECT_EQ(Counted::alive, 1);  // the one out here
        }
        EXPECT_EQ(Counted::alive, 0);
    });
    // The guard went with its scope: another thread takes the mutex.
    std::thread other([] { navcore::Mutex_guard guard(test_mutex()); });
    other.join();
    lisp.run([] { EXPECT_EQ(navtest::eval_to_string("(+ 40 2)"), "42"); });
}

TEST(EclBoundary, AFailureLispHandlesItselfStaysInLisp) {
    LispThread::instance().run([] {
        define_failing_function();
        LogCapture log;
        // Lisp catches the engine failure itself: ignore-errors gives NIL, and the condition
        // prints as "<name> failed: <message>". Nothing is logged as a Lisp error.
        EXPECT_EQ(navtest::eval_to_string("(ignore-errors (test-failing-function 1))"), "NIL");
        EXPECT_EQ(navtest::eval_to_string("(handler-case (test-failing-function 1) (error (e) (princ-to-string e)))"),
                  "TEST-FAILING-FUNCTION failed: the map is gone");
        // Nothing kept over for the next call.
        EXPECT_EQ(navtest::eval_to_string("(+ 1 1)"), "2");
        EXPECT_FALSE(log.contains("ecl: error"));
    });
}

TEST(EclBoundary, EngineChecksInsideLispReachTheCallerAsAssertionFailures) {
    struct Case {
        const char* form;
        const char* check;
    };
    // Each form breaks an engine check: a non-string or nil message, or a wrong map-id argument.
    // The caught E_assertion_failed must quote that check.
    const Case cases[] = {
        {"(se-log 1 nil)", "message != OBJNULL && message != Cnil"},
        {"(se-log 1 42)", "x->base_string.t == t_base_string"},
        {"(map-id 7)", "\"false\""},
        {"(map-id nil)", "\"false\""},
        {"(navcore-error-hook nil nil 'not-a-string)", "x->base_string.t == t_base_string"},
    };
    LispThread::instance().run([&] {
        for (const Case& c : cases) {
            std::string failure;
            try {
                navcore::Ecl::instance().eval(c.form);
            } catch (const navcore::E_assertion_failed& e) {
                failure = e.what();
            }
            EXPECT_NE(failure.find(c.check), std::string::npos) << c.form << ": " << failure;
            // After each failed check the run time must still evaluate forms.
            EXPECT_EQ(navtest::eval_to_string("(itoa 12)"), "12") << "after " << c.form;
        }
    });
}

TEST(EclBoundary, SeLogWritesTheMessageAtItsLevel) {
    LispThread::instance().run([] {
        LogCapture log;
        // se-log gives T and writes "se-log <level>: <text>". The Cyrillic text shows non-ASCII
        // passes through.
        EXPECT_EQ(navtest::eval_to_string("(se-log 2 (format nil \"turn in ~a m onto ~a\" 300 \"Lange Gasse\"))"), "T");
        EXPECT_EQ(navtest::eval_to_string("(se-log 1 \"Улица Ленина\")"), "T");
        EXPECT_TRUE(log.contains("se-log 2: turn in 300 m onto Lange Gasse"));
        EXPECT_TRUE(log.contains("se-log 1: Улица Ленина"));
    });
}

struct Counting_sink : platform::LogSink {
    // Counts the flush calls the registry passes on to this sink.
    int flushes = 0;
    void flush() override { ++flushes; }
};

TEST(EclBoundary, TheErrorHookLogsAndFlushesTheLogSinks) {
    Counting_sink sink;
    // The sink lives on this test's stack, so it is removed from the registry before the test
    // returns.
    platform::LogSinkRegistry::instance().add(&sink);
    LispThread::instance().run([] {
        LogCapture log;
        // The hook gives NIL, logs the message with its own prefix, and flushes every registered
        // sink.
        EXPECT_EQ(navtest::eval_to_string("(navcore-error-hook 1 2 (format nil \"rule ~a failed\" 9))"), "NIL");
        EXPECT_TRUE(log.contains("Ecl::navcore_error_hook(): exception rule 9 failed"));
    });
    platform::LogSinkRegistry::instance().remove(&sink);
    EXPECT_GE(sink.flushes, 1);
}

// Nothing installs it (this run time has no abort hook), but it is the
// engine's answer to a run-time abort.
TEST(EclBoundary, TheAbortHandlerThrowsTheRunTimesMessage) {
    struct Case {
        const char* message;
        const char* text;
    };
    // A null message is reported as "?".
    const Case cases[] = {{"heap exhausted", "heap exhausted"}, {nullptr, "?"}};
    for (const Case& c : cases) {
        LogCapture log;
        std::string what;
        try {
            // The handler logs the message and throws E_ecl_abort, whose text carries the
            // "ecl-abort-error: " prefix.
            navcore::navcore_ecl_abort_handler(c.message);
        } catch (const navcore::E_ecl_abort& e) {
            what = e.what();
        }
        EXPECT_NE(what.find(std::string("ecl-abort-error: ") + c.text), std::string::npos) << what;
        EXPECT_TRUE(log.contains(std::string("navcore_ecl_abort_handler(): ") + c.text));
    }
}

TEST(EclBoundary, ThePerformanceCounterRunsForward) {
    LispThread::instance().run([] {
        // The frequency is a positive double-float, and two counter reads in a row never go
        // backwards.
        EXPECT_EQ(navtest::eval_to_string("(let ((f (query-perf-counter-frequency))) (and (typep f 'double-float) (> f 0)))"),
                  "T");
        EXPECT_EQ(navtest::eval_to_string("(let* ((a (query-perf-counter)) (b (query-perf-counter))) (<= a b))"), "T");
    });
}

}  // namespace
