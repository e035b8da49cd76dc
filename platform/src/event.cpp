/*
 * Events are kernel objects with a count of 1; they are set and reset under the lock that waits
 * share, so a waiter sees each change whole.
 */
#include "platform/event.h"

#include "kernel_object.h"

namespace platform {
namespace {

class Event_object final : public Kernel_object {
public:
    Event_object(bool manual_reset, bool signalled) : Kernel_object(manual_reset, signalled, 1) {}
    bool is_event() const override { return true; }
};

}  // namespace

Handle event_create(bool manual_reset, bool initially_signalled) {
    return new Event_object(manual_reset, initially_signalled);
}

bool event_set(Handle event) {
    // Null and non-event handles give false without touching any object.
    if (!event || !event->is_event()) return false;
    std::lock_guard<std::mutex> lock(wait_mutex());
    event->signal_locked();
    return true;
}

bool event_reset(Handle event) {
    if (!event || !event->is_event()) return false;
    std::lock_guard<std::mutex> lock(wait_mutex());
    event->reset_locked();
    return true;
}

}  // namespace platform
