/*
 * Forwards route updates to the environment's Route_nav_fix; when none is published, the update is
 * dropped.
 */
#include "navcore/nav_fix_route_listener.h"

#include "navcore/env.h"
#include "navcore/route_nav_fix.h"

namespace navcore {

void Nav_fix_route_listener::update_route(bool reset_position, const Shared_ptr<Route>& route) {
    if (Shared_ptr<Route_nav_fix> fix = Env_ref::get().nav_fix) fix->update_route(reset_position, route);
}

}  // namespace navcore
