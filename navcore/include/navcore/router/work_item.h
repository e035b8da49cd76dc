#pragma once
// Work_item: one piece of route work (a new route, a re-route, a route
// removal, the queue's stop item) run on the route manager's thread. It
// reports to the work listeners it carries: those attached before it was
// sent and the queue's listeners copied when it was sent. Held through
// Shared_ptr by its sender, the queue and the running step.
#include <atomic>
#include <cstdint>
#include <set>
#include <string>

#include "navcore/mutex.h"
#include "navcore/router/route_progress.h"
#include "navcore/shared_ptr.h"
#include "platform/handle.h"

namespace navcore {

class Work_queue;

// Hears route work: kind 1 new route, 2 re-route, 3 removal.
class Work_listener {
public:
    virtual ~Work_listener() = default;
    virtual void started(int32_t kind) = 0;
    // `total`: the whole request's progress, 0..1.
    virtual void progress(int32_t kind, double total) = 0;
    virtual void finished(int32_t kind) = 0;
    virtual void error(int32_t kind, int32_t code, const std::string& message) = 0;
};

// Listeners by identity: adding one twice keeps one.
using Work_listener_set = std::set<Shared_ptr<Work_listener>>;

class Work_item : public Route_progress {
public:
    // The weights of the four stages of a route request, in order.
    static constexpr double stage_weights[4] = {0.2, 0.6, 0.1, 0.1};

    Work_item();
    ~Work_item() override;
    Work_item(const Work_item&) = delete;
    Work_item& operator=(const Work_item&) = delete;

    // Route_progress: stage `stage` (0..3) done to `fraction`, as the whole
    // request's share; a stage outside 0..3 is logged and ignored.
    void notify_progress(int32_t stage, double fraction) override;
    void notify_progress_step(int32_t stage, uint32_t done, uint32_t total, double partial);
    virtual void started();
    virtual void finished();
    virtual void notify_error(int32_t code, const std::string& message);

    virtual int32_t kind() const = 0;
    virtual int32_t priority() const = 0;
    // False refuses the item; a code other than 0 is then reported.
    virtual bool should_run(int32_t& code, std::string& message) = 0;
    // False ends the queue's thread.
    virtual bool handle(Work_queue& queue) = 0;

    void request_abort();
    const Abort_flag& abort_flag() const { return abort_; }
    bool abort_requested() const { return abort_.load(std::memory_order_acquire) != 0; }

    // Set once the item has run, was refused, or will never run.
    void set_done();
    bool wait_done(uint32_t ms);
    bool done() const { return done_flag_.load(std::memory_order_acquire); }

    // Listeners the item reports to (a copy, taken under the item's lock).
    void add_listener(const Shared_ptr<Work_listener>& listener);
    void add_listeners(const Work_listener_set& listeners);
    Work_listener_set listeners() const;

private:
    mutable CMutex lock_;
    Work_listener_set listeners_;
    Abort_flag abort_{0};
    platform::Handle done_ = nullptr;
    std::atomic<bool> done_flag_{false};
};

}  // namespace navcore
