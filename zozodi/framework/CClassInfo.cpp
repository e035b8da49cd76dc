/*
 * Keeps the process-wide registry of class records, sorted by key in descending byte order, and
 * answers lookups, class tests and derived-class listings from it. Each CClassInfo constructor
 * registers its record and makes the registry on first use. Each destructor unregisters its
 * record, and the registry is freed when its last entry leaves. A record whose key is already held
 * goes into a refusal list instead and is logged, either at once or later through
 * log_refused_class_records. Listings are built from CClassList nodes drawn from a shared pool,
 * and clear returns them to it.
 */
#include "zozodi/framework/CClassInfo.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "navcore/global_object.h"
#include "platform/log.h"
#include "zozodi/framework/CNodePool.h"
#include "zozodi/framework/CObject.h"

namespace zozodi {
namespace {

// Constant-initialised: records register during static initialisation.
CClassRegistry* g_registry = nullptr;

// Set by the first log_refused_class_records: from then on the log is set up
// and refusals are logged as they happen.
constinit std::atomic<bool> g_logRefusalsAtOnce{false};

// A function-local static, so the pool exists from its first call, whichever static initialiser
// gets here first.
CNodePool<CClassList::Node, 10>& classListPool() {
    static navcore::Global_object<CNodePool<CClassList::Node, 10>> pool("pool.class-list");
    return *pool;
}
// Made before main, as every global object of the program.
[[maybe_unused]] const bool s_classListPoolMade = (classListPool(), true);

// The holder is looked up by the refused record's name, so it is the record that won the key; with
// no registry it prints as null.
void logRefusal(const CClassInfo* record) {
    const CClassInfo* holder = g_registry ? g_registry->find(record->name) : nullptr;
    const CClassInfo* parent = record->parent();
    const CClassInfo* holderParent = holder ? holder->parent() : nullptr;
    platform::log_printf(
        "CClassRegistry: the class record %p (parent %s) is refused: the key %s is registered by %p (parent %s); "
        "the class is not found by name",
        static_cast<const void*>(record), parent ? parent->name : "none", record->name,
        static_cast<const void*>(holder), holderParent ? holderParent->name : "none");
}

}  // namespace

CClassInfo::CClassInfo(const char* name, Factory factory, DestroyFn destroy, const CClassInfo* parent,
                       Registration registration)
    : name(name),
      factory(factory),
      destroy(destroy),
      parents(parent),
      parentCount(parent ? 1 : 0),
      registration(registration) {
    // A recordOnly record never touches the registry, so it neither makes one nor can be refused.
    if (registration == Registration::recordOnly) return;
    if (!g_registry) g_registry = new CClassRegistry;
    // The name check keeps a nameless record, which add rejects without recording it, out of the
    // log.
    if (!g_registry->add(this) && name && g_logRefusalsAtOnce.load()) logRefusal(this);
}

CClassInfo::~CClassInfo() {
    // Mirrors the constructor: recordOnly records were never added, and with no registry there is
    // nothing to undo.
    if (!g_registry || registration == Registration::recordOnly) return;
    g_registry->remove(this);
    if (g_registry->count() == 0) {
        delete g_registry;
        g_registry = nullptr;
    }
}

CClassRegistry::~CClassRegistry() { delete[] m_Items; }

CClassRegistry* CClassRegistry::global() { return g_registry; }

// Binary search over keys held in descending order: a larger key at mid sends the search right. On
// a match it keeps narrowing to the left, so low ends on the match. Example with c, b, a:
// searching b matches at 1, then passes over c and ends at 1. Searching bb also ends at 1, the
// slot that keeps the order c, bb, b, a.
bool CClassRegistry::search(const char* name, int& index) const {
    int low = 0, high = m_Count - 1;
    bool found = false;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = std::strcmp(m_Items[mid]->name, name);
        if (c > 0) {
            low = mid + 1;
        } else if (c < 0) {
            high = mid - 1;
        } else {
            found = true;
            high = mid - 1;
        }
    }
    index = low;
    return found;
}

