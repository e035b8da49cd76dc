#pragma once
// Route work's news for guidance: forwarded to the environment's Route_nav
// at each call (nothing while there is none).
#include "navcore/router/route_guidance.h"

namespace navcore {

class Nav_route_guidance final : public Route_guidance {
public:
    bool start_dispatch_thread() override;
    void reset() override;
    void reset_for_new_route() override;
    void update_route(const Shared_ptr<Route>& route) override;
    void start_guidance() override;
    bool send_command(int32_t command, uint32_t timeout_ms) override;
};

}  // namespace navcore
