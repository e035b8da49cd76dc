#pragma once
// The common part of events and threads (private to the platform library).
//
// The signalled state and the waiter lists of all kernel objects are guarded
// by one process-wide mutex, wait_mutex(): a wait on several objects has to
// test and consume their states as one step, and the sections under this
// mutex are a few instructions long, so one lock costs nothing measurable.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/handle.h"

namespace platform {

std::mutex& wait_mutex();

// One thread blocked in a wait, registered with every object it waits on.
struct Waiter {
    std::condition_variable wake;
};

class Thread_object;

class Kernel_object {
public:
    Kernel_object(bool manual_reset, bool signalled, int references)
        : references_(references), manual_reset_(manual_reset), signalled_(signalled) {}
    Kernel_object(const Kernel_object&) = delete;
    Kernel_object& operator=(const Kernel_object&) = delete;
    virtual ~Kernel_object() = default;

    virtual Thread_object* as_thread() { return nullptr; }
    virtual bool is_event() const { return false; }
    // Pseudo-handles belong to the thread they stand for; closing them does nothing.
    virtual bool is_pseudo() const { return false; }

    void add_ref() { references_.fetch_add(1, std::memory_order_relaxed); }
    void release() {
        if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    // The callers of the following hold wait_mutex().
    // Takes the signal when there is one (an auto-reset object resets).
    bool consume_locked() {
        if (!signalled_) return false;
        if (!manual_reset_) signalled_ = false;
        return true;
    }
    void signal_locked() {
        signalled_ = true;
        for (Waiter* w : waiters_) w->wake.notify_all();
    }
    void reset_locked() { signalled_ = false; }
    void add_waiter_locked(Waiter* w) { waiters_.push_back(w); }
    void remove_waiter_locked(Waiter* w) {
        for (size_t i = 0; i < waiters_.size(); ++i) {
            if (waiters_[i] == w) {
                waiters_[i] = waiters_.back();
                waiters_.pop_back();
                return;
            }
        }
    }

private:
    std::atomic<int> references_;
    const bool manual_reset_;
    bool signalled_;
    std::vector<Waiter*> waiters_;
};

}  // namespace platform
