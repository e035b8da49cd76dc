/*
 * Without navcore/named_mutex.h on the include path, this defines CMutex, Named_mutex and
 * Unique_lock with the same calls over std::recursive_mutex; with it, that header's classes are
 * used instead.
 */
#pragma once
// Temporary: the engine's named mutexes are on their way; until they land
// this gives their interface over std::recursive_mutex.
#if __has_include("navcore/named_mutex.h")
#include "navcore/named_mutex.h"
#else
#include <mutex>
#include <string>

namespace navcore {

class CMutex {
public:
    CMutex() = default;
    virtual ~CMutex() = default;
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;
    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }
    bool try_lock() { return m_.try_lock(); }

private:
    // Recursive, so the holding thread may lock again, as with the engine's CMutex, and must
    // unlock as often.
    std::recursive_mutex m_;
};

class Named_mutex : public CMutex {
public:
    // A null name becomes empty, since building a std::string from null is undefined.
    explicit Named_mutex(const char* name = "") : name_(name ? name : "") {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

class Unique_lock {
public:
    explicit Unique_lock(CMutex& mutex) : mutex_(&mutex), owns_(true) { mutex_->lock(); }
    // Owns the mutex only when try_lock succeeded; the destructor unlocks only then.
    Unique_lock(CMutex& mutex, std::try_to_lock_t) : mutex_(&mutex), owns_(mutex.try_lock()) {}
    ~Unique_lock() {
        if (owns_) mutex_->unlock();
    }
    Unique_lock(const Unique_lock&) = delete;
    Unique_lock& operator=(const Unique_lock&) = delete;
    bool owns_lock() const { return owns_; }

private:
    CMutex* mutex_;
    bool owns_;
};

}  // namespace navcore
#endif
