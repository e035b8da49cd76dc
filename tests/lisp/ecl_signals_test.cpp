// The run time leaves the program's signal handling alone: its handlers stay
// installed, blocked signals stay blocked, and floating-point division by
// zero gives an infinity on the Lisp thread.
#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>

#include "lisp_thread.h"

using navtest::ChildChecks;
using navtest::LispThread;

namespace {

// An empty handler: only its address matters, since it marks a disposition as the program's own in
// has_program_handler.
void program_handler(int, siginfo_t*, void*) {}

// Each of these gets program_handler in the child before the run time starts, and each is checked
// again after the start and a boot on another thread.
const int program_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGINT, SIGTERM, SIGPIPE, SIGCHLD};

// Passing a null new action only reads the disposition; the check needs both the SA_SIGINFO form
// and this very function, so a handler that was replaced, or reinstalled in the plain sa_handler
// form, counts as lost.
bool has_program_handler(int sig) {
    struct sigaction now{};
    sigaction(sig, nullptr, &now);
    return (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == program_handler;
}

// The mask belongs to the calling thread, so the test asks on the Lisp thread and on the main
// thread; a null set with SIG_SETMASK changes nothing.
bool sigterm_blocked() {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, SIGTERM) == 1;
}

TEST(EclSignals, TheProgramsHandlersAndBlockedSignalsSurviveTheStart) {
    // The threadsafe style runs the child as a fresh run of the test program, so its handlers and
    // mask are set before anything of the run time is started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ChildChecks checks;
            struct sigaction sa{};
            sa.sa_sigaction = program_handler;
            sa.sa_flags = SA_SIGINFO;
            sigemptyset(&sa.sa_mask);
            for (int sig : program_signals) sigaction(sig, &sa, nullptr);
            sigset_t close;
            sigemptyset(&close);
            sigaddset(&close, SIGTERM);
            pthread_sigmask(SIG_BLOCK, &close, nullptr);

            checks.expect(navcore::start_lisp_runtime(), "the run time starts");
            navtest::run_on_new_thread([&] {
                // This thread is created after SIGTERM was blocked on the main thread; the check
                // below shows that booting here left that block in place.
                navcore::Ecl::instance().ensure_booted(0);
                checks.expect(navcore::Ecl::instance().booted(), "boots");
                checks.expect(sigterm_blocked(), "SIGTERM blocked on the Lisp thread");
            });
            for (int sig : program_signals)
                checks.expect(has_program_handler(sig), std::string("handler kept for ") + strsignal(sig));
            checks.expect(sigterm_blocked(), "SIGTERM blocked on the main thread");
            checks.exit();
        },
        testing::ExitedWithCode(0), "");
}

// x is bound at run time, so the division and the product happen when the form runs; 1d300 squared
// is 1d600, beyond the double range, so both forms must give an infinity rather than a
// floating-point error.
TEST(EclSignals, FloatingPointDivisionByZeroGivesAnInfinity) {
    LispThread::instance().run([] {
        navtest::LogCapture log;
        EXPECT_EQ(navtest::eval_to_string("(let ((x 0.0)) (ext:float-infinity-p (/ 1.0 x)))"), "T");
        EXPECT_EQ(navtest::eval_to_string("(let ((x 1d300)) (ext:float-infinity-p (* x x)))"), "T");
        // With no error logged, the infinities came from the arithmetic itself and not from a
        // handled Lisp error.
        EXPECT_FALSE(log.contains("ecl: error"));
    });
}

}  // namespace
