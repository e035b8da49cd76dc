#pragma once
// What route work tells route guidance and the map display. Guidance and
// the renderer stand above the router: they implement these, and the engine
// host installs them in the route manager.
#include <cstdint>
#include <vector>

#include "navcore/engine_string.h"
#include "navcore/router/router.h"
#include "navcore/shared_ptr.h"

namespace navcore {

struct Route;

class Route_guidance {
public:
    static constexpr int32_t command_recalculate_all = 4;

    virtual ~Route_guidance() = default;
    virtual bool start_dispatch_thread() = 0;
    virtual void reset() = 0;
    // A new route follows at once: update_route with it, then
    // start_guidance, which reloads the rules for it. Guidance that can
    // spare the reload of the route it drops does so here.
    virtual void reset_for_new_route() { reset(); }
    // `route` empty: no route.
    virtual void update_route(const Shared_ptr<Route>& route) = 0;
    virtual void start_guidance() = 0;
    // `timeout_ms` 0: none.
    // True when the wait for the acknowledgement timed out.
    virtual bool send_command(int32_t command, uint32_t timeout_ms) = 0;
};

// A guidance marker on the map: a map point and its text.
struct Guidance_marker {
    int32_t x = 0;  // map units
    int32_t y = 0;
    String text;
    friend bool operator==(const Guidance_marker&, const Guidance_marker&) = default;
};

class Route_display {
public:
    virtual ~Route_display() = default;
    // Under the renderer's route lock: the highlight list becomes one entry
    // per edge.
    virtual void set_route_highlights(const std::vector<Route_edge>& edges) = 0;
    // Under the marker lock: no guidance markers.
    virtual void clear_guidance_markers() = 0;
    // Under the marker lock: the guidance markers become copies of
    // `markers`, replacing the list as a whole.
    virtual void set_guidance_markers(const std::vector<Guidance_marker>&) {}
    // The name of the street the vehicle is on (empty: none), from route
    // following on the GPS thread.
    virtual void set_current_street_name(const String&) {}
};

}  // namespace navcore
