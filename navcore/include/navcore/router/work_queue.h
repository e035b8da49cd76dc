#pragma once
// Work_queue: route work run one item at a time, by priority (the lowest
// number first, equal numbers in the order sent). A sent item asks a running
// item of lower or equal priority to abort and drops pending items it
// supersedes; dropped items never run and have their done events set.
// Once stopped the queue drops everything sent to it.
#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "navcore/named_mutex.h"
#include "navcore/router/work_item.h"
#include "navcore/shared_ptr.h"
#include "platform/handle.h"

namespace navcore {

class Work_queue {
public:
    // Priorities of the program's items.
    static constexpr int32_t reroute_priority = 1;
    static constexpr int32_t new_route_priority = 2;
    static constexpr int32_t removal_priority = 3;
    static constexpr int32_t stop_priority = -1;

    Work_queue();
    virtual ~Work_queue();
    Work_queue(const Work_queue&) = delete;
    Work_queue& operator=(const Work_queue&) = delete;

    // Queues `item` (rules above); the queue's listeners are added to those
    // the item carries.
    void send(const Shared_ptr<Work_item>& item);

    // Runs at most one item, waiting for one first; false when the thread
    // is to end. `wait` false returns at once when nothing is pending.
    bool step(bool wait = true);

    // Queues by priority alone, superseding nothing and aborting nothing.
    void place(const Shared_ptr<Work_item>& item);

    void add_listener(const Shared_ptr<Work_listener>& listener);
    void remove_listener(const Shared_ptr<Work_listener>& listener);

    Shared_ptr<Work_item> running() const;
    // An item runs or waits, read under the lock.
    bool busy() const;
    size_t pending_count() const;
    // The pending items in the order they will run (a copy, taken under the
    // lock).
    std::vector<Shared_ptr<Work_item>> pending_items() const;
    bool has_pending() const { return has_pending_.load(std::memory_order_acquire) != 0; }
    bool stopped() const { return stopped_.load(std::memory_order_acquire) != 0; }
    // Sets the stopped flag; sends after it are dropped.
    void set_stopped() { stopped_.store(1, std::memory_order_release); }
    // Sets the done event of every pending item and drops them (the thread
    // is ending: they will never run).
    void drop_pending();

    // Guards the pending items, the running item and, in the route manager,
    // the current route.
    Named_mutex& lock() const { return lock_; }

protected:
    // Called under the lock when a running item is asked to abort, and after
    // an item has run.
    virtual void on_abort_requested() {}
    virtual void on_item_finished() {}

private:
    bool run_item(Work_item& item);

    platform::Handle wake_ = nullptr;
    std::multimap<int32_t, Shared_ptr<Work_item>> pending_;
    Shared_ptr<Work_item> running_;
    Work_listener_set listeners_;
    std::atomic<int32_t> has_pending_{0};
    std::atomic<int32_t> stopped_{0};
    mutable Named_mutex lock_{""};
};

}  // namespace navcore
