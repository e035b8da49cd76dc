#pragma once
// What the engine host does with map databases: it makes the pager and the
// dataset once and publishes them in the engine environment, opens
// databases read-only and registers them under "db_open_close", and
// unregisters a database before the pager closes it.
#include <cstdint>
#include <string>

#include "navcore/shared_ptr.h"

namespace navcore {

class Global_dataset;

// The environment's dataset, made with its pager on the first call.
Shared_ptr<Global_dataset> install_map_dataset();

// The slot of the database at `path`: the one already open there, else the
// file opened read-only and registered. Errors of the pager propagate and
// leave nothing registered.
uint32_t open_map_database(const std::string& path);

// Unregisters the database, then closes it.
void close_map_database(uint32_t db_slot);

}  // namespace navcore
