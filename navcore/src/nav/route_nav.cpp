// Route_nav's thread and commands.
#include "navcore/route_nav.h"

#include <chrono>
#include <exception>

#include "navcore/ecl.h"
#include "navcore/env.h"
#include "navcore/lisp_runtime.h"
#include "navcore/route_nav_fix.h"
#include "navcore/router/route_manager.h"
#include "navcore/store2/store_pager.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "platform/wait.h"

namespace navcore {
namespace {

uint32_t wait_limit(uint32_t timeout_ms) { return timeout_ms == 0 ? platform::infinite : timeout_ms; }

bool guidance_thread_allowed() { return Env_ref::get().guidance_thread_enabled; }

// The Route_nav whose dispatch loop runs on this thread (null elsewhere).
thread_local const Route_nav* dispatching = nullptr;

}  // namespace

Route_nav::Route_nav(Clock clock) : clock_(clock ? std::move(clock) : Clock(platform::tick_count_ms)) {
    wake_ = platform::event_create(false, false);
    acknowledge_ = platform::event_create(false, false);
}

Route_nav::~Route_nav() {
    // On the dispatch thread itself only after its loop has ended (see
    // run): nothing to stop, and no waiting for the thread's own end.
    const bool on_own_thread = dispatching == this;
    stop_dispatch_thread();
    if (platform::Handle thread = thread_.exchange(nullptr)) platform::close_handle(thread);
    if (detached_thread_) {
        if (!on_own_thread) platform::wait_for(detached_thread_, exit_wait_ms);
        platform::close_handle(detached_thread_);
    }
    // A thread that never acknowledged may still wait on the events: they
    // stay for the rest of the process then.
    if (thread_done_.load() || !thread_ever_made_) {
        platform::close_handle(wake_);
        platform::close_handle(acknowledge_);
    }
}

bool Route_nav::create_dispatch_thread() {
    Mutex_guard guard(thread_lock_);
    if (thread_.load()) return true;
    if (state_.load() == state_stopped || !guidance_thread_allowed()) return false;
    if (thread_ever_made_) return false;  // one thread per object: its events are its own
    command_.exchange(cmd_idle);
    state_.exchange(state_idle);
    // Compiled Lisp and continuation-passing Prolog need the Lisp stack.
    platform::Handle thread = platform::thread_create(&Route_nav::run, this, "route_nav", lisp_thread_stack_size, true);
    if (!thread) {
        platform::log_printf("Route_nav: unable to create the dispatch thread");
        return false;
    }
    thread_ever_made_ = true;
    thread_.store(thread);
    platform::set_thread_priority_level(thread, 0);
    return true;
}

bool Route_nav::start_dispatch_thread() {
    Mutex_guard guard(thread_lock_);
    if (!create_dispatch_thread()) return false;
    if (started_.exchange(1) == 0) platform::thread_resume(thread_.load());
    return true;
}

void Route_nav::set_state(int32_t state) {
    // Stopped is final: the thread's last steps never make it idle again.
    int32_t current = state_.load();
    while (current != state_stopped && !state_.compare_exchange_weak(current, state)) {
    }
}

uint64_t Route_nav::post(int32_t command) {
    command_.exchange(command);
    // Numbered after the command is in place: a pass that reads this
    // number reads this command or a later one.
    const uint64_t number = posted_.fetch_add(1) + 1;
    platform::event_reset(acknowledge_);
    platform::event_set(wake_);
    return number;
}

// The acknowledgement of a pass that was already under way when the
// command came does not count: the wait goes on until a pass that read
// the command has ended, or the thread has.
bool Route_nav::wait_until_served(uint64_t number, uint32_t timeout_ms) {
    const uint32_t limit = wait_limit(timeout_ms);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    while (served_.load() < number && !thread_done_.load()) {
        uint32_t wait_ms = limit;
        if (limit != platform::infinite) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            wait_ms = uint32_t(left.count());
        }
        if (!platform::wait_for(acknowledge_, wait_ms)) return served_.load() >= number;
    }
    return true;
}

