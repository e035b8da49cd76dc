// Events, waits, critical sections, thread-local slots and the clock of the
// OS stand-in.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/critical_section.h"
#include "platform/event.h"
#include "platform/interlocked.h"
#include "platform/thread.h"
#include "platform/clock.h"
#include "platform/performance_counter.h"
#include "platform/tls.h"
#include "platform/wait.h"

namespace {

using platform::Handle;

// Owns one event handle for a test and closes it when the scope ends.
struct Event {
    Handle h;
    Event(bool manual, bool set) : h(platform::event_create(manual, set)) {}
    ~Event() { platform::close_handle(h); }
};

TEST(PlatformEvent, ManualResetStaysSetUntilReset) {
    Event e(true, false);
    // A zero timeout polls the event without blocking.
    EXPECT_FALSE(platform::wait_for(e.h, 0));
    platform::event_set(e.h);
    EXPECT_TRUE(platform::wait_for(e.h, 0));
    // A manual-reset event satisfies every wait until it is reset.
    EXPECT_TRUE(platform::wait_for(e.h, 0));
    platform::event_reset(e.h);
    EXPECT_FALSE(platform::wait_for(e.h, 0));
}

TEST(PlatformEvent, AutoResetWakeUpsCollapse) {
    Event e(false, true);
    // The event is created set and then set again, which still makes one signal, consumed by the
    // first wait.
    platform::event_set(e.h);
    EXPECT_TRUE(platform::wait_for(e.h, 0));
    EXPECT_FALSE(platform::wait_for(e.h, 0));
}

TEST(PlatformEvent, WaitAnyTellsWhichFiredAndConsumesOnlyThat) {
    Event stop(true, false), work(false, false);
    // Index 0 is stop and index 1 is work. With neither set, a zero-timeout wait returns
    // wait_timeout.
    EXPECT_EQ(platform::wait_any(stop.h, work.h, 0), platform::wait_timeout);
    platform::event_set(work.h);
    EXPECT_EQ(platform::wait_any(stop.h, work.h, 0), 1);
    // The auto-reset work event was consumed by the wait that reported it.
    EXPECT_EQ(platform::wait_any(stop.h, work.h, 0), platform::wait_timeout);

    // Both signalled: the lower index wins and the other keeps its signal.
    platform::event_set(work.h);
    platform::event_set(stop.h);
    EXPECT_EQ(platform::wait_any(stop.h, work.h, 0), 0);
    Handle work_first[2] = {work.h, stop.h};
    // The order in the array sets the priority. Work is first now, and the still-set stop then
    // fires at index 1.
    EXPECT_EQ(platform::wait_any(work_first, 2, 0), 0);
    EXPECT_EQ(platform::wait_any(work_first, 2, 0), 1);  // the manual-reset stop is still set
}

TEST(PlatformEvent, BlockedWaitWakesOnSetFromAnotherThreadOrTimesOut) {
    Event stop(true, false), work(false, false);
    std::thread setter([&] {
        platform::sleep_ms(5);
        platform::event_set(work.h);
    });
    // Blocks with no time limit until the setter thread signals work after 5 ms.
    EXPECT_EQ(platform::wait_any(stop.h, work.h, platform::infinite), 1);
    setter.join();

    const int64_t before = platform::tick_count_ms();
    EXPECT_EQ(platform::wait_any(stop.h, work.h, 20), platform::wait_timeout);
    EXPECT_GE(platform::tick_count_ms() - before, 19);  // the clock may cut the first millisecond
}

TEST(PlatformEvent, NullHandlesFailTheWait) {
    Event e(true, false);
    // A single null handle fails the whole wait instead of being skipped.
    EXPECT_EQ(platform::wait_any(e.h, nullptr, 0), platform::wait_failed);
    EXPECT_EQ(platform::wait_any(static_cast<const platform::Handle*>(nullptr), 0, 0), platform::wait_failed);
    EXPECT_TRUE(platform::wait_for(nullptr, 1000));  // a failed wait counts as a signal
    EXPECT_FALSE(platform::event_set(nullptr));
    EXPECT_FALSE(platform::close_handle(nullptr));
}

TEST(PlatformCriticalSection, IsReentrantForItsHolderOnly) {
    platform::Critical_section* cs = platform::critical_section_create();
    platform::enter_critical_section(cs);
    // The holder may enter again. Each entry needs its own leave, as the two leaves below show.
    EXPECT_TRUE(platform::try_enter_critical_section(cs));
    bool other_entered = true;
    std::thread([&] { other_entered = platform::try_enter_critical_section(cs); }).join();
    EXPECT_FALSE(other_entered);
    platform::leave_critical_section(cs);
    platform::leave_critical_section(cs);
    std::thread([&] {
        other_entered = platform::try_enter_critical_section(cs);
        // The other thread leaves at once, so the section is free again before it is destroyed.
        if (other_entered) platform::leave_critical_section(cs);
    }).join();
    EXPECT_TRUE(other_entered);
    platform::critical_section_destroy(cs);
}

TEST(PlatformTls, SlotsHoldOneValuePerThread) {
    platform::Tls_slot slot = platform::tls_alloc();
    ASSERT_NE(slot, platform::tls_out_of_indexes);
    int mine = 1, theirs = 2;
    // A fresh slot reads null until this thread sets it.
    EXPECT_EQ(platform::tls_get_value(slot), nullptr);
    EXPECT_TRUE(platform::tls_set_value(slot, &mine));
    void* seen_before = &mine;
    void* seen_after = nullptr;
    std::thread([&] {
        seen_before = platform::tls_get_value(slot);
        platform::tls_set_value(slot, &theirs);
        seen_after = platform::tls_get_value(slot);
    }).join();
    // The other thread first saw null rather than &mine, so each thread holds its own value in the
    // slot.
    EXPECT_EQ(seen_before, nullptr);
    EXPECT_EQ(seen_after, &theirs);
    EXPECT_EQ(platform::tls_get_value(slot), &mine);
    EXPECT_TRUE(platform::tls_free(slot));
    // The tls_out_of_indexes sentinel is refused by set and reads as null.
    EXPECT_FALSE(platform::tls_set_value(platform::tls_out_of_indexes, &mine));
    EXPECT_EQ(platform::tls_get_value(platform::tls_out_of_indexes), nullptr);
}

TEST(PlatformPerformanceCounter, CountsInItsFrequency) {
    const int64_t c0 = platform::query_performance_counter();
    platform::sleep_ms(5);
    const int64_t c1 = platform::query_performance_counter();
    // Dividing counts by the frequency gives seconds, and multiplying by 1000 gives milliseconds.
    // After a 5 ms sleep the test requires at least 4, one below the sleep.
    EXPECT_GE((c1 - c0) * 1000 / platform::query_performance_frequency(), 4);
}

TEST(PlatformInterlocked, ReturnNewOrPreviousValueAsSpecified) {
    std::atomic<int32_t> v{5};
    // Increment and decrement return the new value. exchange_add and exchange return the previous
    // one, so the exchange below returns 5 + 10 = 15.
    EXPECT_EQ(platform::interlocked_increment(v), 6);
    EXPECT_EQ(platform::interlocked_decrement(v), 5);
    EXPECT_EQ(platform::interlocked_exchange_add(v, 10), 5);
    EXPECT_EQ(platform::interlocked_exchange(v, 3), 15);
    // The arguments are (target, new value, comparand). 4 does not match 3, so v stays at 3 and
    // the old 3 is returned.
    EXPECT_EQ(platform::interlocked_compare_exchange(v, 9, 4), 3);  // no match: unchanged
    EXPECT_EQ(v.load(), 3);
    EXPECT_EQ(platform::interlocked_compare_exchange(v, 9, 3), 3);
    EXPECT_EQ(v.load(), 9);
}

}  // namespace
