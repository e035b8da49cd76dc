#pragma once
// Engine start-up: called once by the application shell before any engine
// object exists; later calls only set the cache limit again.
namespace navcore {

// The developer options the engine environment carries; the shell reads
// them before start-up.
struct Developer_flags {
    bool guidance_debug_mode = false;
    bool map_render_stats = false;
};

// The cache limit start-up sets, on every call.
constexpr unsigned long long engine_cache_limit = 0x6000000;  // 96 MiB

void navcore_init(const Developer_flags& flags = {});

// Whether the start-up ran.
bool navcore_initialised();

}  // namespace navcore
