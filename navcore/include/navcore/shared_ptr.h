#pragma once
// The engine's shared and weak pointers: a pointer pair with a separately
// allocated control block (use count, weak count, object) counted with
// atomic operations, so copies and releases of one object may happen on any
// thread. A single Shared_ptr variable is not itself atomic: readers and
// writers of one variable share its owner's lock.
//
// The weak count is the number of Weak_ptr observers plus one while any
// owner exists; the block lives while it is above zero. Owned objects are
// deleted through a pointer to the type the Shared_ptr was made with.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <utility>

#include "navcore/assert.h"
#include "navcore/heap.h"

namespace navcore {

template <class T>
class Weak_ptr;

namespace detail {

// Thrown when a Shared_ptr is made directly from an expired Weak_ptr;
// Weak_ptr::lock never lets it out.
class bad_weak_ptr : public std::exception {
public:
    const char* what() const noexcept override { return "navcore::detail::bad_weak_ptr"; }
};

class Sp_counted_base {
public:
    Sp_counted_base() = default;
    Sp_counted_base(const Sp_counted_base&) = delete;
    Sp_counted_base& operator=(const Sp_counted_base&) = delete;
    virtual ~Sp_counted_base() = default;

    // Destroys the owned object; runs once, when the last owner goes.
    virtual void dispose() noexcept = 0;
    // Frees the block itself; runs once, when the last observer goes.
    virtual void destroy() noexcept { delete this; }

    static void* operator new(size_t size) { return navcore_new_impl(size); }
    static void operator delete(void* p) { navcore_delete_impl(p); }

    void add_ref() noexcept { use_count_.fetch_add(1, std::memory_order_relaxed); }

    // Adds an owner unless the object is already gone.
    bool add_ref_lock() noexcept {
        int32_t count = use_count_.load(std::memory_order_relaxed);
        while (count != 0) {
            if (use_count_.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel,
                                                 std::memory_order_relaxed))
                return true;
        }
        return false;
    }

    void release() noexcept {
        if (use_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            dispose();
            weak_release();
        }
    }

    void weak_add_ref() noexcept { weak_count_.fetch_add(1, std::memory_order_relaxed); }

    void weak_release() noexcept {
        if (weak_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy();
    }

    int32_t use_count() const noexcept { return use_count_.load(std::memory_order_acquire); }
    int32_t weak_count() const noexcept { return weak_count_.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> use_count_{1};
    std::atomic<int32_t> weak_count_{1};
};

template <class T>
class Sp_counted_impl final : public Sp_counted_base {
public:
    explicit Sp_counted_impl(T* px) : px_(px) {}
    void dispose() noexcept override { delete px_; }

private:
    T* px_;
};

// Makes the block for p; if that fails, p is deleted before the exception
// leaves, so ownership is never lost.
template <class T>
Sp_counted_base* make_block(T* p) {
    try {
        return new Sp_counted_impl<T>(p);
    } catch (...) {
        delete p;
        throw;
    }
}

}  // namespace detail

template <class T>
class Shared_ptr {
public:
    using element_type = T;

    Shared_ptr() noexcept = default;
    Shared_ptr(std::nullptr_t) noexcept {}

    // Takes ownership of p (a null p still gets a block).
    template <class Y>
    explicit Shared_ptr(Y* p) : px(p), pn(detail::make_block(p)) {}

    Shared_ptr(const Shared_ptr& r) noexcept : px(r.px), pn(r.pn) {
        if (pn) pn->add_ref();
    }
    template <class Y>
    Shared_ptr(const Shared_ptr<Y>& r) noexcept : px(r.px), pn(r.pn) {
        if (pn) pn->add_ref();
    }
    Shared_ptr(Shared_ptr&& r) noexcept : px(std::exchange(r.px, nullptr)), pn(std::exchange(r.pn, nullptr)) {}
    template <class Y>
    Shared_ptr(Shared_ptr<Y>&& r) noexcept
        : px(std::exchange(r.px, nullptr)), pn(std::exchange(r.pn, nullptr)) {}

    // Shares ownership with r and points at p (for casts).
    template <class Y>
    Shared_ptr(const Shared_ptr<Y>& r, T* p) noexcept : px(p), pn(r.pn) {
        if (pn) pn->add_ref();
    }

    // The strict conversion: throws detail::bad_weak_ptr when r has expired.
    template <class Y>
    explicit Shared_ptr(const Weak_ptr<Y>& r) : px(r.px), pn(r.pn) {
        if (!pn || !pn->add_ref_lock()) throw detail::bad_weak_ptr();
    }

    ~Shared_ptr() {
        if (pn) pn->release();
    }

    Shared_ptr& operator=(const Shared_ptr& r) noexcept {
        Shared_ptr(r).swap(*this);
        return *this;
    }
    Shared_ptr& operator=(Shared_ptr&& r) noexcept {
        Shared_ptr(std::move(r)).swap(*this);
        return *this;
    }
    template <class Y>
    Shared_ptr& operator=(const Shared_ptr<Y>& r) noexcept {
        Shared_ptr(r).swap(*this);
        return *this;
    }

