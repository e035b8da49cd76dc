#pragma once
// Route_listener_adapter: one UI route listener as a listener of route work
// items and of route following. It lives in a Shared_ptr that the
// controller's list, the route manager's listener set, the sets copied
// into queued items and route following's listener set share, so it can
// outlive its registration; detach() makes sure the UI listener is never
// called once it has returned.
#include <cstdint>
#include <mutex>
#include <string>

#include "navcore/route_nav_fix.h"
#include "navcore/router/work_item.h"

namespace zozodi {

class IRouteListener;

class Route_listener_adapter : public navcore::Work_listener, public navcore::Route_nav_fix_listener {
public:
    explicit Route_listener_adapter(IRouteListener* listener) : m_pListener(listener) {}

    IRouteListener* listener() const;
    // Waits for a call in progress on another thread, then stops every
    // later call.
    void detach();

    // Work items.
    void started(int32_t kind) override;
    void progress(int32_t kind, double total) override;
    void finished(int32_t kind) override;
    void error(int32_t kind, int32_t code, const std::string& message) override;
    // Route following.
    void notify(const navcore::Key_point& point, const navcore::Route_point_progress& progress) override;

private:
    void routeEvent(int32_t kind, int32_t code, const double* total);

    // Held during each call, so that detach() waits for it; recursive, so
    // that a listener may remove itself from inside its own call.
    mutable std::recursive_mutex m_Lock;
    IRouteListener* m_pListener;
    double m_Value = 0;
};

}  // namespace zozodi
