/*
 * Implements the machine declared in CFSM.h. Each state object gets one pooled record on the
 * machine's list. A record keeps its transitions twice: in an unbalanced search tree keyed by the
 * event class record's address, which handle() and transitionTarget() search, and in a linked
 * chain, which installOn() walks. addTransition() builds both, start() picks the initial record,
 * and handle() moves between records. Records and transitions come from two shared node pools made
 * before main, and the destructor gives them back after leaving the current state.
 */
#include "zozodi/framework/CFSM.h"

#include "navcore/global_object.h"
#include "platform/log.h"
#include "zozodi/framework/CNodePool.h"

namespace zozodi {

ZOZODI_REGISTER_ABSTRACT_CLASS(CFSMState, CObject, "zozodi.fsmstate")
ZOZODI_REGISTER_CLASS(CNopState, CFSMState, "zozodi.state.nop")
ZOZODI_REGISTER_CLASS(CFinitState, CFSMState, "zozodi.state.finit")
ZOZODI_REGISTER_ABSTRACT_CLASS(CFSM, CEventHandler, "zozodi.fsm")

// A transition of one state: a node of the state's search tree (keyed by the
// event class record's address) threaded into the state's chain of all its
// transitions.
struct CFSM::Transition {
    // Compared as a pointer, so the tree's order is address order, not class order.
    const CClassInfo* key = nullptr;
    StateRecord* target = nullptr;
    Transition* chainNext = nullptr;
    Transition* chainPrev = nullptr;
    Transition* left = nullptr;
    Transition* right = nullptr;
    Transition* poolLink = nullptr;
    void reset() { *this = Transition{}; }
};

struct CFSM::StateRecord {
    CRefPtr<CFSMState> state;
    Transition* root = nullptr;
    Transition* chain = nullptr;
    StateRecord* next = nullptr;
    StateRecord* poolLink = nullptr;
    void reset() {
        state.reset();
        root = chain = nullptr;
        next = nullptr;
    }
};

namespace {

CNodePool<CFSM::Transition, 50>& transitionPool() {
    static navcore::Global_object<CNodePool<CFSM::Transition, 50>> pool("pool.fsm.transitions");
    return *pool;
}

CNodePool<CFSM::StateRecord, 20>& recordPool() {
    // Function-local statics are destroyed in the reverse order of their construction, so the
    // transition pool outlives the record pool.
    transitionPool();  // made first, so that it goes last
    static navcore::Global_object<CNodePool<CFSM::StateRecord, 20>> pool("pool.fsm.state-records");
    return *pool;
}

// Made before main, as every global object of the program.
[[maybe_unused]] const bool s_poolsMade = (recordPool(), true);

// Post-order: a node's child links are read before the node itself goes back to the pool.
void releaseTree(CFSM::Transition* node) {
    if (!node) return;
    releaseTree(node->left);
    releaseTree(node->right);
    transitionPool().release(node);
}

// The same descent as in addTransition: a greater key sends the search left. Null for an empty
// tree or an absent key.
CFSM::Transition* lookup(CFSM::Transition* node, const CClassInfo* key) {
    while (node && node->key != key) node = node->key > key ? node->left : node->right;
    return node;
}

// "?" for a null object, an object without a class record, or a record without a name.
const char* className(CObject* object) {
    const CClassInfo* record = object ? object->getClass() : nullptr;
    return record && record->name ? record->name : "?";
}

}  // namespace

// The current state is left first, while every record still exists. Then each record's tree goes
// back to the pool, and then the record itself.
CFSM::~CFSM() {
    leaveCurrent();
    while (StateRecord* record = m_States) {
        m_States = record->next;
        releaseTree(record->root);
        recordPool().release(record);
    }
}

// A linear search. addTransition never makes a record for a null state, so a null argument finds
// nothing.
CFSM::StateRecord* CFSM::recordOf(CFSMState* state) const {
    for (StateRecord* r = m_States; r; r = r->next)
        if (r->state.get() == state) return r;
    return nullptr;
}

// One record per state object, however many transitions name it. New records go to the head of
// m_States.
CFSM::StateRecord* CFSM::findOrAddRecord(const CRefPtr<CFSMState>& state) {
    if (StateRecord* r = recordOf(state.get())) return r;
    StateRecord* r = recordPool().allocate();
    r->state = state;
    r->next = m_States;
    m_States = r;
    return r;
}

// Example: adding (S, E, T1) and then (S, E, T2) returns 1 and then 0. Events of class E keep
// leading to T1.
int CFSM::addTransition(const CRefPtr<CFSMState>& from, const CClassInfo* eventClass, const CRefPtr<CFSMState>& to) {
    if (!from || !to || !eventClass) return 0;
    StateRecord* source = findOrAddRecord(from);
    StateRecord* target = findOrAddRecord(to);
    Transition** place = &source->root;
    while (*place) {
        if ((*place)->key == eventClass) return 0;  // the first transition stays
        place = (*place)->key > eventClass ? &(*place)->left : &(*place)->right;
    }
    // The new transition becomes the head of the chain. The old head's chainPrev points back to
    // it.
    Transition* t = transitionPool().allocate();
    t->key = eventClass;
    t->target = target;
    t->chainNext = source->chain;
    if (source->chain) source->chain->chainPrev = t;
    source->chain = t;
    *place = t;
    return 1;
}

// Once found, the initial record is kept, so getInitialState() is asked only until one of its
// states has a record.
bool CFSM::start() {
    if (!m_Initial) {
        CRefPtr<CFSMState> initial;
        getInitialState(initial);
        m_Initial = recordOf(initial.get());
        if (!m_Initial) return false;
    }
    m_Current = m_Initial;
    stateChanged(m_Current->state.get());
    CRefPtr<CEvent> none;
    m_Current->state->enter(none);
    return true;
}

void CFSM::handle(CRefPtr<CEvent>& event) {
    // A null event, an event without the state-machine flag, or a machine with no current state
    // leaves everything unchanged.
    if (!event || !event->isStateMachineEvent() || !m_Current) return;
    const char* eventName = className(event.get());
    platform::log_printf("zozodi::CFSM::handle(%s) begin", eventName);
    Transition* t = lookup(m_Current->root, event->getClass());
    // A counted reference keeps the old state alive through leave() and the callbacks after it.
    CRefPtr<CFSMState> current = m_Current->state;
    // A transition back to the current state is treated like no transition at all: onReenter()
    // runs.
    if (t && t->target->state.get() != current.get()) {
        CRefPtr<CFSMState> next = t->target->state;
        platform::log_printf("zozodi::CFSM::handle(%s) next state %s", eventName, className(next.get()));
        platform::log_printf("zozodi::CFSM::handle(%s) try leave %s", eventName, className(current.get()));
        current->leave(event);
        // isKindOf also accepts subclasses of CFinitState. Such a state is never entered, and
        // m_Current is cleared before finished() runs.
        if (isKindOf(next.get(), &CFinitState::classInfo())) {
            platform::log_printf("zozodi::CFSM::handle(%s) finit-state", eventName);
            m_Current = nullptr;
            finished();
        } else {
            // m_Current is set before stateChanged() and enter(), so currentState() already names
            // the new state inside them.
            m_Current = t->target;
            stateChanged(next.get());
            platform::log_printf("zozodi::CFSM::handle(%s) try enter %s", eventName, className(next.get()));
            next->enter(event);
        }
    } else {
        platform::log_printf("zozodi::CFSM::handle(%s) try reenter %s", eventName, className(current.get()));
        current->onReenter(event);
    }
    platform::log_printf("zozodi::CFSM::handle(%s) end", eventName);
}

// The machine is installed once per transition. The queue ignores a second install for the same
// class.
void CFSM::installOn(CEventQueue& queue) {
    CRefPtr<CEventHandler> self(this);
    for (StateRecord* r = m_States; r; r = r->next)
        for (Transition* t = r->chain; t; t = t->chainNext) queue.installHandler(self, 1, &t->key);
}

void CFSM::uninstallFrom(CEventQueue& queue) {
    CRefPtr<CEventHandler> self(this);
    // A count of 0 removes the machine from every class it was installed for.
    queue.uninstallHandler(self, 0, nullptr);
}

// m_Current is cleared before leave(), so an event handled during leave() finds the machine
// stopped.
void CFSM::leaveCurrent() {
    if (!m_Current) return;
    CRefPtr<CFSMState> state = m_Current->state;
    m_Current = nullptr;
    CRefPtr<CEvent> none;
    state->leave(none);
}

void CFSM::returnTo(CFSMState* state) {
    StateRecord* record = recordOf(state);
    if (!record || record == m_Current) return;
    m_Current = record;
    stateChanged(state);
}

CFSMState* CFSM::currentState() const { return m_Current ? m_Current->state.get() : nullptr; }

CFSMState* CFSM::transitionTarget(CFSMState* from, const CClassInfo* eventClass) const {
    StateRecord* record = recordOf(from);
    Transition* t = record ? lookup(record->root, eventClass) : nullptr;
    return t ? t->target->state.get() : nullptr;
}

CRefPtr<CFSM> createFSM(const CClassInfo* record) {
    CObject* object = record ? record->createInstance() : nullptr;
    if (!object) return nullptr;
    CRefPtr<CFSM> fsm;
    assignCast(fsm, object);
    // An empty cast means the object is not a CFSM.
    if (!fsm) {
        // Not a machine: nobody else will dispose of it.
        destroyInstance(record, object);
        return nullptr;
    }
    // The result of start() is ignored.
    fsm->start();
    return fsm;
}

}  // namespace zozodi
