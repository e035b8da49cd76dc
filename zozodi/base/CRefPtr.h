#pragma once
// The counted reference: holding a non-null pointer means holding one count
// on the object. Assignment counts the new object before releasing the old
// one, so assigning an object to a reference that already holds it is safe.
#include <cstddef>
#include <utility>

namespace zozodi {

template <class T>
class CRefPtr {
public:
    CRefPtr() = default;
    CRefPtr(std::nullptr_t) {}
    CRefPtr(T* p) : m_ptr(p) {
        if (m_ptr) m_ptr->addRef();
    }
    CRefPtr(const CRefPtr& other) : CRefPtr(other.m_ptr) {}
    CRefPtr(CRefPtr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    template <class U>
    CRefPtr(const CRefPtr<U>& other) : CRefPtr(other.get()) {}
    ~CRefPtr() {
        if (m_ptr) m_ptr->release();
    }

    CRefPtr& operator=(const CRefPtr& other) {
        reset(other.m_ptr);
        return *this;
    }
    CRefPtr& operator=(CRefPtr&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(m_ptr, std::exchange(other.m_ptr, nullptr));
            if (old) old->release();
        }
        return *this;
    }

    void reset(T* p = nullptr) {
        if (p) p->addRef();
        T* old = std::exchange(m_ptr, p);
        if (old) old->release();
    }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

private:
    T* m_ptr = nullptr;
};

}  // namespace zozodi
