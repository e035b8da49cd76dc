// Threads of the OS stand-in: start, names, priority levels, ends.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/thread.h"
#include "platform/wait.h"
#include "support/log_capture.h"

namespace {

using platform::Handle;

// record_self fills this on the new thread. level starts at 99 so that a value that was never
// written shows up.
struct Seen {
    char kernel_name[32] = {};
    std::string full_name;
    int level = 99;
};

int record_self(void* p) {
    auto* seen = static_cast<Seen*>(p);
    // The kernel name holds at most 15 characters plus the terminator, so longer names come back
    // cut short.
    pthread_getname_np(pthread_self(), seen->kernel_name, sizeof seen->kernel_name);
    seen->full_name = platform::thread_name(platform::get_current_thread());
    seen->level = platform::get_thread_priority_level(platform::get_current_thread());
    // Exit code 7 lets the tests tell a finished run from the -99 default that thread_exit_code
    // returns before the thread ends.
    return 7;
}

TEST(PlatformThread, SuspendedThreadRunsOnResumeWithItsFullNameKept) {
    Seen seen;
    const std::string name = "AudioOutputW32 playback";
    // The final true creates the thread suspended, so the priority level set next is in place
    // before record_self reads it.
    Handle t = platform::thread_create(record_self, &seen, name, 0, true);
    ASSERT_NE(t, nullptr);
    platform::set_thread_priority_level(t, 2);
    EXPECT_FALSE(platform::wait_for(t, 20));  // not started, so not ended
    EXPECT_EQ(platform::thread_exit_code(t, -99), -99);
    platform::thread_resume(t);
    platform::wait_forever(t);
    EXPECT_STREQ(seen.kernel_name, "AudioOutputW32 ");  // the kernel's 15 bytes
    EXPECT_EQ(seen.full_name, name);
    EXPECT_EQ(seen.level, 2);
    EXPECT_EQ(platform::thread_exit_code(t, -99), 7);
    // The full name can still be read through the handle after the thread has ended.
    EXPECT_EQ(platform::thread_name(t), name);
    platform::close_handle(t);
}

TEST(PlatformThread, PriorityLevelsOutsideTheTableBecomeNormal) {
    Handle t = platform::thread_create(+[](void*) { return 0; }, nullptr, "levels", 0, true);
    ASSERT_NE(t, nullptr);
    const struct {
        int set;
        int expected;
    } cases[] = {{-4, -4}, {-1, -1}, {0, 0}, {3, 3}, {4, 0}, {7, 0}, {-5, 0}};
    for (const auto& c : cases) {
        EXPECT_TRUE(platform::set_thread_priority_level(t, c.set));
        EXPECT_EQ(platform::get_thread_priority_level(t), c.expected) << "level " << c.set;
    }
    platform::thread_resume(t);
    platform::wait_forever(t);
    platform::close_handle(t);
    // A null handle fails the set call and reads as level 0.
    EXPECT_FALSE(platform::set_thread_priority_level(nullptr, 1));
    EXPECT_EQ(platform::get_thread_priority_level(nullptr), 0);
}

int use_stack(void*) {
    // Most of the default reservation: the real stack must hold at least it.
    volatile char buffer[48 * 1024];
    std::memset(const_cast<char*>(buffer), 1, sizeof buffer);
    // Returns 1 + 1 = 2, so the exit code check also proves the fill reached the last byte.
    return buffer[100] + buffer[sizeof buffer - 1];
}

TEST(PlatformThread, DefaultStackHoldsItsReservation) {
    Handle t = platform::thread_create(use_stack, nullptr, "stack", platform::default_thread_stack_size, false);
    ASSERT_NE(t, nullptr);
    platform::wait_forever(t);
    EXPECT_EQ(platform::thread_exit_code(t, 0), 2);
    platform::close_handle(t);
}

TEST(PlatformThread, InvalidStackSizeIsReportedAsFailure) {
    navtest::LogCapture log;
    // A stack size of -1 makes creation fail and log a line that names the thread. A null thread
    // function also fails.
    EXPECT_EQ(platform::thread_create(record_self, nullptr, "bad", -1, false), nullptr);
    EXPECT_TRUE(log.contains("thread_create(bad)"));
    EXPECT_EQ(platform::thread_create(nullptr, nullptr, "none", 0, false), nullptr);
}

int wait_for_event(void* p) {
    platform::wait_forever(static_cast<Handle>(p));
    return 0;
}

TEST(PlatformThread, ClosedHandlesDoNotEndThreadsAndAllEndsCanBeAwaited) {
    Handle go = platform::event_create(true, false);
    for (int i = 0; i < 4; ++i) {
        // Each thread blocks on the manual-reset go event. Closing its handle right away leaves
        // the thread running.
        Handle t = platform::thread_create(wait_for_event, go, "detached", 0, false);
        ASSERT_NE(t, nullptr);
        platform::close_handle(t);
    }
    EXPECT_GE(platform::running_thread_count(), 4);
    // Until go is set no thread can end, so a 10 ms wait for all of them times out.
    EXPECT_FALSE(platform::wait_for_all_threads(10));
    platform::event_set(go);
    EXPECT_TRUE(platform::wait_for_all_threads(platform::infinite));
    EXPECT_EQ(platform::running_thread_count(), 0);
    platform::close_handle(go);
}

TEST(PlatformThread, ThreadsNotCreatedHereGetAPseudoHandle) {
    Handle self = platform::get_current_thread();
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(platform::get_current_thread(), self);
    EXPECT_TRUE(platform::set_thread_priority_level(self, 1));
    EXPECT_EQ(platform::get_thread_priority_level(self), 1);
    EXPECT_TRUE(platform::close_handle(self));  // does nothing
    // The level set through the pseudo handle survives the close.
    EXPECT_EQ(platform::get_thread_priority_level(self), 1);
    // Restores the normal level so the rest of this thread's run starts from 0.
    platform::set_thread_priority_level(self, 0);
}

// Work a thread leaves for its end (leaving a run time that lists its
// threads) is over when a waiter for the thread wakes, unlike the thread's
// thread-local destructors; the steps run last-added first, and one a step
// adds runs too.
struct End_steps {
    std::mutex lock;
    std::vector<int> order;
    void add(int step) {
        std::lock_guard<std::mutex> guard(lock);
        order.push_back(step);
    }
};

int add_end_steps(void* p) {
    auto* steps = static_cast<End_steps*>(p);
    // This step is added first but runs last. Its 50 ms sleep means a waiter woken too early would
    // see an incomplete order, and it adds step 3 while the end steps are running.
    platform::at_thread_end([steps] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        steps->add(1);
        platform::at_thread_end([steps] { steps->add(3); });
    });
    platform::at_thread_end([steps] { steps->add(2); });
    return 0;
}

TEST(PlatformThread, EndStepsAreOverWhenTheThreadsWaitersWake) {
    End_steps steps;
    Handle t = platform::thread_create(add_end_steps, &steps, "end steps", 0, false);
    ASSERT_NE(t, nullptr);
    platform::wait_forever(t);
    // 2 comes first because it was added last, then 1, then 3, which step 1 added while the steps
    // ran.
    EXPECT_EQ(steps.order, (std::vector<int>{2, 1, 3}));
    platform::close_handle(t);

    End_steps all;
    // The handles are closed at once, so wait_for_all_threads alone has to cover all three
    // threads' end steps, three per thread.
    for (int i = 0; i < 3; ++i) platform::close_handle(platform::thread_create(add_end_steps, &all, "end steps", 0, false));
    EXPECT_TRUE(platform::wait_for_all_threads(platform::infinite));
    EXPECT_EQ(all.order.size(), 9u);

    // A thread the program did not make has no end of its own to run them at.
    bool kept = true;
    // A std::thread was not made by thread_create, so at_thread_end refuses the step and returns
    // false.
    std::thread([&kept] { kept = platform::at_thread_end([] {}); }).join();
    EXPECT_FALSE(kept);
}

}  // namespace