    void reset() noexcept { Shared_ptr().swap(*this); }

    // Resetting to the object already held would delete it under the
    // caller's feet.
    template <class Y>
    void reset(Y* p) {
        NAVCORE_ASSERT(p == 0 || p != px);
        Shared_ptr(p).swap(*this);
    }

    T& operator*() const {
        NAVCORE_ASSERT(px != 0);
        return *px;
    }
    T* operator->() const {
        NAVCORE_ASSERT(px != 0);
        return px;
    }
    T* get() const noexcept { return px; }
    explicit operator bool() const noexcept { return px != nullptr; }

    int32_t use_count() const noexcept { return pn ? pn->use_count() : 0; }
    bool unique() const noexcept { return use_count() == 1; }

    void swap(Shared_ptr& other) noexcept {
        std::swap(px, other.px);
        std::swap(pn, other.pn);
    }

    // Ends the life of every element of [first, last), releasing each
    // reference, and leaves the storage raw (for containers that manage
    // their own storage).
    static void destroy_range(Shared_ptr* first, Shared_ptr* last) noexcept { std::destroy(first, last); }

    // Whether two pointers share one block (also for expired observers).
    template <class Y>
    bool owner_equal(const Weak_ptr<Y>& w) const noexcept {
        return pn == w.pn;
    }

private:
    template <class Y>
    friend class Shared_ptr;
    template <class Y>
    friend class Weak_ptr;

    T* px = nullptr;
    detail::Sp_counted_base* pn = nullptr;
};

template <class T>
class Weak_ptr {
public:
    Weak_ptr() noexcept = default;

    template <class Y>
    Weak_ptr(const Shared_ptr<Y>& r) noexcept : px(r.px), pn(r.pn) {
        if (pn) pn->weak_add_ref();
    }
    Weak_ptr(const Weak_ptr& r) noexcept : px(r.px), pn(r.pn) {
        if (pn) pn->weak_add_ref();
    }
    template <class Y>
    Weak_ptr(const Weak_ptr<Y>& r) noexcept : pn(r.pn) {
        // r's object may be going away on another thread: only read its
        // address through a lock.
        if (pn) {
            pn->weak_add_ref();
            px = r.lock().get();
        }
    }
    Weak_ptr(Weak_ptr&& r) noexcept : px(std::exchange(r.px, nullptr)), pn(std::exchange(r.pn, nullptr)) {}

    ~Weak_ptr() {
        if (pn) pn->weak_release();
    }

    Weak_ptr& operator=(const Weak_ptr& r) noexcept {
        Weak_ptr(r).swap(*this);
        return *this;
    }
    Weak_ptr& operator=(Weak_ptr&& r) noexcept {
        Weak_ptr(std::move(r)).swap(*this);
        return *this;
    }
    template <class Y>
    Weak_ptr& operator=(const Shared_ptr<Y>& r) noexcept {
        Weak_ptr(r).swap(*this);
        return *this;
    }

    // The object, or an empty pointer once the last owner has gone.
    Shared_ptr<T> lock() const noexcept {
        Shared_ptr<T> result;
        if (pn && pn->add_ref_lock()) {
            result.px = px;
            result.pn = pn;
        }
        return result;
    }

    bool expired() const noexcept { return use_count() == 0; }
    int32_t use_count() const noexcept { return pn ? pn->use_count() : 0; }
    // Observers of the block, plus one while any owner exists (0: none).
    int32_t weak_count() const noexcept { return pn ? pn->weak_count() : 0; }

    void reset() noexcept { Weak_ptr().swap(*this); }
    void swap(Weak_ptr& other) noexcept {
        std::swap(px, other.px);
        std::swap(pn, other.pn);
    }

private:
    template <class Y>
    friend class Shared_ptr;
    template <class Y>
    friend class Weak_ptr;

    T* px = nullptr;
    detail::Sp_counted_base* pn = nullptr;
};

template <class T, class U>
bool operator==(const Shared_ptr<T>& a, const Shared_ptr<U>& b) noexcept {
    return a.get() == b.get();
}
template <class T>
bool operator==(const Shared_ptr<T>& a, std::nullptr_t) noexcept {
    return a.get() == nullptr;
}
template <class T, class U>
bool operator<(const Shared_ptr<T>& a, const Shared_ptr<U>& b) noexcept {
    return std::less<const void*>()(a.get(), b.get());
}

template <class T, class U>
Shared_ptr<T> static_pointer_cast(const Shared_ptr<U>& r) noexcept {
    return Shared_ptr<T>(r, static_cast<T*>(r.get()));
}
template <class T, class U>
Shared_ptr<T> dynamic_pointer_cast(const Shared_ptr<U>& r) noexcept {
    T* p = dynamic_cast<T*>(r.get());
    return p ? Shared_ptr<T>(r, p) : Shared_ptr<T>();
}

}  // namespace navcore
