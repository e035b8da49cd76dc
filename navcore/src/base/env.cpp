#include "navcore/env.h"

#include <memory>

#include "navcore/global_object.h"
#include "navcore/named_mutex.h"
#include "navcore/platform_info.h"
#include "platform/log.h"

namespace navcore {
namespace {

// The reference starts at 1, so that every new thread copy (at 0) takes it
// once.
constinit std::atomic<uint32_t> reference_timestamp{1};
constinit std::atomic<int> live_thread_copies{0};

// Made on first use, so that static initialisers of other files may read
// the environment, and before main at the latest; destroyed at exit like
// any static.
Env& reference() {
    static Global_object<Env> env("engine.env");
    return *env;
}

Named_mutex& ref_lock() {
    static Global_object<Named_mutex> mutex("engine.env.ref_lock", "Env_ref::ref_lock");
    return *mutex;
}

[[maybe_unused]] const bool engine_statics_made = (ref_lock(), reference(), true);

// Frees the thread's copy when the thread ends: a copy keeps the engine
// objects it names alive, and short-lived threads would pile them up.
// Set when the copy is gone; a plain flag stays readable until the thread's
// very end, when destructors of other thread or static objects may still ask.
thread_local bool thread_copy_ended = false;

struct Thread_copy {
    Env* env = nullptr;
    ~Thread_copy() {
        thread_copy_ended = true;
        if (env) {
            delete env;
            env = nullptr;
            live_thread_copies.fetch_sub(1, std::memory_order_relaxed);
        }
    }
};
thread_local Thread_copy thread_copy;

}  // namespace

int platform_kind_of(const String& platform_type) {
    String lower = to_lower_string(platform_type);
    if (lower == "pocketpc") return 1;
    if (lower == "smartphone") return 2;
    return 3;
}

Env::Env() : platform_type(get_platform_type()), oem_info(get_oem_info()), platform_kind(platform_kind_of(platform_type)) {}

Env& Env_ref::get() {
    // After the thread's copy went, readers get the reference itself rather
    // than a fresh copy nobody would free.
    if (thread_copy_ended) return reference();
    Env*& env = thread_copy.env;
    if (!env) {
        env = new Env;
        live_thread_copies.fetch_add(1, std::memory_order_relaxed);
    }
    uint32_t ts = reference_timestamp.load(std::memory_order_acquire);
    if (ts == 0 || ts <= env->timestamp) return *env;

    platform::log_printf("Env_ref::get(): copying ref %p (timestamp %u) to env %p (timestamp %u)",
                         static_cast<void*>(&reference()), ts, static_cast<void*>(env), env->timestamp);
    Unique_lock lock(ref_lock());
    *env = reference();
    env->timestamp = reference_timestamp.load(std::memory_order_acquire);
    platform::log_printf("Env_ref::get(): copy completed");
    return *env;
}

int Env_ref::live_copies() { return live_thread_copies.load(std::memory_order_relaxed); }

uint32_t Env_ref::timestamp() { return reference_timestamp.load(std::memory_order_acquire); }

Env_write_lock::Env_write_lock() {
    Env_ref::get();
    ref_lock().lock();
    env_ = &Env_ref::get();
    saved_timestamp_ = reference_timestamp.exchange(0, std::memory_order_acq_rel);
}

Env_write_lock::~Env_write_lock() {
    if (dirty_) publish();
    uint32_t writing = 0;
    reference_timestamp.compare_exchange_strong(writing, saved_timestamp_, std::memory_order_acq_rel);
    ref_lock().unlock();
}

void Env_write_lock::publish() {
    uint32_t next = saved_timestamp_ + 1;
    Env& ref = reference();
    ref = *env_;
    ref.timestamp = next;
    env_->timestamp = next;
    reference_timestamp.store(next, std::memory_order_release);
    dirty_ = false;
}

}  // namespace navcore