bool Route_nav::send_command(int32_t command, uint32_t timeout_ms) {
    if (state_.load() == state_stopped) return false;
    if (command == cmd_exit && !lisp_booted()) {
        // Nothing in Lisp to wait for: the thread ends at its next wake-up.
        Mutex_guard guard(thread_lock_);
        if (thread_.load() && started_.load() == 0) {
            started_.exchange(1);
            platform::thread_resume(thread_.load());
        }
        post(cmd_exit);
        // Forgotten here; the destructor still waits for it to have ended.
        detached_thread_ = thread_.exchange(nullptr);
        state_.exchange(state_stopped);
        return true;
    }
    if (!guidance_thread_allowed()) return false;
    if (!start_dispatch_thread()) return false;
    platform::Handle thread = thread_.load();
    const bool raised = thread && platform::set_thread_priority_level(thread, 1);
    const uint64_t number = post(command);
    const bool timed_out = !wait_until_served(number, timeout_ms);
    if (raised) platform::set_thread_priority_level(thread, 0);
    return timed_out;
}

bool Route_nav::reload_changes_nothing() {
    if (!reload_fresh_.load() || command_.load() != cmd_idle || state_.load() == state_stopped) return false;
    // A reload also takes the routing map the route manager prepared.
    if (Shared_ptr<Route_manager> manager = Env_ref::get().route_manager) {
        Mutex_guard manager_guard(manager->props_lock);
        if (current_db_slot_.load() != manager->map_db()) return false;
    }
    return true;
}

void Route_nav::reset() {
    if (lisp_booted() && !reload_changes_nothing()) send_command(cmd_reload_rules, platform::infinite);
    if (guidance_thread_allowed() && start_dispatch_thread()) post(cmd_idle);
}

void Route_nav::reset_for_new_route() {
    // Idle already (the controller asked before queueing the route): a
    // further idle pass would change nothing, and waking the thread for it
    // costs the route change a switch.
    if (command_.load() == cmd_idle && thread_.load() && state_.load() != state_stopped) return;
    if (guidance_thread_allowed() && start_dispatch_thread()) post(cmd_idle);
}

void Route_nav::start_guidance() {
    if (lisp_booted()) send_command(cmd_reload_rules, platform::infinite);
    if (guidance_thread_allowed() && start_dispatch_thread()) post(cmd_step);
}

void Route_nav::drop_route(uint32_t db_slot) {
    if (lisp_booted()) send_command(cmd_idle, platform::infinite);
    reload_fresh_.store(false);
    Mutex_guard guard(route_lock);
    manoeuvres.clear();
    route_points.clear();
    debug_banner.clear();
    last_commited_kp_messages_.exchange(0);
    last_commited_kp_.exchange(0);
    current_db_slot_.exchange(db_slot);
}

void Route_nav::stop_dispatch_thread() {
    Mutex_guard guard(thread_lock_);
    platform::Handle thread = thread_.load();
    if (state_.load() == state_stopped || !thread) return;
    bool raised = false;
    if (started_.load() == 0) {
        // Never started: it ends as soon as it runs, on the exit command.
        command_.exchange(cmd_exit);
        platform::event_set(wake_);
        started_.store(1);
        platform::thread_resume(thread);
    } else {
        raised = platform::set_thread_priority_level(thread, 1);
        post(cmd_exit);
    }
    // Also without Lisp the thread ends at its next wake-up: waiting for it
    // leaves no thread running on unowned.
    if (!platform::wait_for(acknowledge_, exit_wait_ms))
        platform::log_printf("Route_nav::stop_dispatch_thread(): no acknowledgement within %u ms", exit_wait_ms);
    if (raised) platform::set_thread_priority_level(thread, 0);
    // The acknowledgement is the thread's last step before it returns.
    if (thread_done_.load()) platform::wait_for(thread, exit_wait_ms);
    drop_thread();
}

void Route_nav::drop_thread() {
    platform::Handle thread = thread_.exchange(nullptr);
    state_.exchange(state_stopped);
    if (thread) platform::close_handle(thread);
}

int Route_nav::run(void* self) {
    auto* nav = static_cast<Route_nav*>(self);
    dispatching = nav;
    Shared_ptr<Route_nav> owner;
    nav->dispatch_thread_proc(owner);
    // The loop is over and nothing of the object is in use any more: when
    // this is its last reference, it goes here.
    owner.reset();
    return 0;
}

// The thread's copy of the environment holds the published Route_nav, and
// a refresh of that copy in the middle of an iteration must never release
// the last reference: the object would be destroyed under its own running
// loop. So the thread keeps a reference of its own for as long as it runs,
// taken from the environment when that publishes this object.
void Route_nav::hold_own_reference(Shared_ptr<Route_nav>& owner) {
    if (owner) return;
    Shared_ptr<Route_nav> published = Env_ref::get().route_nav;
    if (published.get() == this) owner = std::move(published);
}

