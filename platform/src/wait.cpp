/*
 * Waits until one of several kernel objects can be consumed, doing all of its work under the one
 * mutex returned by wait_mutex(). wait_any first tries every handle once. If none fires and a wait
 * is allowed, it registers a single Waiter with every handle and sleeps on that waiter's condition
 * variable, trying the handles again after each wake-up. wait_for and wait_forever are one-handle
 * forms of wait_any.
 */
#include "platform/wait.h"

#include <chrono>
#include <thread>

#include "kernel_object.h"

namespace platform {
namespace {

// Registers one waiter with every object for the duration of a blocking wait.
class Registration {
public:
    // Must be built while the wait mutex is held. It is declared after the lock in wait_any, so it
    // is destroyed first and the waiter is removed before the lock is released.
    Registration(Waiter& w, const Handle* handles, size_t count) : w_(w), handles_(handles), count_(count) {
        for (size_t i = 0; i < count_; ++i) handles_[i]->add_waiter_locked(&w_);
    }
    ~Registration() {
        for (size_t i = 0; i < count_; ++i) handles_[i]->remove_waiter_locked(&w_);
    }

private:
    Waiter& w_;
    const Handle* handles_;
    size_t count_;
};

// The first handle in index order that consumes wins, so lower indexes take precedence. At most
// one object is consumed per call.
int consume_first_locked(const Handle* handles, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (handles[i]->consume_locked()) return static_cast<int>(i);
    return wait_timeout;
}

}  // namespace

int wait_any(const Handle* handles, size_t count, uint32_t ms) {
    if (!handles || count == 0) return wait_failed;
    for (size_t i = 0; i < count; ++i)
        if (!handles[i]) return wait_failed;

    std::unique_lock<std::mutex> lock(wait_mutex());
    int fired = consume_first_locked(handles, count);
    // An ms of 0 is a poll: nothing is registered and the timeout result is returned as it is.
    if (fired != wait_timeout || ms == 0) return fired;

    Waiter waiter;
    Registration registration(waiter, handles, count);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (ms == infinite) {
            waiter.wake.wait(lock);
        } else if (waiter.wake.wait_until(lock, deadline) == std::cv_status::timeout) {
            // On timeout the handles get one last try, so an object signalled right at the
            // deadline is still reported.
            return consume_first_locked(handles, count);
        }
        // A wake-up may be spurious, or its object may already have been taken by another waiter,
        // hence the loop.
        fired = consume_first_locked(handles, count);
        if (fired != wait_timeout) return fired;
    }
}

// Any result other than timeout counts as true, wait_failed included.
bool wait_for(Handle h, uint32_t ms) { return wait_any(&h, 1, ms) != wait_timeout; }

void wait_forever(Handle h) { wait_any(&h, 1, infinite); }

void sleep_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace platform
