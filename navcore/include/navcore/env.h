#pragma once
// The engine environment: the engine's shared objects and its platform values
// and flags in one record. Each thread reads its own copy through
// Env_ref::get, which refreshes the copy when a newer reference has been
// published; writers change their copy inside an Env_write_lock, which
// publishes it. Readers never lock on the common path, and a thread keeps a
// consistent set of engine objects until it asks again.
//
// Later subsystems add their shared objects as members with defaults: the
// record is copied member by member, so nothing here changes for them.
#include <atomic>
#include <cstdint>

#include "navcore/engine_string.h"
#include "navcore/shared_ptr.h"

namespace navcore {

class Global_dataset;
class Jam_table_ref;
class Route_manager;
class Route_nav;
class Route_nav_fix;
class Router;
class Store2_pager;

// Dots per inch of the screen in both directions until the device says
// otherwise.
constexpr int default_screen_dpi = 192;

// 1 for "pocketpc", 2 for "smartphone" (lower-cased platform type), else 3.
int platform_kind_of(const String& platform_type);

struct Env {
    Env();

    // The map dataset and the pager of its databases; null until the engine
    // host creates them. The dataset keeps its pager alive.
    Shared_ptr<Global_dataset> dataset;
    Shared_ptr<Store2_pager> pager;
    // Route guidance's position history; null while guidance has none.
    Shared_ptr<Route_nav_fix> nav_fix;
    // The holder of the current jam table, the routing front, the route
    // request queue and route guidance; null until their owners set them.
    Shared_ptr<Jam_table_ref> jam_table_ref;
    Shared_ptr<Router> router;
    Shared_ptr<Route_manager> route_manager;
    Shared_ptr<Route_nav> route_nav;

    String platform_type;  // get_platform_type()
    String oem_info;       // get_oem_info()
    int platform_kind = 3;
    int memory_division_reserve = 0x100000;
    int cache_reserve = 0x200000;  // kept free by the memory watcher's budget
    // Routing (and the rule engine) may be used; cleared when the rule
    // engine cannot start.
    bool routing_enabled = true;
    // Guidance may start its thread; set once its message sinks are linked.
    bool guidance_thread_enabled = false;
    bool guidance_debug_mode = false;
    bool map_render_stats = false;
    int x_resolution = default_screen_dpi;
    int y_resolution = default_screen_dpi;

    // Of the reference copied last (0: none yet).
    uint32_t timestamp = 0;
};

class Env_ref {
public:
    // The calling thread's copy, refreshed from a newer reference first.
    // Never null; allocation failure throws std::bad_alloc.
    static Env& get();

    // Thread copies alive (freed when their thread ends).
    static int live_copies();
    // Timestamp of the reference; 0 while a writer is working.
    static uint32_t timestamp();

private:
    friend class Env_write_lock;
};

// Serialises writers, publishes on leaving when something was changed, and
// keeps readers from copying a half-changed reference meanwhile.
class Env_write_lock {
public:
    Env_write_lock();
    ~Env_write_lock();
    Env_write_lock(const Env_write_lock&) = delete;
    Env_write_lock& operator=(const Env_write_lock&) = delete;

    // The writer's own copy, to change; marks the guard dirty.
    Env& env() {
        dirty_ = true;
        return *env_;
    }
    // Makes the writer's copy the reference, with the next timestamp.
    void publish();

private:
    Env* env_;
    uint32_t saved_timestamp_;
    bool dirty_ = false;
};

}  // namespace navcore
