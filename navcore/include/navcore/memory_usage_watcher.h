#pragma once
// Sets the cache manager's budget from the free physical memory, every two
// seconds, on the thread "memory_usage_watcher_thread". The budget only
// takes effect at the next report of a cache.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace navcore {

class Cache_manager;

class Memory_usage_watcher {
public:
    using Memory_source = std::optional<uint64_t> (*)();

    static constexpr const char* thread_name = "memory_usage_watcher_thread";
    static constexpr std::chrono::milliseconds period{2000};
    // Plenty of memory: the budget is left alone.
    static constexpr uint64_t plenty = uint64_t{2} << 30;
    static constexpr uint64_t min_budget = 0x100000;

    // What the caches may hold: what they hold now plus what is free, less
    // the reserve; never below 1 MiB.
    static uint64_t budget_for(uint64_t allocated, uint64_t available, uint64_t reserve);

    Memory_usage_watcher(Cache_manager& manager, Memory_source source);
    // Stops and joins the thread.
    ~Memory_usage_watcher();
    Memory_usage_watcher(const Memory_usage_watcher&) = delete;
    Memory_usage_watcher& operator=(const Memory_usage_watcher&) = delete;

    // Starts the thread, which checks at once and then every period.
    void start();
    void stop();
    // One check, on the calling thread.
    void check_once();
    // Checks done so far.
    unsigned checks() const;

private:
    void run();

    Cache_manager& manager_;
    Memory_source source_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    unsigned checks_ = 0;
    std::thread thread_;
};

}  // namespace navcore
