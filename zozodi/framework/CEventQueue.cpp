/*
 * Queues events across threads and, on dispatch, delivers them to the handlers installed for each
 * event's exact class record. Posting appends to the incoming list under the queue lock. Dispatch
 * swaps the incoming and outgoing lists under that lock, then drains outgoing without it, so
 * events posted meanwhile, and delayed events not yet due, wait for the next dispatch. Handlers
 * live in per-class counted lists, kept in a table sorted by record address, and these lists allow
 * handlers to be removed during their own delivery. Events, handlers and class-table entries all
 * sit in pooled nodes.
 */
#include "zozodi/framework/CEventQueue.h"

#include <utility>

#include "navcore/global_object.h"
#include "platform/clock.h"
#include "zozodi/framework/CNodePool.h"

namespace zozodi {

struct CEventQueue::EventNode {
    CRefPtr<CEvent> event;
    EventNode* next = nullptr;
    EventNode* poolLink = nullptr;
    void reset() {
        event.reset();
        next = nullptr;
    }
};

namespace {

struct HandlerNode {
    CRefPtr<CEventHandler> handler;
    HandlerNode* next = nullptr;
    HandlerNode* poolLink = nullptr;
    bool retired = false;  // unlinked during a walk, waiting for it to end
    void reset() {
        handler.reset();
        next = nullptr;
        retired = false;
    }
};

}  // namespace

// One event class's handlers: a counted list, so that a walk in progress keeps
// it alive when its class leaves the table.
class CEventQueue::HandlerList : public CObjectBase {
public:
    ~HandlerList() override;
    bool contains(CEventHandler* handler) const;
    void append(const CRefPtr<CEventHandler>& handler);
    void remove(CEventHandler* handler);
    bool empty() const { return m_Head == nullptr; }
    // Calls each handler in order until the event is marked handled.
    void deliver(CRefPtr<CEvent>& event);

private:
    HandlerNode* m_Head = nullptr;
    // Nodes unlinked while a walk was in progress. They keep their link to
    // the node behind them until the last walk ends, so a walk standing on
    // one goes on correctly; only then do they go back to the pool.
    HandlerNode* m_Retired = nullptr;
    // The number of deliver calls in progress on this list, nested ones included; while it is
    // above zero, remove defers releasing nodes.
    int m_Walkers = 0;
};

struct CEventQueue::ClassNode {
    const CClassInfo* record = nullptr;
    CRefPtr<HandlerList> handlers;
    ClassNode* next = nullptr;
    // The table is doubly linked so that an emptied class can be unlinked in place.
    ClassNode* prev = nullptr;
    ClassNode* poolLink = nullptr;
    void reset() {
        record = nullptr;
        handlers.reset();
        next = prev = nullptr;
    }
};

namespace {

CNodePool<CEventQueue::EventNode, 20>& eventPool() {
    static navcore::Global_object<CNodePool<CEventQueue::EventNode, 20>> pool("pool.event-queue.events");
    return *pool;
}
CNodePool<HandlerNode, 20>& handlerPool() {
    static navcore::Global_object<CNodePool<HandlerNode, 20>> pool("pool.event-queue.handlers");
    return *pool;
}
CNodePool<CEventQueue::ClassNode, 20>& classPool() {
    static navcore::Global_object<CNodePool<CEventQueue::ClassNode, 20>> pool("pool.event-queue.classes");
    return *pool;
}

// The default clock; a null Clock passed to the constructor also falls back to it.
int64_t systemClock() { return platform::tick_count_ms(); }

}  // namespace

class CEventQueue::EventList {
public:
    ~EventList() {
        while (EventNode* node = m_Head) {
            m_Head = node->next;
            eventPool().release(node);
        }
    }
    void append(const CRefPtr<CEvent>& event) {
        navcore::Mutex_guard guard(m_Lock);
        EventNode* node = eventPool().allocate();
        node->event = event;
        if (m_Tail) {
            m_Tail->next = node;
        } else {
            m_Head = node;
        }
        m_Tail = node;
    }
    // The node leaves the list under the lock; the event is moved out and the node pooled after
    // the lock is released.
    CRefPtr<CEvent> popFront() {
        EventNode* node;
        {
            navcore::Mutex_guard guard(m_Lock);
            node = m_Head;
            if (!node) return nullptr;
            m_Head = node->next;
            if (!m_Head) m_Tail = nullptr;
        }
        CRefPtr<CEvent> event = std::move(node->event);
        eventPool().release(node);
        return event;
    }

private:
    navcore::CMutex m_Lock;
    EventNode* m_Head = nullptr;
    EventNode* m_Tail = nullptr;
};

CEventQueue::HandlerList::~HandlerList() {
    while (HandlerNode* node = m_Head) {
        m_Head = node->next;
        handlerPool().release(node);
    }
    // Retired nodes are chained through poolLink, not next, so they are freed in a separate loop.
    while (HandlerNode* node = m_Retired) {
        m_Retired = node->poolLink;
        handlerPool().release(node);
    }
}

bool CEventQueue::HandlerList::contains(CEventHandler* handler) const {
    for (HandlerNode* n = m_Head; n; n = n->next)
        if (n->handler.get() == handler) return true;
    return false;
}

void CEventQueue::HandlerList::append(const CRefPtr<CEventHandler>& handler) {
    HandlerNode* node = handlerPool().allocate();
    node->handler = handler;
    // Walks to the tail, so handlers are called in the order they were installed.
    HandlerNode** end = &m_Head;
    while (*end) end = &(*end)->next;
    *end = node;
}

void CEventQueue::HandlerList::remove(CEventHandler* handler) {
    for (HandlerNode** link = &m_Head; *link; link = &(*link)->next) {
        HandlerNode* node = *link;
        if (node->handler.get() != handler) continue;
        *link = node->next;
        if (m_Walkers > 0) {
            // Keep node->next: a walk may stand on this node. The retired
            // nodes are chained through poolLink, which is free while a node
            // is out of the pool.
            node->retired = true;
            node->poolLink = m_Retired;
            m_Retired = node;
        } else {
            handlerPool().release(node);
        }
        return;
    }
}

void CEventQueue::HandlerList::deliver(CRefPtr<CEvent>& event) {
    ++m_Walkers;
    // The handled flag is checked before each handler, so a handler that sets it stops the rest,
    // and an event that arrives already handled reaches none.
    for (HandlerNode* node = m_Head; node && !event->isHandled(); node = node->next) {
        // A node unlinked by an earlier handler of this walk is passed over;
        // its link still leads back into the list.
        if (node->retired) continue;
        CRefPtr<CEventHandler> handler = node->handler;  // it may uninstall itself
        handler->handle(event);
    }
    // Only the outermost walk frees retired nodes, because an enclosing walk may still stand on
    // one.
    if (--m_Walkers == 0) {
        while (HandlerNode* node = m_Retired) {
            m_Retired = node->poolLink;
            node->poolLink = nullptr;
            handlerPool().release(node);
        }
    }
}

CEventQueue::CEventQueue() : CEventQueue(systemClock) {}

CEventQueue::CEventQueue(Clock clock) : m_Clock(clock ? clock : systemClock) {
    // The pools must outlive every queue, also the static ones.
    eventPool();
    handlerPool();
    classPool();
    m_Incoming = new EventList;
    m_Outgoing = new EventList;
}

CEventQueue::~CEventQueue() {
    while (ClassNode* node = m_Classes) {
        m_Classes = node->next;
        classPool().release(node);
    }
    delete m_Incoming;
    delete m_Outgoing;
}

void CEventQueue::post(const CRefPtr<CEvent>& event) {
    if (!event) return;
    navcore::Mutex_guard guard(m_Lock);
    m_Incoming->append(event);
}

void CEventQueue::postDelayed(const CRefPtr<CEvent>& event, uint32_t delayMs) {
    if (!event) return;
    event->setDelay(delayMs, static_cast<uint64_t>(m_Clock()));
    post(event);
}

void CEventQueue::dispatch() {
    {
        navcore::Mutex_guard guard(m_Lock);
        std::swap(m_Incoming, m_Outgoing);
    }
    // Drains only the swapped-out list; reposted events land in the new incoming list, so the loop
    // ends.
    while (CRefPtr<CEvent> event = m_Outgoing->popFront()) {
        if (event->m_PostTime != 0) {
            // Unsigned difference between now and the stamp. Example: an event posted at 1000 with
            // delay 250 is reposted at tick 1200 (elapsed 200) and delivered at 1250.
            const uint64_t elapsed = static_cast<uint64_t>(m_Clock()) - event->m_PostTime;
            if (elapsed < event->m_Delay) {
                post(event);  // not due: goes round again with its stamp
                continue;
            }
        }
        // Lookup is by the event's exact class record; an event whose class has no handlers is
        // dropped.
        ClassNode* node = findClassNode(event->getClass());
        if (!node) continue;
        // The local reference keeps the list alive if a handler empties it and its class node is
        // released during delivery.
        CRefPtr<HandlerList> handlers = node->handlers;
        handlers->deliver(event);
    }
}

CEventQueue::ClassNode* CEventQueue::findClassNode(const CClassInfo* record) const {
    // The table is sorted by ascending record address, so the walk stops at the first larger
    // address.
    for (ClassNode* node = m_Classes; node && node->record <= record; node = node->next)
        if (node->record == record) return node;
    return nullptr;
}

CEventQueue::ClassNode* CEventQueue::findOrAddClassNode(const CClassInfo* record) {
    ClassNode* prev = nullptr;
    ClassNode* node = m_Classes;
    // Stops at the first node not below the record, so a new node goes in before it and the order
    // holds.
    for (; node && node->record < record; node = node->next) prev = node;
    if (node && node->record == record) return node;
    ClassNode* added = classPool().allocate();
    added->record = record;
    added->handlers = new HandlerList;
    added->prev = prev;
    added->next = node;
    if (node) node->prev = added;
    if (prev) {
        prev->next = added;
    } else {
        m_Classes = added;
    }
    return added;
}

void CEventQueue::removeHandlerFrom(ClassNode* node, CEventHandler* handler) {
    node->handlers->remove(handler);
    // A class whose last handler has left is unlinked and its node pooled; the handler list itself
    // may live on in a walk's reference.
    if (!node->handlers->empty()) return;
    if (node->prev) {
        node->prev->next = node->next;
    } else {
        m_Classes = node->next;
    }
    if (node->next) node->next->prev = node->prev;
    classPool().release(node);
}

void CEventQueue::installHandler(const CRefPtr<CEventHandler>& handler, int count, const CClassInfo* const* classes) {
    if (!handler || !classes) return;
    for (int i = 0; i < count; ++i) {
        if (!classes[i]) continue;
        ClassNode* node = findOrAddClassNode(classes[i]);
        // Installing a handler twice for one class leaves one entry; null class entries are
        // skipped.
        if (!node->handlers->contains(handler.get())) node->handlers->append(handler);
    }
}

void CEventQueue::uninstallHandler(const CRefPtr<CEventHandler>& handler, int count, const CClassInfo* const* classes) {
    if (!handler) return;
    // Keep the handler alive while its last references leave the lists.
    CRefPtr<CEventHandler> keep = handler;
    // A count of 0 means every class; next is saved first because removeHandlerFrom may release
    // the node.
    if (count == 0) {
        for (ClassNode* node = m_Classes; node;) {
            ClassNode* next = node->next;
            removeHandlerFrom(node, handler.get());
            node = next;
        }
        return;
    }
    if (!classes) return;
    for (int i = 0; i < count; ++i)
        if (ClassNode* node = findClassNode(classes[i])) removeHandlerFrom(node, handler.get());
}

int CEventQueue::classCount() const {
    int n = 0;
    for (ClassNode* node = m_Classes; node; node = node->next) ++n;
    return n;
}

CEventQueue& mainEQ() {
    static navcore::Global_object<CEventQueue> queue("mainEQ");
    return *queue;
}

std::string global_object_value(const CEventQueue& queue) {
    return "handlers for " + std::to_string(queue.classCount()) + " classes";
}
// Makes the main queue during static initialisation rather than on its first call.
[[maybe_unused]] static CEventQueue& s_mainEQ = mainEQ();

}  // namespace zozodi
