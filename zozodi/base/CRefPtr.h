#pragma once
// CRefPtr: the counted reference through which counted objects are held.
// Holding a non-null pointer means holding one count on the object.
#include <cstddef>
#include <type_traits>
#include <utility>

#include "zozodi/base/CObjectBase.h"

namespace zozodi {

template <class T>
class CRefPtr {
public:
    CRefPtr() = default;
    CRefPtr(std::nullptr_t) {}
    // Takes a count on a plain pointer (also one fresh from a factory).
    CRefPtr(T* p) : m_Ptr(p) { addRefTo(m_Ptr); }
    CRefPtr(const CRefPtr& other) : m_Ptr(other.m_Ptr) { addRefTo(m_Ptr); }
    CRefPtr(CRefPtr&& other) noexcept : m_Ptr(std::exchange(other.m_Ptr, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    CRefPtr(const CRefPtr<U>& other) : m_Ptr(other.get()) {
        addRefTo(m_Ptr);
    }
    ~CRefPtr() { releaseOf(m_Ptr); }

    CRefPtr& operator=(const CRefPtr& other) {
        reset(other.m_Ptr);
        return *this;
    }
    CRefPtr& operator=(CRefPtr&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(m_Ptr, std::exchange(other.m_Ptr, nullptr));
            releaseOf(old);
        }
        return *this;
    }
    CRefPtr& operator=(T* p) {
        reset(p);
        return *this;
    }

    // Counts the new object before releasing the old one, so that assigning
    // the object a reference already holds keeps it alive.
    void reset(T* p = nullptr) {
        addRefTo(p);
        T* old = std::exchange(m_Ptr, p);
        releaseOf(old);
    }

    T* get() const { return m_Ptr; }
    T* operator->() const { return m_Ptr; }
    T& operator*() const { return *m_Ptr; }
    bool isNull() const { return m_Ptr == nullptr; }
    explicit operator bool() const { return m_Ptr != nullptr; }

    friend bool operator==(const CRefPtr& a, const CRefPtr& b) { return a.m_Ptr == b.m_Ptr; }
    friend bool operator==(const CRefPtr& a, const T* b) { return a.m_Ptr == b; }

private:
    static void addRefTo(T* p) {
        if (p) static_cast<CObjectBase*>(p)->addRef();
    }
    static void releaseOf(T* p) {
        if (p) static_cast<CObjectBase*>(p)->release();
    }

    T* m_Ptr = nullptr;
};

}  // namespace zozodi
