/*
 * Runs prioritised work items one at a time on the thread that calls step. send files an item in a
 * multimap keyed by priority. It asks the running item to abort when the new key is at least as
 * large, and drops the pending items the new one supersedes. step takes the smallest key, marks
 * that item running and passes it to run_item, which turns exceptions into error notices. Items
 * that run, are refused, are dropped or are discarded are all marked done, so anyone waiting on
 * them is released.
 */
#include "navcore/router/work_queue.h"

#include <exception>
#include <string>
#include <vector>

#include "navcore/assert.h"
#include "navcore/exception_reporter.h"
#include "platform/event.h"
#include "platform/log.h"
#include "platform/wait.h"

namespace navcore {

Work_queue::Work_queue() : wake_(platform::event_create(false, false)) {}

Work_queue::~Work_queue() {
    drop_pending();
    platform::close_handle(wake_);
}

void Work_queue::send(const Shared_ptr<Work_item>& item) {
    {
        const Work_item* px = item.get();
        NAVCORE_ASSERT(px != 0);
    }
    if (stopped()) {
        // It will never run: a waiter must not sit out its time-out.
        item->set_done();
        return;
    }
    const int32_t p = item->priority();
    platform::log_printf("Work_queue::send(%p): priority %d", static_cast<void*>(item.get()), p);
    std::vector<Shared_ptr<Work_item>> dropped;
    {
        Mutex_guard guard(lock_);
        // The abort is only a request, and the running handler must notice it.
        if (running_ && p >= running_->priority()) {
            on_abort_requested();
            running_->request_abort();
        }
        item->add_listeners(listeners_);
        // A re-route (guidance, new traffic) supersedes only pending
        // re-routes: the user's pending new route or removal still runs.
        for (auto it = pending_.begin(); it != pending_.end();) {
            // Example: a reroute drops only pending reroutes. Any other priority p drops pending
            // items whose key is p or larger and keeps the smaller ones.
            bool drop = p == reroute_priority ? it->first == reroute_priority : it->first >= p;
            if (drop) {
                dropped.push_back(it->second);
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
        pending_.emplace(p, item);  // after equal priorities
        has_pending_.exchange(1, std::memory_order_acq_rel);
        platform::event_set(wake_);
    }
    // Dropped items are marked done after the lock is released, so set_done never runs while the
    // queue lock is held.
    for (const Shared_ptr<Work_item>& d : dropped) d->set_done();
}

// Unlike send, place does not check stopped, abort the running item, drop pending items or add the
// queue's listeners.
void Work_queue::place(const Shared_ptr<Work_item>& item) {
    Mutex_guard guard(lock_);
    pending_.emplace(item->priority(), item);
    has_pending_.exchange(1, std::memory_order_acq_rel);
    platform::event_set(wake_);
}

bool Work_queue::step(bool wait) {
    bool empty;
    {
        Mutex_guard guard(lock_);
        empty = pending_.empty();
    }
    if (empty) {
        if (!wait) return true;
        // After waking, the map is checked again under the lock, because another thread may have
        // taken the item. The item may therefore be null.
        platform::wait_for(wake_, platform::infinite);
    }
    Shared_ptr<Work_item> item;
    {
        Mutex_guard guard(lock_);
        if (!pending_.empty()) {
            item = pending_.begin()->second;
            pending_.erase(pending_.begin());
        }
    }
    platform::log_printf("Work_queue::step(): work_item %p", static_cast<void*>(item.get()));
    bool result = true;
    // With no item, nothing runs and step returns true.
    if (item) {
        {
            Mutex_guard guard(lock_);
            running_ = item;
        }
        result = run_item(*item);
        on_item_finished();
    }
    {
        Mutex_guard guard(lock_);
        running_.reset();
        // The flag is recomputed from the map, because items sent during the run keep it set.
        has_pending_.exchange(pending_.empty() ? 0 : 1, std::memory_order_acq_rel);
    }
    return result;
}

bool Work_queue::run_item(Work_item& item) {
    try {
        int32_t code = 0;
        std::string message;
        // When an item should not run, a nonzero code is reported as an error and a zero code
        // skips it quietly. Either way the item is marked done and step returns true.
        if (!item.should_run(code, message)) {
            if (code != 0) item.notify_error(code, message);
            item.set_done();
            return true;
        }
        item.started();
        bool outcome = true;
        try {
            outcome = item.handle(*this);
            // finished is notified only when handle returns. An exception from handle becomes
            // error code 1, and outcome stays true.
            item.finished();
        } catch (const std::exception& e) {
            item.notify_error(1, e.what());
        }
        item.set_done();
        return outcome;
    } catch (const std::exception& e) {
        report_exception(std::string("Work_queue::step(): ") + e.what());
        item.notify_error(1, "exception");
    } catch (...) {
        report_exception("Work_queue::step(): unknown exception");
        item.notify_error(1, "exception");
    }
    item.set_done();
    return true;
}

void Work_queue::add_listener(const Shared_ptr<Work_listener>& listener) {
    Mutex_guard guard(lock_);
    listeners_.insert(listener);
}

void Work_queue::remove_listener(const Shared_ptr<Work_listener>& listener) {
    Mutex_guard guard(lock_);
    listeners_.erase(listener);
}

Shared_ptr<Work_item> Work_queue::running() const {
    Mutex_guard guard(lock_);
    return running_;
}

bool Work_queue::busy() const {
    Mutex_guard guard(lock_);
    return running_ || !pending_.empty();
}

size_t Work_queue::pending_count() const {
    Mutex_guard guard(lock_);
    return pending_.size();
}

std::vector<Shared_ptr<Work_item>> Work_queue::pending_items() const {
    Mutex_guard guard(lock_);
    std::vector<Shared_ptr<Work_item>> items;
    items.reserve(pending_.size());
    for (const auto& [p, item] : pending_) items.push_back(item);
    return items;
}

void Work_queue::drop_pending() {
    std::multimap<int32_t, Shared_ptr<Work_item>> dropped;
    {
        Mutex_guard guard(lock_);
        // The swap empties the pending map under the lock. The items are marked done after the
        // lock is released.
        dropped.swap(pending_);
        has_pending_.exchange(0, std::memory_order_acq_rel);
    }
    for (auto& [p, item] : dropped) item->set_done();
}

}  // namespace navcore
