#pragma once
// Events and event handlers. An event's class is its type: handlers subscribe
// per class on an event queue (CEventQueue.h).
#include <cstdint>
#include <string>
#include <type_traits>

#include "zozodi/framework/CObject.h"

namespace zozodi {

class CEvent : public virtual CObject {
    ZOZODI_CLASS(CEvent)
public:
    // A handler sets it to stop delivery to the handlers after it.
    static constexpr uint32_t flagHandled = 1u << 0;
    // Set by the constructors of events that state machines react to; state
    // machines ignore events without it.
    static constexpr uint32_t flagStateMachine = 1u << 8;

    bool isHandled() const { return (m_Flags & flagHandled) != 0; }
    void setHandled(bool handled = true) { m_Flags = handled ? (m_Flags | flagHandled) : (m_Flags & ~flagHandled); }
    bool isStateMachineEvent() const { return (m_Flags & flagStateMachine) != 0; }

    // Makes the event due `delayMs` after `now` (the tick count at posting).
    void setDelay(uint32_t delayMs, uint64_t now) {
        m_Delay = delayMs;
        m_PostTime = now;
    }

    uint32_t m_Flags = 0;
    uint32_t m_Delay = 0;      // milliseconds
    uint64_t m_PostTime = 0;   // tick count at posting; 0: no stamp, due at once
};

class CEventHandler : public virtual CObject {
    ZOZODI_CLASS(CEventHandler)
public:
    virtual void handle(CRefPtr<CEvent>& event) = 0;
};

// What the global-object journal says of a prebuilt event
// (navcore/global_object.h): its key, then "state-machine" when state
// machines react to it; "empty" for an empty reference.
std::string global_object_event_value(const CEvent* event);
template <class T>
    requires std::is_base_of_v<CEvent, T>
std::string global_object_value(const CRefPtr<T>& event) {
    return global_object_event_value(event.get());
}

}  // namespace zozodi
