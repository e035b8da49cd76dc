#include "navcore/router/route_manager.h"

#include "platform/event.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "platform/wait.h"

namespace navcore {

Route_manager::Route_manager() {
    wake_ = platform::event_create(false, false);
    thread_ = platform::thread_create(&Route_manager::run, this, "RouteManager", 0, false);
    if (!thread_) platform::log_printf("Route_manager: unable to start its thread");
}

Route_manager::~Route_manager() {
    shutdown();
    // A thread that outlived its wait still reads the event: leave both.
    if (thread_ && platform::wait_for(thread_, 0)) {
        platform::close_handle(thread_);
        platform::close_handle(wake_);
    }
}

int Route_manager::run(void* self) {
    auto* manager = static_cast<Route_manager*>(self);
    while (!manager->stop_.load(std::memory_order_acquire)) platform::wait_for(manager->wake_, platform::infinite);
    return 0;
}

void Route_manager::shutdown() {
    if (stopped_.exchange(true, std::memory_order_acq_rel)) return;
    stop_.store(true, std::memory_order_release);
    platform::event_set(wake_);
    if (thread_ && !platform::wait_for(thread_, 1000)) platform::log_printf("Route_manager::shutdown(): thread still running");
}

}  // namespace navcore
