#pragma once
// The Lisp run time's garbage-collector figures, for the renderer's
// statistics overlay. The run time installs the source once it has started;
// until then every figure is 0.
#include <cstdint>
#include <functional>

namespace navcore {

struct Gc_stats {
    uint64_t heap_size = 0;   // bytes
    uint64_t free_bytes = 0;
    uint64_t total_bytes = 0;  // allocated since the start
};

// Null removes the source.
void set_gc_stats_source(std::function<Gc_stats()> source);
Gc_stats gc_stats();

}  // namespace navcore
