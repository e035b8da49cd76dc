/*
 * Gives the current route hint from the environment's Route_nav_fix, or a default Route_hint when
 * none is published.
 */
#include "navcore/nav_fix_position_source.h"

#include "navcore/env.h"
#include "navcore/route_nav_fix.h"

namespace navcore {

Route_hint Nav_fix_position_source::current_hint() {
    Shared_ptr<Route_nav_fix> fix = Env_ref::get().nav_fix;
    return fix ? fix->get_current_hint() : Route_hint{};
}

}  // namespace navcore
