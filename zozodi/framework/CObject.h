#pragma once
// CObject: the root of all registered classes ("zozodi.object"). Code tests
// and casts objects with class records (queryClass, isKindOf, queryAs), never
// with compiler type information. CObject is always a virtual base, and
// through it every object has the counted base once.
//
// A registered class declares ZOZODI_CLASS(Self) in its body and, in its .cpp,
// registers with ZOZODI_REGISTER_CLASS(Self, Parent, "zozodi.kind.name") (or
// the _ABSTRACT_ or _RECORD_ONLY forms). The record is a function-local
// static made on first use, so records may be used from other files' static
// initialisers; the registration object beside it makes that first use
// during static initialisation, so every record is in the registry before
// main runs. The application's libraries are linked whole
// (docs/platform.md), so no registration is lost at link time.
#include "zozodi/base/CObjectBase.h"
#include "zozodi/base/CRefPtr.h"
#include "zozodi/framework/CClassInfo.h"

namespace zozodi {

class CObject : public virtual CObjectBase {
public:
    static const CClassInfo& classInfo();
    // The class's own record.
    virtual const CClassInfo* getClass() const;
    // This object viewed as the class of `record` (a pointer to that class,
    // as void*), or null when the object is not of that class.
    virtual void* queryClass(const CClassInfo* record);
    // Disposes through the class record's destroy function.
    void destroy() override;
};

// The object as T, or null.
template <class T>
T* queryAs(CObject* object) {
    return object ? static_cast<T*>(object->queryClass(&T::classInfo())) : nullptr;
}

// Sets `target` to the source object viewed as T; empty when the source is
// empty or not a T. Counts the new object before releasing the old one.
template <class T, class S>
void assignCast(CRefPtr<T>& target, const CRefPtr<S>& source) {
    target.reset(queryAs<T>(static_cast<CObject*>(source.get())));
}
template <class T>
void assignCast(CRefPtr<T>& target, CObject* source) {
    target.reset(queryAs<T>(source));
}

namespace detail {
template <class T>
CObject* makeInstance() {
    return new T();
}
template <class T>
void disposeInstance(CObject* object) {
    delete queryAs<T>(object);
}
}  // namespace detail

}  // namespace zozodi

#define ZOZODI_CLASS(Self)                                                      \
public:                                                                         \
    static const ::zozodi::CClassInfo& classInfo();                             \
    const ::zozodi::CClassInfo* getClass() const override { return &classInfo(); } \
    void* queryClass(const ::zozodi::CClassInfo* record) override;              \
                                                                                \
private:

#define ZOZODI_CONCAT_INNER(a, b) a##b
#define ZOZODI_CONCAT(a, b) ZOZODI_CONCAT_INNER(a, b)

// The registration's name takes __COUNTER__, not __LINE__: the library's
// files are compiled in batches (cmake/LibraryBatches.cmake), and two files of
// one batch can register a class on the same line.
#define ZOZODI_DEFINE_RECORD(Self, Parent, key, factory, destroyFn)                       \
    const ::zozodi::CClassInfo& Self::classInfo() {                                       \
        static const ::zozodi::CClassInfo record(key, factory, destroyFn, &Parent::classInfo()); \
        return record;                                                                    \
    }                                                                                     \
    [[maybe_unused]] static const ::zozodi::CClassInfo& ZOZODI_CONCAT(s_registration_, __COUNTER__) = \
        Self::classInfo();

// A class whose records answer for itself and, beyond that, for its parent.
#define ZOZODI_REGISTER_CLASS(Self, Parent, key)                                                  \
    ZOZODI_DEFINE_RECORD(Self, Parent, key, &::zozodi::detail::makeInstance<Self>,                \
                         &::zozodi::detail::disposeInstance<Self>)                                \
    void* Self::queryClass(const ::zozodi::CClassInfo* record) {                                  \
        if (record == &classInfo()) return static_cast<Self*>(this);                              \
        return Parent::queryClass(record);                                                        \
    }

// A class whose key belongs to another class, which the name must find: the
// record never enters the registry, whichever of the two is initialised
// first. The class is made directly, never by name, and is reached through
// its record (getClass, queryClass, isDerivedFrom).
#define ZOZODI_REGISTER_CLASS_RECORD_ONLY(Self, Parent, key)                                      \
    const ::zozodi::CClassInfo& Self::classInfo() {                                               \
        static const ::zozodi::CClassInfo record(key, &::zozodi::detail::makeInstance<Self>,      \
                                                 &::zozodi::detail::disposeInstance<Self>,        \
                                                 &Parent::classInfo(),                            \
                                                 ::zozodi::CClassInfo::Registration::recordOnly); \
        return record;                                                                            \
    }                                                                                             \
    void* Self::queryClass(const ::zozodi::CClassInfo* record) {                                  \
        if (record == &classInfo()) return static_cast<Self*>(this);                              \
        return Parent::queryClass(record);                                                        \
    }

#define ZOZODI_REGISTER_ABSTRACT_CLASS(Self, Parent, key)              \
    ZOZODI_DEFINE_RECORD(Self, Parent, key, nullptr, nullptr)          \
    void* Self::queryClass(const ::zozodi::CClassInfo* record) {       \
        if (record == &classInfo()) return static_cast<Self*>(this);   \
        return Parent::queryClass(record);                             \
    }

// A class that also implements a second registered interface (a frame state
// that is a state and a drawer): queries not answered by the parent chain are
// passed to the second base.
#define ZOZODI_REGISTER_CLASS2(Self, Parent, Second, key)                                         \
    ZOZODI_DEFINE_RECORD(Self, Parent, key, &::zozodi::detail::makeInstance<Self>,                \
                         &::zozodi::detail::disposeInstance<Self>)                                \
    void* Self::queryClass(const ::zozodi::CClassInfo* record) {                                  \
        if (record == &classInfo()) return static_cast<Self*>(this);                              \
        if (void* p = Parent::queryClass(record)) return p;                                       \
        return Second::queryClass(record);                                                        \
    }
