#pragma once
// What the engine host does with map databases: it makes the pager and the
// dataset once and publishes them in the engine environment, opens
// databases read-only and registers them under "db_open_close", and
// unregisters a database before the pager closes it.
#include <cstdint>
#include <shared_mutex>
#include <string>

#include "navcore/geo_math.h"
#include "navcore/shared_ptr.h"

namespace navcore {

class Global_dataset;

// The environment's dataset, made with its pager and the jam-table holder
// on the first call.
Shared_ptr<Global_dataset> install_map_dataset();

// The slot of the database at `path`: the one already open there, else the
// file opened read-only and registered. Errors of the pager propagate and
// leave nothing registered.
uint32_t open_map_database(const std::string& path);

// Unregisters the database, drops its blocks from the environment's map
// block cache, then closes it; waits until no reader holds a guard.
void close_map_database(uint32_t db_slot);

// Code that reads map databases on behalf of a remote client (the
// geocoding commands) holds this guard for the whole request. Closing a
// map on a client's behalf waits for no reader: it is refused while one
// reads; the host's closes (close_map_database, close_all_maps) wait for
// the readers to finish. They wait holding "db_open_close", so a reader
// never takes that lock (nor opens or closes a map) under the guard.
class Map_readers_guard {
public:
    Map_readers_guard();
    ~Map_readers_guard();
    Map_readers_guard(const Map_readers_guard&) = delete;
    Map_readers_guard& operator=(const Map_readers_guard&) = delete;
};

// Unregisters and closes the database when no reader holds a guard and no
// page of it is pinned; otherwise it stays open and registered (false).
bool close_map_database_unless_in_use(uint32_t db_slot);

// Unregisters and closes every database the dataset's pager has open, in
// the order of the pager's set of slots (taken as a copy first), once no
// reader holds a guard.
void close_all_maps(Global_dataset& dataset);

// 1 while a map database is open and bound to the engine host, else 0.
// Written only by the host, with an exchange; read without a lock from any
// thread.
int32_t map_opened();
// Sets the flag and returns its previous value.
int32_t exchange_map_opened(int32_t value);

// The host's current map-matched position in map units; (0, 0) before the
// first position. Safe from any thread.
Map_point current_map_position();
void set_current_map_position(Map_point position);

}  // namespace navcore
