#include "navcore/memory_usage_watcher.h"

#include <pthread.h>

#include "navcore/cache_manager.h"
#include "navcore/env.h"

namespace navcore {

uint64_t Memory_usage_watcher::budget_for(uint64_t allocated, uint64_t available, uint64_t reserve) {
    // In signed 64 bits: less free memory than the reserve gives the floor.
    int64_t budget = static_cast<int64_t>(allocated) + static_cast<int64_t>(available) - static_cast<int64_t>(reserve);
    return budget <= static_cast<int64_t>(min_budget) ? min_budget : static_cast<uint64_t>(budget);
}

Memory_usage_watcher::Memory_usage_watcher(Cache_manager& manager, Memory_source source)
    : manager_(manager), source_(source) {
    // The environment's reference must outlive this watcher at exit: make sure
    // it exists before the watcher does.
    Env_ref::get();
}

Memory_usage_watcher::~Memory_usage_watcher() { stop(); }

void Memory_usage_watcher::start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void Memory_usage_watcher::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

unsigned Memory_usage_watcher::checks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return checks_;
}

void Memory_usage_watcher::check_once() {
    check_platform_memory_settings(true);
    std::optional<uint64_t> available = source_ ? source_() : std::nullopt;
    if (available && *available < plenty) {
        int reserve = Env_ref::get().cache_reserve;
        manager_.set_budget(
            budget_for(manager_.currently_allocated(), *available, reserve > 0 ? static_cast<uint64_t>(reserve) : 0));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ++checks_;
}

// A thread of its own rather than a platform thread: it runs until the
// process ends, and must not hold up those who wait for the program's
// threads to finish.
void Memory_usage_watcher::run() {
    // The kernel keeps 15 bytes of a thread's name.
    pthread_setname_np(pthread_self(), "memory_watcher");
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        check_once();
        lock.lock();
        wake_.wait_for(lock, period, [this] { return stopping_; });
    }
}

}  // namespace navcore
