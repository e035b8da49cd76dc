#pragma once
// IRouteListener: how screens, widgets and commands follow route work and
// route following. The routing controller connects each listener to both
// through an adapter (CRouterMain::addRouteListener).
#include <atomic>
#include <cstdint>

namespace zozodi {

class IRouteListener {
public:
    // onRouteEvent codes.
    enum Code : int32_t { Started = 0, Progress = 1, Finished = 2, Error = 3 };

    virtual ~IRouteListener() = default;
    // Route work: `progress` the request's overall progress, 0..1 (0 on
    // start; the last value for finished and error). Runs on the route
    // manager's thread: set flags, copy values, ask for redraws.
    virtual void onRouteEvent(int32_t code, const double* progress) = 0;
    // Route following reached a route point: the point's kind (1 start,
    // 2 via, 3 finish), its index in the plan (-1 unknown), the event type
    // (1 ahead, 2 near, 3 passed) and the distance along the route to it.
    // Runs on the thread that drives route following.
    virtual void onFixEvent(int32_t kind, int32_t index, int32_t type, double distance) = 0;

    // The kind of the reporting request (1 new route, 2 re-route, 3 removal,
    // 0 other), written before every call.
    std::atomic<int32_t> m_Kind{0};
};

}  // namespace zozodi
