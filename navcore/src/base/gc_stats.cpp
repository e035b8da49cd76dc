/*
 * Holds one replaceable callback that supplies Gc_stats, guarded by a mutex. gc_stats copies the
 * callback under the lock and calls it after unlocking, so the callback may itself call
 * set_gc_stats_source. With none installed it returns a default Gc_stats.
 */
#include "navcore/gc_stats.h"

#include <mutex>

namespace navcore {
namespace {

std::mutex& source_mutex() {
    static std::mutex m;
    return m;
}

std::function<Gc_stats()>& source() {
    static std::function<Gc_stats()> s;
    return s;
}

}  // namespace

void set_gc_stats_source(std::function<Gc_stats()> s) {
    std::lock_guard<std::mutex> guard(source_mutex());
    source() = std::move(s);
}

Gc_stats gc_stats() {
    std::function<Gc_stats()> installed;
    {
        std::lock_guard<std::mutex> guard(source_mutex());
        installed = source();
    }
    return installed ? installed() : Gc_stats{};
}

}  // namespace navcore
