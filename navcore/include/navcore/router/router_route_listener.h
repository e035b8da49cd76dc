#pragma once
// What the router tells route following about a new route: guidance
// implements it (the router stands below guidance) and the engine host
// installs it.
#include "navcore/shared_ptr.h"

namespace navcore {

struct Route;

class Router_route_listener {
public:
    virtual ~Router_route_listener() = default;
    // `route` empty: the route is gone.
    virtual void update_route(bool reset_position, const Shared_ptr<Route>& route) = 0;
};

}  // namespace navcore
