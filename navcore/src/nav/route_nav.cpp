#include "navcore/route_nav.h"

#include "navcore/env.h"
#include "platform/event.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "platform/wait.h"

namespace navcore {

Route_nav::Route_nav() {
    wake_ = platform::event_create(false, false);
    acknowledge_ = platform::event_create(true, false);
}

Route_nav::~Route_nav() {
    stop_dispatch_thread();
    // A thread that never acknowledged may still wait on the events: they
    // stay for the rest of the process then.
    if (thread_done_.load(std::memory_order_acquire) || !thread_ever_made_) {
        platform::close_handle(wake_);
        platform::close_handle(acknowledge_);
    }
}

bool Route_nav::create_dispatch_thread() {
    Mutex_guard guard(thread_lock_);
    if (thread_.load(std::memory_order_acquire)) return true;
    if (!Env_ref::get().guidance_thread_enabled) return false;
    if (thread_ever_made_) return false;  // one thread per object: its events are its own
    platform::Handle thread = platform::thread_create(&Route_nav::run, this, "route_nav", 0, true);
    if (!thread) {
        platform::log_printf("Route_nav: unable to create the dispatch thread");
        return false;
    }
    thread_ever_made_ = true;
    thread_.store(thread, std::memory_order_release);
    state_.store(0, std::memory_order_release);
    return true;
}

bool Route_nav::start_dispatch_thread() {
    Mutex_guard guard(thread_lock_);
    if (!create_dispatch_thread()) return false;
    if (started_.exchange(1, std::memory_order_acq_rel) == 0)
        platform::thread_resume(thread_.load(std::memory_order_acquire));
    return true;
}

int Route_nav::run(void* self) {
    auto* nav = static_cast<Route_nav*>(self);
    for (;;) {
        platform::wait_for(nav->wake_, platform::infinite);
        if (nav->command_.exchange(command_none, std::memory_order_acq_rel) != command_exit) continue;
        nav->exits_acknowledged_.fetch_add(1, std::memory_order_acq_rel);
        nav->thread_done_.store(true, std::memory_order_release);
        platform::event_set(nav->acknowledge_);
        return 0;
    }
}

void Route_nav::stop_dispatch_thread() {
    Mutex_guard guard(thread_lock_);
    platform::Handle thread = thread_.load(std::memory_order_acquire);
    if (state_.load(std::memory_order_acquire) == state_stopped || !thread) return;
    bool raised = false;
    if (started_.load(std::memory_order_acquire) == 0) {
        // Never started: it ends as soon as it runs, on the exit command.
        command_.exchange(command_exit, std::memory_order_acq_rel);
        platform::event_set(wake_);
        started_.store(1, std::memory_order_release);
        platform::thread_resume(thread);
    } else {
        if (Env_ref::get().guidance_thread_enabled) start_dispatch_thread();
        raised = platform::set_thread_priority_level(thread, 1);
        command_.exchange(command_exit, std::memory_order_acq_rel);
        platform::event_reset(acknowledge_);
        platform::event_set(wake_);
    }
    if (!platform::wait_for(acknowledge_, exit_wait_ms))
        platform::log_printf("Route_nav::stop_dispatch_thread(): no acknowledgement within %u ms", exit_wait_ms);
    if (raised) platform::set_thread_priority_level(thread, 0);
    // The acknowledgement is the thread's last step before it returns.
    if (thread_done_.load(std::memory_order_acquire)) platform::wait_for(thread, exit_wait_ms);
    drop_thread();
}

void Route_nav::drop_thread() {
    platform::Handle thread = thread_.exchange(nullptr, std::memory_order_acq_rel);
    state_.exchange(state_stopped, std::memory_order_acq_rel);
    if (thread) platform::close_handle(thread);
}

}  // namespace navcore
