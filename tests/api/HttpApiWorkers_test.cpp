#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/slowness.h"
#include "zozodi/api/HttpApiWorkers.h"

// Every call of sched_yield in this program is counted here before it goes
// to the kernel: the library's waits call it through this name.
namespace {
std::atomic<long> g_Yields{0};
}  // namespace

extern "C" int sched_yield() noexcept {
    g_Yields.fetch_add(1);
    return static_cast<int>(::syscall(SYS_sched_yield));
}

namespace {

using WorkersClock = std::chrono::steady_clock;

// Waits up to five seconds (longer in slow builds) for the condition.
template <class F>
bool becomesTrue(F condition) {
    const auto end = WorkersClock::now() + std::chrono::seconds(5) * navtest::kSlowness;
    while (!condition()) {
        if (WorkersClock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// A job handed to an idle worker must not wait for the worker to come back
// from giving its processor away: on a busy machine that is a round of
// other programs' time slices. Idle workers sleep until a job wakes one.
TEST(HttpApiWorkersTest, AnIdleWorkerSleepsUntilAJobWakesItInsteadOfYieldingItsProcessor) {
    zozodi::HttpApiWorkers workers(8);
    ASSERT_EQ(workers.started(), 8);
    std::atomic<int> done{0};
    // Let every worker reach its wait first.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const long before = g_Yields.load();
    for (int i = 0; i < 200; ++i) {
        workers.push([&done] { done.fetch_add(1); });
        ASSERT_TRUE(becomesTrue([&] { return done.load() == i + 1; })) << i;
        // The worker goes back to its wait before the next job comes.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    EXPECT_EQ(g_Yields.load() - before, 0);
    EXPECT_TRUE(workers.stop(5000));
}

// However the jobs come, each runs, and as many run at once as there are
// workers: jobs that hold their worker do not hold back the jobs behind
// them while a worker is free.
TEST(HttpApiWorkersTest, EveryJobRunsAndHeldWorkersDoNotHoldBackTheRest) {
    struct Case {
        const char* name;
        int held;    // jobs that wait until all of them run at once
        int quick;   // short jobs pushed behind them in one burst
        bool apart;  // the held jobs pushed one by one, each after the last one started
    };
    const Case cases[] = {
        {"a burst of short jobs", 0, 2000, false},
        {"every worker held by a burst", 8, 0, false},
        {"every worker held, one at a time", 8, 0, true},
        {"seven held, short jobs behind them", 7, 500, false},
    };
    for (const Case& c : cases) {
        zozodi::HttpApiWorkers workers(8);
        ASSERT_EQ(workers.started(), 8);
        std::atomic<int> running{0};
        std::atomic<int> done{0};
        std::atomic<bool> release{false};
        for (int i = 0; i < c.held; ++i) {
            workers.push([&] {
                running.fetch_add(1);
                // All held jobs together, or none: a job left in the queue
                // while a worker sleeps shows as a time-out here.
                becomesTrue([&] { return running.load() == c.held || release.load(); });
                done.fetch_add(1);
            });
            if (c.apart) ASSERT_TRUE(becomesTrue([&] { return running.load() == i + 1; })) << c.name;
        }
        for (int i = 0; i < c.quick; ++i) workers.push([&] { done.fetch_add(1); });
        EXPECT_TRUE(becomesTrue([&] { return running.load() == c.held; })) << c.name;
        EXPECT_TRUE(becomesTrue([&] { return done.load() == c.held + c.quick; }))
            << c.name << ": " << done.load() << " of " << c.held + c.quick;
        release = true;
        EXPECT_TRUE(becomesTrue([&] { return workers.pending() == 0; })) << c.name;
        EXPECT_TRUE(workers.stop(5000)) << c.name;
    }
}

}  // namespace
