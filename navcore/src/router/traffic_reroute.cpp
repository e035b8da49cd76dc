/*
 * Sends a reroute request when published jams are involved and the queue, fetched through the
 * stored callback, has a current route.
 */
#include "navcore/router/traffic_reroute.h"

#include <utility>

namespace navcore {

Traffic_reroute::Traffic_reroute(std::function<Reroute_queue*()> queue) : queue_(std::move(queue)) {}

void Traffic_reroute::jams_published(bool jams_involved) {
    if (!jams_involved || !queue_) return;
    Reroute_queue* queue = queue_();
    if (!queue || !queue->has_current_route()) return;
    queue->send(Reroute_request{});
}

}  // namespace navcore
