#include "navcore/navcore_init.h"

#include "navcore/cache_manager.h"
#include "navcore/env.h"
#include "navcore/heap.h"
#include "navcore/named_mutex.h"
#include "navcore/version.h"
#include "platform/log.h"
#include "platform/log_sinks.h"

namespace navcore {
namespace {

// Runs when the engine heap cannot find memory: the memory division first,
// then the caches, forced.
void release_memory(size_t bytes) {
    check_platform_memory_settings(true);
    Cache_manager::instance().shrink_caches(bytes, true);
}

bool initialised = false;  // start-up runs before other engine threads

}  // namespace

void navcore_init(const Developer_flags& flags) {
    if (!initialised) {
        Env_ref::get();
        platform::ensure_log_sinks();
        set_memory_release_hook(&release_memory);
        navcore_global_mutexes();
        {
            Env_write_lock writer;
            Env& env = writer.env();
            env.guidance_debug_mode = flags.guidance_debug_mode;
            env.map_render_stats = flags.map_render_stats;
            writer.publish();
        }
        platform::log_printf("navcore version %s", navcore_version_text().c_str());
        initialised = true;
    }
    Cache_manager::instance().set_limit(engine_cache_limit);
}

bool navcore_initialised() { return initialised; }

}  // namespace navcore
