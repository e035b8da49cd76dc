/*
 * Reads engine state for callers: the map-opened flag as a bool, and the environment's product
 * properties.
 */
#include "zozodi/host/HostState.h"

#include "navcore/env.h"
#include "navcore/store2/map_host.h"

namespace zozodi {

bool host_map_opened() { return navcore::map_opened() != 0; }

navcore::Product_props* host_product_props() { return navcore::Env_ref::get().product_props; }

}  // namespace zozodi
