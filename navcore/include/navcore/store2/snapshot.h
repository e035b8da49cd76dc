#pragma once
// Snapshot<T>: an immutable value published as a whole. Readers take the
// current one and keep it as long as they like; a writer replaces it with a
// new one. The guard is a leaf lock held only while the pointer is copied
// or swapped (no other lock is ever taken under it, so it cannot take part
// in a lock-order cycle); T is never read or written under it.
#include <memory>
#include <mutex>

namespace navcore {

template <class T>
class Snapshot {
public:
    explicit Snapshot(std::shared_ptr<const T> value) : value_(std::move(value)) {}
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    std::shared_ptr<const T> load() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }
    void store(std::shared_ptr<const T> value) {
        std::lock_guard<std::mutex> lock(mutex_);
        value_.swap(value);
        // The old value (now in `value`) is released after the guard.
    }
    // Replaces `expected` (the value a writer read) with `value`; false,
    // with `expected` refreshed, when another writer came first.
    bool compare_exchange(std::shared_ptr<const T>& expected, std::shared_ptr<const T> value) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (value_ != expected) {
            expected = value_;
            return false;
        }
        value_.swap(value);
        lock.unlock();
        return true;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const T> value_;
};

}  // namespace navcore
