#pragma once
// The router's route news for route following: forwarded to the
// environment's Route_nav_fix at each call (nothing while there is none).
#include "navcore/router/router_route_listener.h"

namespace navcore {

class Nav_fix_route_listener final : public Router_route_listener {
public:
    void update_route(bool reset_position, const Shared_ptr<Route>& route) override;
};

}  // namespace navcore
