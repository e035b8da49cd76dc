// CThread: start, stop, waits, tear-down and the body guard.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "platform/wait.h"
#include "support/app_directory_guard.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "zozodi/base/CThread.h"
#include "zozodi/base/CThreadPool.h"
#include "zozodi/base/CWin32Thread.h"

namespace {

using namespace zozodi;

// Sleeps until there is work or it is told to stop, like the program's
// worker threads; counts the work it saw.
class Worker : public CRunnable {
public:
    CRefPtr<CWinHandle> work = CWinHandle::createEvent(false, false);
    CRefPtr<CWinHandle> done = CWinHandle::createEvent(false, false);
    std::atomic<int> items{0};

    // waitAny returns true when work is set or the wait times out and false once stop() has been
    // called, so the loop ends only on stop; the 5 returned becomes the exit code the first test
    // reads.
    int run() override {
        while (thread()->waitAny(work.get())) {
            ++items;
            platform::event_set(done->handle());
        }
        return 5;
    }
};

// Runs until released, ignoring stop requests.
class Busy : public CRunnable {
public:
    CRefPtr<CWinHandle> release = CWinHandle::createEvent(true, false);
    int run() override {
        // Waiting on release alone never sees a stop request, so the thread runs until the test
        // sets release; the tests use this to make stop and Destroy meet a thread that will not
        // end.
        platform::wait_forever(release->handle());
        return 0;
    }
};

// Tells the test when it is destroyed.
class Tracked : public CRunnable {
public:
    explicit Tracked(std::atomic<int>& destroyed) : destroyed_(destroyed) {}
    ~Tracked() override { ++destroyed_; }
    // Records the kernel name and priority level of the thread that runs it; level starts at 99,
    // so a job that never ran shows up.
    int run() override {
        name = platform::thread_name(platform::get_current_thread());
        level = platform::get_thread_priority_level(platform::get_current_thread());
        return 0;
    }
    std::string name;
    int level = 99;

private:
    std::atomic<int>& destroyed_;
};

// Relies on CThread::create returning a CWin32Thread; the cast gives the tests the platform handle
// for exit codes and priority reads.
platform::Handle handleOf(CThread* t) { return static_cast<CWin32Thread*>(t)->handle(); }

TEST(CThread, WorkerWakesOnWorkAndEndsOnStop) {
    CRefPtr<Worker> worker(new Worker);
    CThread* t = CThread::create(worker.get(), "RouteManager", false, 0, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(worker->thread(), t);
    for (int i = 1; i <= 3; ++i) {
        platform::event_set(worker->work->handle());
        // Waiting on done before reading items keeps the check from racing the worker: after the
        // i-th set, items is exactly i.
        platform::wait_forever(worker->done->handle());
        EXPECT_EQ(worker->items.load(), i);
    }
    EXPECT_TRUE(t->wait(0));  // still running
    t->stop();
    // wait returns false once the thread has ended, while the true from wait(0) above meant its
    // timeout ran out.
    EXPECT_FALSE(t->wait(platform::infinite));
    EXPECT_EQ(platform::thread_exit_code(handleOf(t), 0), 5);
    // With the thread already ended Destroy returns 0 and unlinks the runnable, so
    // worker->thread() becomes null.
    EXPECT_EQ(CThread::Destroy(t, true, 0), 0);
    EXPECT_EQ(worker->thread(), nullptr);
}

TEST(CThread, WaitAnyIsFalseOnlyOnceStopped) {
    CRefPtr<Busy> busy(new Busy);
    CThread* t = CThread::create(busy.get(), "waits", false, 0, 0);
    ASSERT_NE(t, nullptr);
    CRefPtr<CWinHandle> event = CWinHandle::createEvent(false, false);

    EXPECT_TRUE(t->waitAny(event.get(), 0));  // time ran out
    platform::event_set(event->handle());
    EXPECT_TRUE(t->waitAny(event.get(), 0));  // the event
    t->stop();
    platform::event_set(event->handle());
    EXPECT_FALSE(t->waitAny(event.get(), 0));  // stop wins over the event
    EXPECT_FALSE(t->waitAny(event.get()));     // and stays set
    EXPECT_FALSE(t->waitAny(nullptr, 0));

    platform::event_set(busy->release->handle());
    EXPECT_EQ(CThread::Destroy(t, false, platform::infinite), 0);
}

TEST(CThread, DestroyingABusyThreadReportsTheTimeoutAndKeepsTheObject) {
    navtest::LogCapture log;
    CRefPtr<Busy> busy(new Busy);
    CThread* t = CThread::create(busy.get(), "GPSdataReader", false, 0, 0);
    ASSERT_NE(t, nullptr);
    // A zero timeout on a thread that has not ended makes Destroy return 1, log it and keep the
    // thread object, so the test can still read its name and call Destroy again later.
    EXPECT_EQ(CThread::Destroy(t, true, 0), 1);
    EXPECT_TRUE(log.contains("timeout (0 ms) while waiting on thread; memory not freed"));
    EXPECT_TRUE(t->name() == "GPSdataReader");  // the object is still there
    EXPECT_EQ(busy->thread(), t);

    platform::event_set(busy->release->handle());
    EXPECT_EQ(CThread::Destroy(t, false, platform::infinite), 0);
    EXPECT_EQ(busy->refCount(), 1);  // the thread let go of the runnable
}

TEST(CThread, StartsWithTheDefaultStackAndClampedLevels) {
    navtest::LogCapture log;
    CRefPtr<Busy> busy(new Busy);
    // A requested stack size of 0 starts the thread with 65536 bytes, as the log line shows, while
    // stackSize() still reports the 0 that was asked for.
    CThread* t = CThread::create(busy.get(), "MainThread", false, 2, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(log.contains("CWin32Thread::CWin32Thread(MainThread, prio 2, stack size 65536): "));
    EXPECT_EQ(t->stackSize(), 0);
    EXPECT_EQ(platform::get_thread_priority_level(handleOf(t)), 2);

    const struct {
        int set;
        int expected;
    } cases[] = {{7, 3}, {3, 3}, {-1, -1}, {-9, -4}};
    for (const auto& c : cases) {
        t->setPriority(c.set);
        EXPECT_EQ(platform::get_thread_priority_level(handleOf(t)), c.expected) << "level " << c.set;
        EXPECT_EQ(t->priority(), c.expected);
    }
    platform::event_set(busy->release->handle());
    EXPECT_EQ(CThread::Destroy(t, true, platform::infinite), 0);
}

TEST(CThread, FailedCreationReturnsNullAndFreesAnUncountedRunnable) {
    navtest::LogCapture log;
    std::atomic<int> destroyed{0};
    // A stack size of -1 makes the start fail; the Tracked was passed with no reference held, so
    // create deletes it and destroyed reaches 1.
    EXPECT_EQ(CThread::create(new Tracked(destroyed), "AppInit", false, 0, -1), nullptr);
    EXPECT_TRUE(log.contains("CThread::create(AppInit): the thread could not be started"));
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(CThread::create(nullptr, "nothing", false, 0, 0), nullptr);
    EXPECT_EQ(CThread::Destroy(nullptr, true, 0), 0);
}

class Thrower : public CRunnable {
public:
    int run() override { throw std::runtime_error("disk gone"); }
};

TEST(CThread, AnExceptionEscapingTheBodyIsReportedAndEndsTheThreadWithMinusOne) {
    navtest::TempDir app;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    // The thread's exception report is written under the program folder, so pointing that at a
    // temporary folder lets the test find and read it.
    platform::set_app_directory(app.str());
    CRefPtr<Thrower> thrower(new Thrower);
    CThread* t = CThread::create(thrower.get(), "AudioPlayerW32", false, 0, 0);
    ASSERT_NE(t, nullptr);
    // The exception stays inside the thread: the thread ends, wait returns false and its exit code
    // is -1.
    EXPECT_FALSE(t->wait(platform::infinite));
    EXPECT_EQ(platform::thread_exit_code(handleOf(t), 0), -1);
    EXPECT_EQ(CThread::Destroy(t, false, 0), 0);

    ASSERT_TRUE(std::filesystem::is_directory(app.path() / "debug"));
    std::string log;
    // Every file in the debug folder is concatenated, since the test does not fix the report's
    // file name.
    for (auto& entry : std::filesystem::directory_iterator(app.path() / "debug")) {
        std::ifstream in(entry.path());
        log.append(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(log.find("Technical information: disk gone"), std::string::npos) << log;
}

TEST(CThreadPool, WorkersDeleteThemselvesAndReleaseTheirRunnables) {
    std::atomic<int> destroyed{0};
    std::vector<CRefPtr<Tracked>> jobs;
    for (int i = 0; i < 8; ++i) {
        jobs.emplace_back(new Tracked(destroyed));
        ASSERT_TRUE(CThreadPool::startWorker(jobs.back().get(), 1));
    }
    // wait_for_all_threads returns once every worker has ended, so each job's recorded name, level
    // and reference count are final before they are read.
    ASSERT_TRUE(platform::wait_for_all_threads(platform::infinite));
    for (auto& job : jobs) {
        EXPECT_EQ(job->name, "CThreadPool worker");
        EXPECT_EQ(job->level, 1);
        EXPECT_EQ(job->refCount(), 1);  // only ours is left
        EXPECT_EQ(job->thread(), nullptr);
    }
    jobs.clear();
    EXPECT_EQ(destroyed.load(), 8);

    // A job nobody else holds goes with its worker.
    ASSERT_TRUE(CThreadPool::startWorker(new Tracked(destroyed), 1));
    ASSERT_TRUE(platform::wait_for_all_threads(platform::infinite));
    // The worker held the only reference and released it as it ended, so the count reaches 9 with
    // no reset by the test.
    EXPECT_EQ(destroyed.load(), 9);
}

}  // namespace
