#pragma once
// A list that other threads change while the renderer reads it: the current
// list and the copy the last render took, under one lock. Every change
// replaces, appends or clears under the lock; readers get whole copies.
#include <vector>

#include "navcore/heap_allocator.h"
#include "navcore/named_mutex.h"

namespace navcore {

template <class T>
class Guarded_list {
public:
    using List = std::vector<T, Heap_allocator<T>>;

    void replace(List items) {
        Mutex_guard guard(mutex_);
        current_.swap(items);
    }
    void append(const T& item) {
        Mutex_guard guard(mutex_);
        current_.push_back(item);
    }
    void clear() {
        Mutex_guard guard(mutex_);
        current_.clear();
    }
    List copy() const {
        Mutex_guard guard(mutex_);
        return current_;
    }
    // The render thread's copy: taken from the current list under the lock.
    const List& take_for_render() {
        Mutex_guard guard(mutex_);
        rendered_ = current_;
        return rendered_;
    }
    const List& rendered() const { return rendered_; }

private:
    mutable Named_mutex mutex_{""};
    List current_;
    List rendered_;  // the render thread's alone
};

}  // namespace navcore