bool CClassRegistry::add(const CClassInfo* record) {
    if (!record || !record->name) return false;
    int index;
    // Re-adding the record that already holds the key returns false without recording a refusal,
    // and a refused record is listed only once however often it is added.
    if (search(record->name, index)) {
        if (m_Items[index] != record && std::find(m_Refused.begin(), m_Refused.end(), record) == m_Refused.end())
            m_Refused.push_back(record);
        return false;
    }
    // Grows by growth slots at a time, so 17 records need a capacity of 32.
    if (m_Count == m_Capacity) {
        auto** grown = new const CClassInfo*[m_Capacity + growth];
        for (int i = 0; i < m_Count; ++i) grown[i] = m_Items[i];
        delete[] m_Items;
        m_Items = grown;
        m_Capacity += growth;
    }
    for (int i = m_Count; i > index; --i) m_Items[i] = m_Items[i - 1];
    m_Items[index] = record;
    ++m_Count;
    return true;
}

bool CClassRegistry::remove(const CClassInfo* record) {
    if (!record || !record->name) return false;
    // The refusal is forgotten first, because a refused record must leave that list even though it
    // holds no entry.
    m_Refused.erase(std::remove(m_Refused.begin(), m_Refused.end(), record), m_Refused.end());
    int index;
    // A record that stayed out (its name was taken) must not remove the one
    // that holds the name.
    if (!search(record->name, index) || m_Items[index] != record) return false;
    for (int i = index; i + 1 < m_Count; ++i) m_Items[i] = m_Items[i + 1];
    --m_Count;
    return true;
}

const CClassInfo* CClassRegistry::find(const char* name) const {
    int index;
    return name && search(name, index) ? m_Items[index] : nullptr;
}

const CClassInfo* CClassList::current() const { return m_Current ? m_Current->record : nullptr; }

void CClassList::next() {
    if (m_Current) m_Current = m_Current->next;
}

void CClassList::clear() {
    while (m_Head) {
        Node* next = m_Head->next;
        classListPool().release(m_Head);
        m_Head = next;
    }
    m_Current = nullptr;
}

std::vector<const CClassInfo*> refused_class_records() {
    return g_registry ? g_registry->refused() : std::vector<const CClassInfo*>();
}

void log_refused_class_records() {
    g_logRefusalsAtOnce = true;
    for (const CClassInfo* record : refused_class_records()) logRefusal(record);
}

const CClassInfo* findClass(const char* name) { return g_registry ? g_registry->find(name) : nullptr; }

CObject* BuildByName(const char* name) {
    const CClassInfo* record = findClass(name);
    return record ? record->createInstance() : nullptr;
}

void destroyInstance(const CClassInfo* record, CObject* object) {
    if (!object) return;
    if (record && record->destroy) {
        record->destroy(object);
    } else {
        delete object;
    }
}

// Compares record addresses up the parent chain, so a record-only class sharing a key with a
// registered one is a different class.
bool isDerivedFrom(const CClassInfo* cls, const CClassInfo* base) {
    if (!base) return false;
    for (; cls; cls = cls->parent())
        if (cls == base) return true;
    return false;
}

bool isKindOf(CObject* object, const CClassInfo* record) {
    return object && record && object->queryClass(record) != nullptr;
}

void listDerived(CClassList& result, const CClassInfo* base, bool creatableOnly, bool allDescendants) {
    result.clear();
    if (!g_registry || !base) return;
    // Walking backwards and pushing at the head leaves the list in registry order.
    for (int i = g_registry->count() - 1; i >= 0; --i) {
        const CClassInfo* record = g_registry->at(i);
        // Without allDescendants only direct children count; with it, any record whose parent
        // chain reaches base counts, except base itself.
        const bool derives = allDescendants ? record != base && isDerivedFrom(record, base) : record->parent() == base;
        if (!derives || (creatableOnly && record->isAbstract())) continue;
        CClassList::Node* node = classListPool().allocate();
        node->record = record;
        node->next = result.m_Head;
        result.m_Head = node;
    }
    result.m_Current = result.m_Head;
}

}  // namespace zozodi
