/*
 * Tracks one unit of queued work. It passes started, progress, finished and error notices to a set
 * of listeners that is copied under a lock. It also keeps an abort flag for the running handler
 * and sets a completion event that other threads can wait on.
 */
#include "navcore/router/work_item.h"

#include "navcore/exception_reporter.h"
#include "platform/event.h"
#include "platform/log.h"
#include "platform/wait.h"

namespace navcore {

Work_item::Work_item() : done_(platform::event_create(true, false)) {}

Work_item::~Work_item() { platform::close_handle(done_); }

void Work_item::notify_progress(int32_t stage, double fraction) {
    // Stages 0 to 3 are accepted, so stage_weights needs four entries.
    if (stage < 0 || stage > 3) {
        platform::log_printf("Route_notify_impl::notify_progress(): stage %d out of range; ignored", stage);
        return;
    }
    double total = 0;
    // Progress is the sum of the weights of the stages before this one, plus this stage's weight
    // times fraction. Example: with weights 0.1, 0.2, 0.3, 0.4, stage 2 at half gives 0.1 + 0.2 +
    // 0.15 = 0.45.
    for (int32_t i = 0; i < stage; ++i) total += stage_weights[i];
    total += stage_weights[stage] * fraction;
    platform::log_printf("Route_notify_impl::notify_progress(%d, %.1lf%%): total %.1lf%%", stage, fraction * 100,
                         total * 100);
    // listeners() returns a copy, so the callbacks run without the lock held.
    for (const Shared_ptr<Work_listener>& l : listeners()) l->progress(kind(), total);
}

void Work_item::notify_progress_step(int32_t stage, uint32_t done, uint32_t total, double partial) {
    // Example: 3 of 10 done plus 0.5 of the current step gives a fraction of 0.35.
    notify_progress(stage, (double(done) + partial) / double(total));
}

void Work_item::started() {
    for (const Shared_ptr<Work_listener>& l : listeners()) l->started(kind());
}

void Work_item::finished() {
    for (const Shared_ptr<Work_listener>& l : listeners()) l->finished(kind());
}

void Work_item::notify_error(int32_t code, const std::string& message) {
    platform::log_printf("Route_notify_impl::notify_error(): %d / %s", code, message.c_str());
    for (const Shared_ptr<Work_listener>& l : listeners()) l->error(kind(), code, message);
}

void Work_item::request_abort() {
    platform::log_printf("Work_item::request_abort()");
    abort_.exchange(1, std::memory_order_acq_rel);
}

void Work_item::set_done() {
    // The flag is stored before the event is set, so a thread woken by the event sees it.
    done_flag_.store(true, std::memory_order_release);
    platform::event_set(done_);
}

bool Work_item::wait_done(uint32_t ms) { return platform::wait_for(done_, ms); }

void Work_item::add_listener(const Shared_ptr<Work_listener>& listener) {
    Mutex_guard guard(lock_);
    listeners_.insert(listener);
}

void Work_item::add_listeners(const Work_listener_set& listeners) {
    Mutex_guard guard(lock_);
    listeners_.insert(listeners.begin(), listeners.end());
}

Work_listener_set Work_item::listeners() const {
    Mutex_guard guard(lock_);
    return listeners_;
}

}  // namespace navcore
