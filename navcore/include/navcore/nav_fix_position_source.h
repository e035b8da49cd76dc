#pragma once
// The router's view of the current position: route following's current
// hint, read from the environment's Route_nav_fix at each call (a default
// hint while guidance has none).
#include "navcore/router/router_position_source.h"

namespace navcore {

class Nav_fix_position_source final : public Router_position_source {
public:
    Route_hint current_hint() override;
};

}  // namespace navcore
