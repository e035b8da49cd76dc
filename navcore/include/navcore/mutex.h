#pragma once
// Engine locks: CMutex, a re-entrant critical section, and the scoped guards
// through which it is taken. The thread that holds a CMutex may lock it again
// and must unlock it as often.
#include <mutex>

#include "platform/critical_section.h"

namespace navcore {

class CMutex {
public:
    CMutex();
    virtual ~CMutex();
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    // Locking and unlocking do nothing once the section is gone: engine code
    // that runs during exit may still reach a mutex whose static owner has
    // already been destroyed.
    void lock();
    void unlock();
    bool try_lock();

    platform::Critical_section* section() const { return cs_; }

private:
    platform::Critical_section* cs_;
};

// Holds a mutex for its scope.
class Mutex_guard {
public:
    explicit Mutex_guard(CMutex& mutex) : mutex_(&mutex) { mutex_->lock(); }
    explicit Mutex_guard(CMutex* mutex) : mutex_(mutex) {
        if (mutex_) mutex_->lock();
    }
    ~Mutex_guard() {
        if (mutex_) mutex_->unlock();
    }
    Mutex_guard(const Mutex_guard&) = delete;
    Mutex_guard& operator=(const Mutex_guard&) = delete;

private:
    CMutex* mutex_;
};

// A guard that may not own its mutex: made by a try-lock it owns the mutex
// only when that succeeded, and it unlocks only what it owns.
class Unique_lock {
public:
    explicit Unique_lock(CMutex& mutex) : mutex_(&mutex), owns_(true) { mutex_->lock(); }
    Unique_lock(CMutex& mutex, std::try_to_lock_t) : mutex_(&mutex), owns_(mutex.try_lock()) {}
    ~Unique_lock() {
        if (owns_) mutex_->unlock();
    }
    Unique_lock(const Unique_lock&) = delete;
    Unique_lock& operator=(const Unique_lock&) = delete;

    bool owns_lock() const { return owns_; }
    explicit operator bool() const { return owns_; }

    void lock() {
        if (!owns_) {
            mutex_->lock();
            owns_ = true;
        }
    }
    bool try_lock() {
        if (!owns_) owns_ = mutex_->try_lock();
        return owns_;
    }
    void unlock() {
        if (owns_) {
            owns_ = false;
            mutex_->unlock();
        }
    }

private:
    CMutex* mutex_;
    bool owns_;
};

// Leaves a critical section that the code entered itself, on every way out
// of the scope.
class Section_leave_guard {
public:
    explicit Section_leave_guard(platform::Critical_section* cs) : cs_(cs) {}
    ~Section_leave_guard() {
        if (cs_) platform::leave_critical_section(cs_);
    }
    Section_leave_guard(const Section_leave_guard&) = delete;
    Section_leave_guard& operator=(const Section_leave_guard&) = delete;

private:
    platform::Critical_section* cs_;
};

}  // namespace navcore
