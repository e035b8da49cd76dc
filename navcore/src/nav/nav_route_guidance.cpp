/*
 * Forwards guidance requests to the Route_nav published in the environment. Each call takes its
 * own shared reference, so the object stays alive while the call runs. With no Route_nav, the void
 * calls do nothing and the two bool calls return false.
 */
#include "navcore/nav_route_guidance.h"

#include "navcore/env.h"
#include "navcore/route_nav.h"

namespace navcore {

bool Nav_route_guidance::start_dispatch_thread() {
    Shared_ptr<Route_nav> nav = Env_ref::get().route_nav;
    return nav && nav->start_dispatch_thread();
}

void Nav_route_guidance::reset() {
    if (Shared_ptr<Route_nav> nav = Env_ref::get().route_nav) nav->reset();
}

void Nav_route_guidance::reset_for_new_route() {
    if (Shared_ptr<Route_nav> nav = Env_ref::get().route_nav) nav->reset_for_new_route();
}

void Nav_route_guidance::update_route(const Shared_ptr<Route>& route) {
    if (Shared_ptr<Route_nav> nav = Env_ref::get().route_nav) nav->update_route(route);
}

void Nav_route_guidance::start_guidance() {
    if (Shared_ptr<Route_nav> nav = Env_ref::get().route_nav) nav->start_guidance();
}

bool Nav_route_guidance::send_command(int32_t command, uint32_t timeout_ms) {
    Shared_ptr<Route_nav> nav = Env_ref::get().route_nav;
    // The result is Route_nav::send_command's as it stands; false only adds the case of no
    // published Route_nav.
    return nav && nav->send_command(command, timeout_ms);
}

}  // namespace navcore
