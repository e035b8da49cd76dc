// CTimerSync: ticking, suspension mid-period, stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/thread.h"
#include "platform/wait.h"
#include "zozodi/base/CFunctionTimer.h"
#include "zozodi/base/CTimerSync.h"

namespace {

using namespace zozodi;

class Recorder : public CTimerSync {
public:
    explicit Recorder(std::atomic<int>* destroyed = nullptr) : destroyed_(destroyed) {}
    ~Recorder() override {
        if (destroyed_) ++*destroyed_;
    }
    void onTimer(int counter) override {
        std::lock_guard<std::mutex> lock(mutex_);
        counters_.push_back(counter);
        times_.push_back(std::chrono::steady_clock::now());
        platform::event_set(ticked->handle());
    }
    std::vector<int> counters() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return counters_;
    }
    std::chrono::steady_clock::time_point lastTick() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return times_.back();
    }
    CRefPtr<CWinHandle> ticked = CWinHandle::createEvent(false, false);

private:
    mutable std::mutex mutex_;
    std::vector<int> counters_;
    std::vector<std::chrono::steady_clock::time_point> times_;
    std::atomic<int>* destroyed_;
};

TEST(CTimerSync, CountsDeliveredTicksFromZeroAndEndsOnStop) {
    std::atomic<int> destroyed{0};
    CRefPtr<Recorder> timer(new Recorder(&destroyed));
    timer->setPeriod(1);
    timer->setPriority(-1);
    timer->start();
    while (timer->counters().size() < 3) platform::wait_forever(timer->ticked->handle());
    EXPECT_TRUE(timer->isRunning());
    timer->stop();
    ASSERT_TRUE(platform::wait_for_all_threads(platform::infinite));
    EXPECT_FALSE(timer->isRunning());
    const std::vector<int> counters = timer->counters();
    for (size_t i = 0; i < counters.size(); ++i) EXPECT_EQ(counters[i], static_cast<int>(i));
    EXPECT_EQ(timer->refCount(), 1);  // the thread let go of the timer
    timer.reset();
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(CTimerSync, SuspendedMidPeriodSkipsThatTickAndResumesAfterAFullPeriod) {
    CRefPtr<Recorder> timer(new Recorder);
    timer->setPeriod(60 * 60 * 1000);
    timer->start();
    timer->suspend(true);  // in the middle of an hour-long period
    // A wrong timer ticks when woken; a right one goes to sleep at the gate.
    EXPECT_FALSE(platform::wait_for(timer->ticked->handle(), 50));
    EXPECT_TRUE(timer->counters().empty());

    const int period = 30;
    timer->setPeriod(period);
    const auto resumed = std::chrono::steady_clock::now();
    timer->suspend(false);
    platform::wait_forever(timer->ticked->handle());
    EXPECT_GE(timer->lastTick() - resumed, std::chrono::milliseconds(period - 1));
    // A loaded machine may deliver a second tick before we look: only the
    // first one matters here.
    const std::vector<int> counters = timer->counters();
    ASSERT_FALSE(counters.empty());
    EXPECT_EQ(counters.front(), 0);

    timer->stop();
    ASSERT_TRUE(platform::wait_for_all_threads(platform::infinite));
}

TEST(CTimerSync, StartResumesASuspendedTimerAndRestartsAStoppedOne) {
    CRefPtr<Recorder> timer(new Recorder);
    timer->setPeriod(1);
    timer->start();
    platform::wait_forever(timer->ticked->handle());
    timer->suspend(true);
    EXPECT_FALSE(timer->isRunning());
    timer->start();
    EXPECT_TRUE(timer->isRunning());
    platform::wait_forever(timer->ticked->handle());

    timer->stop();
    ASSERT_TRUE(platform::wait_for_all_threads(platform::infinite));
    const size_t before = timer->counters().size();
    timer->start();  // a new thread; the count goes on
    while (timer->counters().size() == before) platform::wait_forever(timer->ticked->handle());
    EXPECT_EQ(timer->counters()[before], static_cast<int>(before));
    timer->stop();
    ASSERT_TRUE(platform::wait_for_all_threads(platform::infinite));
}

// An owner that goes once stopAndWait has returned must never be reached by
// a tick: the wait covers a tick that is running when it is asked.
TEST(CTimerSync, StopAndWaitReturnsOnlyAfterTheRunningTickAndNoTickFollows) {
    CRefPtr<CWinHandle> entered = CWinHandle::createEvent(false, false);
    CRefPtr<CWinHandle> release = CWinHandle::createEvent(true, false);
    std::atomic<int> ticks{0};
    std::atomic<bool> tickDone{false};
    CRefPtr<CFunctionTimer> timer(new CFunctionTimer([&] {
        if (ticks++ == 0) {
            platform::event_set(entered->handle());
            platform::wait_forever(release->handle());
            tickDone = true;
        }
    }));
    timer->setPeriod(1);
    timer->start();
    platform::wait_forever(entered->handle());
    bool doneWhenReturned = false;
    int ticksWhenReturned = 0;
    std::thread stopper([&] {
        timer->stopAndWait();
        doneWhenReturned = tickDone.load();
        ticksWhenReturned = ticks.load();
    });
    platform::event_set(release->handle());
    stopper.join();
    EXPECT_TRUE(doneWhenReturned);
    timer->stopAndWait();  // a second wait on an ended timer returns at once
    ASSERT_TRUE(platform::wait_for_all_threads(platform::infinite));
    EXPECT_EQ(ticks.load(), ticksWhenReturned);
    EXPECT_EQ(timer->refCount(), 1);
}

}  // namespace
