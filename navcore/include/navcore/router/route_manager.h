#pragma once
// The route manager: owns the thread "RouteManager" that runs route work.
// Until its work queue exists the thread only waits for its stop; shutdown
// ends it, so that the process's final wait for its threads never waits for
// it.
#include <atomic>
#include <cstdint>

#include "navcore/mutex.h"
#include "platform/handle.h"

namespace navcore {

class Route_manager {
public:
    // Starts "RouteManager".
    Route_manager();
    // Shuts down when that has not happened.
    ~Route_manager();
    Route_manager(const Route_manager&) = delete;
    Route_manager& operator=(const Route_manager&) = delete;

    // Stops the thread and waits up to 1000 ms for it; later calls do
    // nothing.
    void shutdown();
    bool stopped() const { return stopped_.load(std::memory_order_acquire); }

    // Guards the routing properties and the map database that routes are
    // made on.
    CMutex props_lock;
    // The pager slot of the routing map; 0 while none is open. Written
    // under props_lock.
    uint32_t map_db() const { return map_db_.load(std::memory_order_acquire); }
    void set_map_db(uint32_t db_slot) { map_db_.store(db_slot, std::memory_order_release); }

private:
    static int run(void* self);

    platform::Handle wake_ = nullptr;
    platform::Handle thread_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<bool> stopped_{false};
    std::atomic<uint32_t> map_db_{0};
};

}  // namespace navcore
