#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "platform/event.h"
#include "platform/thread.h"
#include "platform/wait.h"
#include "support/MainThreadStandIn.h"
#include "zozodi/base/CThread.h"
#include "zozodi/base/CWinHandle.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/CMainThreadProc.h"
#include "zozodi/framework/MainThreadCall.h"

using zozodi::MainThreadCallResult;
using zozodi::run_on_main_thread;

namespace {

// The main threads here are all created under the name "MainThread", so this name shows where the
// work actually ran.
std::string currentThreadName() { return platform::thread_name(platform::get_current_thread()); }

// With no thread attached, the call refuses at once rather than waiting out the 5000 ms, and it
// never runs the work.
TEST(MainThreadCallTest, RefusedAtOnceWithoutAMainThread) {
    ASSERT_FALSE(zozodi::main_thread_running());
    bool ran = false;
    EXPECT_EQ(run_on_main_thread([&] { ran = true; }, 5000), MainThreadCallResult::notRunning);
    EXPECT_FALSE(ran);
}

TEST(MainThreadCallTest, WorkRunsOnTheMainThreadAndFailuresComeBack) {
    navtest::MainThreadStandIn mainThread;
    ASSERT_TRUE(zozodi::main_thread_running());
    std::string ranOn;
    EXPECT_EQ(run_on_main_thread([&] { ranOn = currentThreadName(); }, 5000), MainThreadCallResult::done);
    EXPECT_EQ(ranOn, "MainThread");
    // The exception is thrown on the main thread but reaches this caller with its type kept.
    EXPECT_THROW(run_on_main_thread([] { throw std::runtime_error("work failed"); }, 5000), std::runtime_error);
    // The loop survived the failure.
    bool again = false;
    EXPECT_EQ(run_on_main_thread([&] { again = true; }, 5000), MainThreadCallResult::done);
    EXPECT_TRUE(again);
}

// A main thread that is attached but does not get round to dispatching in
// time: the caller gives up, and the work must not run behind its back later.
TEST(MainThreadCallTest, WorkNotTakenUpInTimeNeverRuns) {
    // BusyMain attaches, raises its flag and then blocks on the release event before its one
    // dispatch, so work posted in the meantime sits in the queue.
    struct BusyMain : zozodi::CRunnable {
        zozodi::CRefPtr<zozodi::CWinHandle> release = zozodi::CWinHandle::createEvent(true, false);
        std::atomic<bool> attached{false};
        int run() override {
            zozodi::attach_main_thread();
            attached = true;
            platform::wait_forever(release->handle());
            zozodi::mainEQ().dispatch();
            zozodi::detach_main_thread();
            return 0;
        }
    };
    zozodi::CRefPtr<BusyMain> busy(new BusyMain);
    zozodi::CThread* thread = zozodi::CThread::create(busy.get(), "MainThread", false, 0, 0);
    while (!busy->attached) platform::sleep_ms(1);
    std::atomic<bool> ran{false};
    // The 20 ms run out while BusyMain is blocked. Its later dispatch must drop the abandoned
    // work, which the check that ran stays false confirms.
    EXPECT_EQ(run_on_main_thread([&] { ran = true; }, 20), MainThreadCallResult::timedOut);
    platform::event_set(busy->release->handle());
    // After the release, run() dispatches and detaches, so once Destroy has waited for the thread
    // no main thread is registered.
    zozodi::CThread::Destroy(thread, false, 5000);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(zozodi::main_thread_running());
}

// The application's main thread takes the work up between its passes.
TEST(MainThreadCallTest, TheApplicationMainThreadTakesTheWorkUp) {
    zozodi::CRefPtr<zozodi::CMainThreadProc> proc(new zozodi::CMainThreadProc);
    zozodi::CThread* thread = zozodi::CThread::create(proc.get(), "MainThread", false, 0, 0);
    // Polls for up to about 5000 ms until the proc has attached itself.
    for (int i = 0; i < 5000 && !zozodi::main_thread_running(); ++i) platform::sleep_ms(1);
    std::string ranOn;
    EXPECT_EQ(run_on_main_thread([&] { ranOn = currentThreadName(); }, 5000), MainThreadCallResult::done);
    EXPECT_EQ(ranOn, "MainThread");
    zozodi::CThread::Destroy(thread, true, 5000);
    EXPECT_FALSE(zozodi::main_thread_running());
}

TEST(MainThreadCallTest, CalledOnTheMainThreadRunsAtOnce) {
    navtest::MainThreadStandIn mainThread;
    MainThreadCallResult inner = MainThreadCallResult::notRunning;
    // The inner call runs on the main thread with a timeout of 0. It can only report done if it
    // runs the work directly, because queued work could not be dispatched while the main thread is
    // busy inside this call.
    ASSERT_EQ(run_on_main_thread([&] { inner = run_on_main_thread([] {}, 0); }, 5000), MainThreadCallResult::done);
    EXPECT_EQ(inner, MainThreadCallResult::done);
}

}  // namespace
