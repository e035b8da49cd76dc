#pragma once
// Class records and the class registry.
//
// Every registered class of the application side has one static class
// record: its dotted key ("zozodi.fsm.route"), a factory, a destroy function
// and its parent's record. The registry keeps the records sorted by key in
// descending byte order; lookups by key are a binary search, class tests are
// walks up the parent chain comparing record addresses.
//
// The registry has no lock: it is written by static initialisers and exit-time
// destructors only, on one thread, and read by everyone in between.
#include <cstdint>

namespace zozodi {

class CObject;

class CClassInfo {
public:
    using Factory = CObject* (*)();
    using DestroyFn = void (*)(CObject*);

    // Stores the values and registers the record, unless a record of the same
    // name is registered already: then this one stays out of the registry
    // (without a message) and is usable only through its address.
    CClassInfo(const char* name, Factory factory, DestroyFn destroy, const CClassInfo* parent);
    // Unregisters the record, if it is the one registered under its name.
    ~CClassInfo();
    CClassInfo(const CClassInfo&) = delete;
    CClassInfo& operator=(const CClassInfo&) = delete;

    // A new instance with count 0, owned by the caller; null for an abstract class.
    CObject* createInstance() const { return factory ? factory() : nullptr; }
    const CClassInfo* parent() const { return parentCount > 0 ? parents : nullptr; }
    bool isAbstract() const { return factory == nullptr; }

    const char* const name;
    const Factory factory;
    const DestroyFn destroy;
    const CClassInfo* const parents;
    const int32_t parentCount;
};

class CClassRegistry {
public:
    static constexpr int growth = 16;

    CClassRegistry() = default;
    ~CClassRegistry();
    CClassRegistry(const CClassRegistry&) = delete;
    CClassRegistry& operator=(const CClassRegistry&) = delete;

    // False when a record of that name is there already.
    bool add(const CClassInfo* record);
    // Removes the entry under the record's name only when it is this record.
    bool remove(const CClassInfo* record);
    const CClassInfo* find(const char* name) const;

    int count() const { return m_Count; }
    int capacity() const { return m_Capacity; }
    const CClassInfo* at(int index) const { return m_Items[index]; }

    // The process-wide registry: made by the first registration, freed by the
    // unregistration that empties it; null while there is none.
    static CClassRegistry* global();

private:
    // Found flag; `index` is the entry's index or the insertion index.
    bool search(const char* name, int& index) const;

    const CClassInfo** m_Items = nullptr;
    int m_Count = 0;
    int m_Capacity = 0;
};

// A result list of class records, in registry order, with a cursor.
class CClassList {
public:
    CClassList() = default;
    ~CClassList() { clear(); }
    CClassList(const CClassList&) = delete;
    CClassList& operator=(const CClassList&) = delete;

    // The record under the cursor; null at the end.
    const CClassInfo* current() const;
    void next();
    void rewind() { m_Current = m_Head; }
    // Returns every node to the pool.
    void clear();

    struct Node {
        const CClassInfo* record = nullptr;
        Node* next = nullptr;
        Node* poolLink = nullptr;
        void reset() {
            record = nullptr;
            next = nullptr;
        }
    };

private:
    friend void listDerived(CClassList& result, const CClassInfo* base, bool creatableOnly, bool allDescendants);
    Node* m_Head = nullptr;
    Node* m_Current = nullptr;
};

// Null for a null or unregistered name.
const CClassInfo* findClass(const char* name);
// A new object (count 0, owned by the caller); null for a null or
// unregistered name or an abstract class.
CObject* BuildByName(const char* name);
// Disposes of an object that was created but never counted.
void destroyInstance(const CClassInfo* record, CObject* object);
// True when the class is the base or derives from it; false for a null base.
bool isDerivedFrom(const CClassInfo* cls, const CClassInfo* base);
// Whether the object is of the class of the record; false for a null record.
bool isKindOf(CObject* object, const CClassInfo* record);
// Fills `result` with the registered records deriving from `base`: its
// children, or with allDescendants every descendant (never the base itself);
// with creatableOnly, abstract records are skipped.
void listDerived(CClassList& result, const CClassInfo* base, bool creatableOnly, bool allDescendants);

}  // namespace zozodi
