#pragma once
// New traffic re-routes the current route: the jam holder's publish listener
// on the router side. When jams were or are involved and the route manager
// has a current route, it queues the same request a route recalculation
// queues (kind 2, priority 1, its three options set, no key points).
// Without a current route nothing is queued: the request would fail and
// report a routing error to the route listeners at every traffic update.
#include <functional>

#include "navcore/store2/jam_table.h"

namespace navcore {

// A re-route request as the route manager's queue takes it.
struct Reroute_request {
    int kind = 2;
    int priority = 1;
    bool options[3] = {true, true, true};
};

// What a traffic re-route needs of the route manager. Called under the jam
// holder's lock: `send` only queues, it never searches.
class Reroute_queue {
public:
    virtual ~Reroute_queue() = default;
    virtual bool has_current_route() = 0;
    virtual void send(const Reroute_request& request) = 0;
};

class Traffic_reroute final : public Jam_publish_listener {
public:
    // `queue` finds the route manager's queue at each publication; null
    // (no route manager) queues nothing.
    explicit Traffic_reroute(std::function<Reroute_queue*()> queue);
    void jams_published(bool jams_involved) override;

private:
    std::function<Reroute_queue*()> queue_;
};

}  // namespace navcore