// With a reference of its own the thread sees when every other owner has
// gone: nobody can command or stop it any more, so it ends by itself.
bool Route_nav::released_by_owners(Shared_ptr<Route_nav>& owner) {
    if (!owner) return false;
    Env_ref::get();  // drops this thread's stale copy of the reference
    if (owner.use_count() != 1) return false;
    platform::log_printf("Route_nav: released by its owners; the dispatch thread ends");
    state_.exchange(state_stopped);
    thread_done_.store(true);
    platform::event_set(acknowledge_);
    return true;
}

void Route_nav::dispatch_thread_proc(Shared_ptr<Route_nav>& owner) {
    hold_own_reference(owner);
    platform::Handle self = platform::get_current_thread();
    platform::set_thread_priority_level(self, 2);
    set_state(state_booting);
    if (command_.load() != cmd_exit) boot_lisp();
    platform::set_thread_priority_level(self, 0);
    if (command_.load() == cmd_exit) {
        state_.exchange(state_stopped);
        exits_acknowledged_.fetch_add(1);
        thread_done_.store(true);
        platform::event_set(acknowledge_);
        return;
    }
    while (run_iteration()) {
        platform::wait_for(wake_, uint32_t(idle_cycle_ms_ > 0 ? idle_cycle_ms_ : 1));
        hold_own_reference(owner);
        if (released_by_owners(owner)) return;
    }
}

bool Route_nav::run_iteration() {
    set_state(state_busy);
    const uint64_t number = posted_.load();
    const int32_t command = command_.load();
    if (command != cmd_idle) reload_fresh_.store(false);
    if (command == cmd_exit) {
        set_state(state_idle);
        exits_acknowledged_.fetch_add(1);
        served_.store(number);
        thread_done_.store(true);
        platform::event_set(acknowledge_);
        return false;
    }
    try {
        if (Shared_ptr<Store2_pager> pager = Env_ref::get().pager) pager->set_current_db(current_db_slot_.load());
        if (lisp_booted()) {
            auto current_hint = [] {
                Shared_ptr<Route_nav_fix> fix = Env_ref::get().nav_fix;
                return fix ? fix->get_current_hint() : Route_hint();
            };
            switch (command) {
                case cmd_step:
                    current_route_ref = current_hint();
                    recalc_step();
                    idle_recalc_step();
                    previous_route_ref = current_route_ref;
                    break;
                case cmd_reload_rules: {
                    current_route_ref = current_hint();
                    last_commited_kp_messages_.exchange(0);
                    last_commited_kp_.exchange(0);
                    hide_all_sinks();
                    reload_rules();
                    previous_route_ref = current_route_ref;
                    int32_t expected = cmd_reload_rules;
                    command_.compare_exchange_strong(expected, cmd_idle);
                    reload_fresh_.store(true);
                    break;
                }
                case cmd_recalc_all: {
                    current_route_ref = current_hint();
                    recalc_all();
                    previous_route_ref = current_route_ref;
                    int32_t expected = cmd_recalc_all;
                    command_.compare_exchange_strong(expected, cmd_step);
                    break;
                }
                default:
                    break;
            }
        } else {
            // Without rules a command is acknowledged and nothing else.
            int32_t expected = command;
            if (command == cmd_reload_rules) command_.compare_exchange_strong(expected, cmd_idle);
            if (command == cmd_recalc_all) command_.compare_exchange_strong(expected, cmd_step);
        }
    } catch (const std::exception& e) {
        platform::log_printf("Route_nav::dispatch_thread_proc(): exception %s", e.what());
    }
    set_state(state_idle);
    served_.store(number);
    platform::event_set(acknowledge_);
    return true;
}

void Route_nav::boot_lisp() {
    try {
        Ecl& ecl = Ecl::instance();
        ecl.ensure_booted(platform::get_thread_priority_level(platform::get_current_thread()));
        if (!ecl.booted()) {
            platform::log_printf("Route_nav::boot_lisp(): the Lisp run time did not boot; guidance runs without rules");
            return;
        }
        if (functions_pending_) {
            functions_pending_ = false;
            register_lisp_functions();
        }
        lisp_booted_.exchange(1);
    } catch (const std::exception& e) {
        platform::log_printf("Route_nav::dispatch_thread_proc(): boot/reload exception %s", e.what());
        return;
    }
    try {
        reload_rules();
    } catch (const std::exception& e) {
        platform::log_printf("Route_nav::dispatch_thread_proc(): exception %s while initializing", e.what());
    }
    read_idle_cycle();
}

}  // namespace navcore
