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
#include <functional>
#include <map>

#include "navcore/engine_string.h"
#include "navcore/heap_allocator.h"
#include "navcore/perf_timer.h"
#include "navcore/shared_ptr.h"

namespace navcore {

class Global_dataset;
class Hier_name_cache;
class Jam_table_ref;
class Map_block_cache;
struct Map_hier_obj;
struct Map_path;
class Product_props;
class Render_manager;
class Resource_manager;
class Route_manager;
class Route_nav;
class Route_nav_fix;
class Router;
class Store2_pager;
template <class T>
class Map_obj_cache;

// Dots per inch of the screen in both directions until the device says
// otherwise.
constexpr int default_screen_dpi = 192;

// 1 for "pocketpc", 2 for "smartphone" (lower-cased platform type), else 3.
int platform_kind_of(const String& platform_type);

// Fields in the order of the engine's design. Some keep older names:
// `dataset` is the design's global_dataset, `pager` store_pager, `nav_fix`
// route_nav_fix, `x_resolution` and `y_resolution` screen_dpi_x and
// screen_dpi_y, `memory_division_reserve` storage_reserve and
// `map_render_stats` show_render_stats.
//
// Engine objects that their owners make on their own are held shared, so
// that a thread's stale copy keeps an object alive until the thread
// refreshes (the renderer the render thread withdraws, among them).
// `product_props` is a member of the engine host and a plain pointer; the
// three object caches live inside the dataset.
struct Env {
    Env();

    // The map dataset and the pager of its databases; null until the engine
    // host creates them. The dataset keeps its pager alive.
    Shared_ptr<Global_dataset> dataset;
    Shared_ptr<Store2_pager> pager;
    Product_props* product_props = nullptr;
    // The holder of the current jam table.
    Shared_ptr<Jam_table_ref> jam_table_ref;
    Shared_ptr<Router> router;
    Shared_ptr<Route_manager> route_manager;
    Shared_ptr<Route_nav> route_nav;
    // Route guidance's position history; null while guidance has none.
    Shared_ptr<Route_nav_fix> nav_fix;
    // The map screen's renderer while its render thread runs.
    Shared_ptr<Render_manager> render_manager;
    // The dataset's caches (set where the dataset is installed).
    Map_obj_cache<Map_path>* path_cache = nullptr;
    Hier_name_cache* hier_name_cache = nullptr;
    Map_obj_cache<Map_hier_obj>* hier_obj_cache = nullptr;
    // Made by the first render that finds none.
    Shared_ptr<Map_block_cache> map_block_cache;
    // Named timings of the thread (logged and emptied after a render).
    std::map<String, Perf_timer, std::less<>, Heap_allocator<std::pair<const String, Perf_timer>>> perf_counters;
    int x_resolution = default_screen_dpi;
    int y_resolution = default_screen_dpi;

    String platform_type;  // get_platform_type()
    String oem_info;       // get_oem_info()
    int platform_kind = 3;
    int memory_division_reserve = 0x100000;
    // Guidance may start its thread; set once its message sinks are linked.
    bool guidance_thread_enabled = false;
    // Routing (and the rule engine) may be used; cleared when the rule
    // engine cannot start.
    bool routing_enabled = true;
    int cache_reserve = 0x200000;  // kept free by the memory watcher's budget
    int bitmap_glyph_cache_budget = 0x100000;
    // Made by every render manager; point markers are read through it.
    Shared_ptr<Resource_manager> resource_manager;
    // Scratch for UTF-8 to UTF-16 conversions; emptied before each use.
    Wide_string text_scratch;
    bool guidance_debug_mode = false;
    bool map_render_stats = false;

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
