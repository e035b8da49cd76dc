#pragma once
// CEventQueue: collects events posted from any thread and hands them, on the
// thread that dispatches the queue, to the handlers installed for each
// event's exact class, in installation order, until one marks the event
// handled. Two event lists are swapped under the queue lock, so posters are
// never held up by delivery; events posted during a dispatch wait for the
// next one. Delayed events circulate until due.
//
// Handlers are installed and uninstalled on the dispatching thread (also from
// inside handle()): a handler may uninstall itself and install others during
// delivery, and the walk goes on to the handlers behind it.
//
// Locks are taken in the order queue lock, list lock, pool lock; none is held
// while a handler runs.
#include <cstdint>
#include <string>

#include "navcore/mutex.h"
#include "zozodi/framework/CEvent.h"

namespace zozodi {

class CEventQueue {
public:
    // The clock for delays; tests inject their own.
    using Clock = int64_t (*)();

    CEventQueue();
    explicit CEventQueue(Clock clock);
    ~CEventQueue();
    CEventQueue(const CEventQueue&) = delete;
    CEventQueue& operator=(const CEventQueue&) = delete;

    // Any thread. The queue does not change the event's fields.
    void post(const CRefPtr<CEvent>& event);
    // Stamps the event with this queue's clock and `delayMs`, then posts it.
    void postDelayed(const CRefPtr<CEvent>& event, uint32_t delayMs);
    // Delivers what was posted before the call. On the owning thread only.
    void dispatch();

    // For each class: appends the handler to the class's handlers unless it
    // is there already.
    void installHandler(const CRefPtr<CEventHandler>& handler, int count, const CClassInfo* const* classes);
    // For each class (count 0: every class) removes the handler; a class left
    // without handlers leaves the table. A handler not installed is ignored.
    void uninstallHandler(const CRefPtr<CEventHandler>& handler, int count, const CClassInfo* const* classes);

    // Classes with handlers (for tests and diagnostics).
    int classCount() const;
    int64_t now() const { return m_Clock(); }

    struct EventNode;
    struct ClassNode;
    class EventList;
    class HandlerList;

private:
    ClassNode* findClassNode(const CClassInfo* record) const;
    ClassNode* findOrAddClassNode(const CClassInfo* record);
    void removeHandlerFrom(ClassNode* node, CEventHandler* handler);

    Clock m_Clock;
    ClassNode* m_Classes = nullptr;  // ascending by record address
    navcore::CMutex m_Lock;
    EventList* m_Incoming;
    EventList* m_Outgoing;
};

// The main queue, dispatched by the main thread; built before main runs.
CEventQueue& mainEQ();
// What the global-object journal says of a queue (navcore/global_object.h).
std::string global_object_value(const CEventQueue& queue);

}  // namespace zozodi
