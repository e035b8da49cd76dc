#pragma once
// The holder of every setting of the product properties, and the kinds of
// value it holds.
//
// A node of a settings tree starts by sharing each of its parent's values;
// the first access of a setting through the node (get) gives the node a copy
// of its own, so later changes of the parent's value no longer reach it and
// writes through the node never reach the parent. Lookups that must not
// detach read in place (peek).
#include <atomic>
#include <cstdint>
#include <vector>

#include "navcore/engine_string.h"
#include "navcore/heap_allocator.h"
#include "navcore/named_mutex.h"
#include "navcore/render/props_arena.h"
#include "navcore/render/rgba_img.h"

namespace navcore {

// Value kinds besides int32_t (integer), float (number), bool (flag),
// String (text and scale-dependent values) and Rgba_img (image). Their
// default constructors give the kind's fresh value.
struct Number_pair {
    float first = 0.0f;
    float second = 0.0f;
    Number_pair() = default;
    Number_pair(float f, float s) : first(f), second(s) {}
    friend bool operator==(const Number_pair&, const Number_pair&) = default;
};

struct Rgba_colour {
    uint8_t r = 0, g = 0, b = 0, a = 255;  // fresh: opaque black
    Rgba_colour() = default;
    Rgba_colour(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    friend bool operator==(const Rgba_colour&, const Rgba_colour&) = default;
};

using String_list = std::vector<String, Heap_allocator<String>>;

// Serialises first accesses, so that two threads reading one setting of one
// node for the first time get the same value object.
CMutex& prop_value_copy_lock();

template <class T>
class Prop_value {
public:
    Prop_value() = default;
    // Copies the pair as it stands (moving a freshly built node into place).
    Prop_value(const Prop_value& other)
        : value_(other.value_.load(std::memory_order_acquire)), owned_(other.owned_.load(std::memory_order_acquire)) {}
    Prop_value& operator=(const Prop_value& other) {
        value_.store(other.value_.load(std::memory_order_acquire), std::memory_order_release);
        owned_.store(other.owned_.load(std::memory_order_acquire), std::memory_order_release);
        return *this;
    }

    // The node's own value, made on the first access from the shared one
    // (or fresh when there is none). Safe from several threads at once.
    T& get() {
        if (!owned_.load(std::memory_order_acquire)) detach();
        return *value_.load(std::memory_order_acquire);
    }

    // The value as it is, shared or own, without detaching. Never null
    // once the node is built.
    const T& peek() const { return *value_.load(std::memory_order_acquire); }
    const T* address() const { return value_.load(std::memory_order_acquire); }
    bool owned() const { return owned_.load(std::memory_order_acquire); }

    // Points at the parent's value without owning it.
    void share(const Prop_value& parent) {
        value_.store(const_cast<T*>(parent.address()), std::memory_order_release);
        owned_.store(false, std::memory_order_release);
    }
    // Takes `value` (an arena object) as the node's own, or points at it
    // without owning it.
    void set(T* value, bool owned) {
        value_.store(value, std::memory_order_release);
        owned_.store(owned, std::memory_order_release);
    }

private:
    void detach() {
        Mutex_guard guard(prop_value_copy_lock());
        if (owned_.load(std::memory_order_relaxed)) return;
        const T* shared = value_.load(std::memory_order_relaxed);
        Props_arena& arena = props_arena_for(this);
        T* own = shared ? arena.make<T>(*shared) : arena.make<T>();
        // The value first: a thread that sees owned set also sees the copy.
        value_.store(own, std::memory_order_release);
        owned_.store(true, std::memory_order_release);
    }

    // A shared value is only read through this node: writes go through
    // get(), which detaches first.
    std::atomic<T*> value_{nullptr};
    std::atomic<bool> owned_{false};
};

// The renderer's name for it.
template <class T>
using Packet_field = Prop_value<T>;

}  // namespace navcore
