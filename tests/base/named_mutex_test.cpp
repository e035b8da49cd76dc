// Engine mutexes and their guards.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <mutex>
#include <thread>

#include "navcore/mutex.h"
#include "navcore/named_mutex.h"

namespace {

// Tries from a new thread, so the calling thread's own re-entry does not count; the lock is
// released as that thread ends.
bool taken_by_other_thread(navcore::CMutex& m) {
    bool taken = false;
    std::thread([&] {
        navcore::Unique_lock lock(m, std::try_to_lock);
        taken = lock.owns_lock();
    }).join();
    return taken;
}

TEST(NamedMutex, IsReentrantAndFreeAfterAsManyUnlocks) {
    navcore::Named_mutex m("Store2_pager::pager_mutex_");
    EXPECT_STREQ(m.name(), "Store2_pager::pager_mutex_");
    // Names longer than max_name are cut to max_name characters, and a null name reads as empty.
    EXPECT_EQ(std::strlen(navcore::Named_mutex(std::string(100, 'x').c_str()).name()), navcore::Named_mutex::max_name);
    EXPECT_STREQ(navcore::Named_mutex(nullptr).name(), "");
    {
        navcore::Mutex_guard outer(m);
        // A second lock on the same thread is counted, and the mutex is free to others only after
        // both are released.
        navcore::Unique_lock inner(m);  // same thread: no deadlock
        EXPECT_TRUE(inner.owns_lock());
        EXPECT_FALSE(taken_by_other_thread(m));
    }
    EXPECT_TRUE(taken_by_other_thread(m));
}

TEST(NamedMutex, FailedTryLockLeavesNothingBehind) {
    navcore::Named_mutex m("Env_ref::ref_lock");
    bool failed_try_owned = true;
    {
        navcore::Mutex_guard held(m);
        std::thread([&] {
            navcore::Unique_lock attempt(m, std::try_to_lock);
            failed_try_owned = attempt.owns_lock();
            // Destroying a lock that does not own the mutex must not leave it:
            // a stray leave here would break the holder's count.
        }).join();
        EXPECT_FALSE(failed_try_owned);
        EXPECT_FALSE(taken_by_other_thread(m));  // still held by this thread
    }
    EXPECT_TRUE(taken_by_other_thread(m));
}

TEST(NamedMutex, UniqueLockUnlocksOnlyWhatItOwns) {
    navcore::CMutex m;
    navcore::Unique_lock lock(m);
    lock.unlock();
    // Unlock only leaves the mutex while the lock owns it, so the mutex is not left twice.
    lock.unlock();  // second unlock is a no-op, not a second leave
    EXPECT_TRUE(taken_by_other_thread(m));
    // After the unlocks the same lock can take the mutex again.
    EXPECT_TRUE(lock.try_lock());
    EXPECT_FALSE(taken_by_other_thread(m));
}

TEST(NamedMutex, GuardsReleaseOnException) {
    navcore::CMutex m;
    try {
        navcore::Mutex_guard guard(m);
        throw 1;
    } catch (int) {
    }
    EXPECT_TRUE(taken_by_other_thread(m));

    // Entered by hand; the leave guard's destructor releases it at the end of the block.
    platform::enter_critical_section(m.section());
    { navcore::Section_leave_guard leave(m.section()); }
    EXPECT_TRUE(taken_by_other_thread(m));
}

TEST(NamedMutex, GlobalSetHasTheTwelveEngineMutexesOnce) {
    navcore::Global_mutexes& g = navcore::navcore_global_mutexes();
    // One global set, returned by reference each time.
    EXPECT_EQ(&g, &navcore::navcore_global_mutexes());
    const navcore::Named_mutex* all[] = {&g.store, &g.render_manager, &g.log, &g.current_transient_id,
                                         &g.opnew_oom, &g.va_oom, &g.nsm, &g.pp, &g.map_update_manager,
                                         &g.router, &g.font_manager, &g.db_open_close};
    const char* names[] = {"store", "render_manager", "log", "current_transient_id", "opnew_oom", "va_oom",
                           "nsm", "pp", "map_update_manager", "router", "font_manager", "db_open_close"};
    // The twelve mutexes carry these names in this order.
    for (size_t i = 0; i < std::size(all); ++i) EXPECT_STREQ(all[i]->name(), names[i]);
}

}  // namespace
