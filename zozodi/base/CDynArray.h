#pragma once
// The application's growable array (lists of strings, paths, extension
// filters, settings rows). Storage comes from the engine heap. Plain
// elements are copied as bytes; elements with constructors (CString, CPath)
// are built and destroyed one by one. The first push makes room for 8
// elements; a full array doubles.
//
// The destructor and freeStorage are virtual so that an array can be
// released through a base pointer.
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "navcore/heap.h"

namespace zozodi {

template <class T>
class CDynArray {
public:
    CDynArray() noexcept = default;
    CDynArray(const CDynArray& other) { *this = other; }
    CDynArray(CDynArray&& other) noexcept { swap(other); }
    CDynArray& operator=(const CDynArray& other) {
        if (this != &other) {
            CDynArray copy;
            copy.reserve(other.size());
            for (const T& e : other) copy.pushBack(e);
            swap(copy);
        }
        return *this;
    }
    CDynArray& operator=(CDynArray&& other) noexcept {
        if (this != &other) {
            freeStorage();
            swap(other);
        }
        return *this;
    }
    virtual ~CDynArray() { destroy(); }

    // Appends a copy; returns its index.
    size_t pushBack(const T& element) {
        if (m_end == m_capacityEnd) {
            T copy(element);  // `element` may live in the storage that grow() frees
            grow();
            new (m_end) T(std::move(copy));
        } else {
            new (m_end) T(element);
        }
        ++m_end;
        return size() - 1;
    }

    // Appends `count` plain elements at once (byte buffers), doubling the
    // capacity as often as it takes.
    void append(const T* items, size_t count) {
        static_assert(std::is_trivially_copyable_v<T>, "append copies bytes");
        if (count == 0) return;
        if (count > static_cast<size_t>(-1) / sizeof(T) - size()) throw std::bad_alloc();
        size_t capacity = this->capacity();
        if (capacity == 0) capacity = 8;
        while (capacity < size() + count) capacity = capacity > static_cast<size_t>(-1) / 2 ? size() + count : capacity * 2;
        reserve(capacity);
        std::memcpy(static_cast<void*>(m_end), items, count * sizeof(T));
        m_end += count;
    }

    // Doubles the capacity (8 for an empty array).
    void grow() { reserve(size() == 0 ? 8 : size() * 2); }

    // Makes room for at least `capacity` elements; never shrinks.
    void reserve(size_t capacity) {
        if (capacity > this->capacity()) reallocate(capacity);
    }

    // Inserts a copy before index `i` (at most size()), growing when full.
    void insertAt(size_t i, const T& element) {
        if (i >= size()) {
            pushBack(element);
            return;
        }
        T copy(element);  // `element` may live in this array
        if (m_end == m_capacityEnd) grow();
        new (m_end) T(std::move(m_end[-1]));
        for (T* p = m_end - 1; p != m_begin + i; --p) *p = std::move(p[-1]);
        m_begin[i] = std::move(copy);
        ++m_end;
    }

    // Removes the element at `i` (below size()); the later ones move down.
    void eraseAt(size_t i) {
        for (T* p = m_begin + i; p + 1 != m_end; ++p) *p = std::move(p[1]);
        --m_end;
        m_end->~T();
    }

    // Moves the elements into storage of exactly `capacity` elements when
    // that is smaller than the present one and holds them all.
    void shrinkTo(size_t capacity) {
        if (capacity < size() || capacity >= this->capacity()) return;
        if (capacity == 0) {
            freeStorage();
            return;
        }
        reallocate(capacity);
    }

    // Destroys every element and frees the storage.
    virtual void freeStorage() { destroy(); }

    size_t size() const noexcept { return static_cast<size_t>(m_end - m_begin); }
    size_t capacity() const noexcept { return static_cast<size_t>(m_capacityEnd - m_begin); }
    bool empty() const noexcept { return m_begin == m_end; }
    T& operator[](size_t i) noexcept { return m_begin[i]; }
    const T& operator[](size_t i) const noexcept { return m_begin[i]; }
    T* begin() noexcept { return m_begin; }
    T* end() noexcept { return m_end; }
    const T* begin() const noexcept { return m_begin; }
    const T* end() const noexcept { return m_end; }

private:
    void reallocate(size_t capacity) {
        if (capacity > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        T* storage = static_cast<T*>(navcore_heap_alloc(capacity * sizeof(T)));
        if (!storage) throw std::bad_alloc();
        size_t n = size();
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (n) std::memcpy(static_cast<void*>(storage), m_begin, n * sizeof(T));
        } else {
            for (size_t i = 0; i < n; ++i) new (storage + i) T(std::move(m_begin[i]));
        }
        destroy();
        m_begin = storage;
        m_end = storage + n;
        m_capacityEnd = storage + capacity;
    }

    void destroy() noexcept {
        if (!m_begin) return;
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (T* p = m_begin; p != m_end; ++p) p->~T();
        navcore_heap_free(m_begin, capacity() * sizeof(T));
        m_begin = m_end = m_capacityEnd = nullptr;
    }

    void swap(CDynArray& other) noexcept {
        std::swap(m_begin, other.m_begin);
        std::swap(m_end, other.m_end);
        std::swap(m_capacityEnd, other.m_capacityEnd);
    }

    T* m_begin = nullptr;
    T* m_end = nullptr;
    T* m_capacityEnd = nullptr;
};

}  // namespace zozodi
