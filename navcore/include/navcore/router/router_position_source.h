#pragma once
// Where the router reads the vehicle's current position (for the heading
// of a start point given without one). Route guidance implements it over
// its route-following state; the engine host installs it on the router.
#include "navcore/router/route_hint.h"

namespace navcore {

class Router_position_source {
public:
    virtual ~Router_position_source() = default;
    // The current position; a default hint (nothing reliable) when there
    // is none.
    virtual Route_hint current_hint() = 0;
};

}  // namespace navcore
