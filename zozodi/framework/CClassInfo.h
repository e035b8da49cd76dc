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
#include <vector>

namespace zozodi {

class CObject;

class CClassInfo {
public:
    using Factory = CObject* (*)();
    using DestroyFn = void (*)(CObject*);

    // byName: the record enters the registry. recordOnly: it never does; the
    // class is reached only through its record (getClass, queryClass,
    // isDerivedFrom) and is made directly, never by name. That is how a class
    // shares its key with another that the name must find, whatever the
    // order in which the two are initialised.
    enum class Registration { byName, recordOnly };

    // Stores the values and registers the record, unless a record of the same
    // name is registered already: then this one stays out of the registry, is
    // usable only through its address, and the refusal is recorded and logged
    // (log_refused_class_records).
    CClassInfo(const char* name, Factory factory, DestroyFn destroy, const CClassInfo* parent,
               Registration registration = Registration::byName);
    // Unregisters the record, if it is the one registered under its name, or
    // forgets its refusal.
    ~CClassInfo();
    CClassInfo(const CClassInfo&) = delete;
    CClassInfo& operator=(const CClassInfo&) = delete;

    // A new instance with count 0, owned by the caller; null for an abstract class.
    CObject* createInstance() const { return factory ? factory() : nullptr; }
    const CClassInfo* parent() const { return parentCount > 0 ? parents : nullptr; }
    bool isAbstract() const { return factory == nullptr; }
    bool isRecordOnly() const { return registration == Registration::recordOnly; }

    const char* const name;
    const Factory factory;
    const DestroyFn destroy;
    const CClassInfo* const parents;
    const int32_t parentCount;
    const Registration registration;
};

class CClassRegistry {
public:
    static constexpr int growth = 16;

    CClassRegistry() = default;
    ~CClassRegistry();
    CClassRegistry(const CClassRegistry&) = delete;
    CClassRegistry& operator=(const CClassRegistry&) = delete;

    // False when a record of that name is there already; the record is then
    // kept in the list of refusals.
    bool add(const CClassInfo* record);
    // Removes the entry under the record's name only when it is this record
    // (true then); a refused record leaves the list of refusals.
    bool remove(const CClassInfo* record);
    const CClassInfo* find(const char* name) const;

    // The records refused because their name was taken, in the order of refusal.
    const std::vector<const CClassInfo*>& refused() const { return m_Refused; }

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
    std::vector<const CClassInfo*> m_Refused;
};

// The refusals of the process-wide registry (empty while there is none).
std::vector<const CClassInfo*> refused_class_records();
// Logs every refusal of the process-wide registry. Records register before
// `main`, before the program has set up its log, so the program calls this
// once its log is set up; refusals after the first call are logged as they
// happen.
void log_refused_class_records();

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
