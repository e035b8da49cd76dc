/*
 * Starts detached pthreads behind handles and tracks them until they end. thread_create makes a
 * Thread_object, counts it in g_running and hands it to trampoline. trampoline waits under
 * wait_mutex until the thread is resumed, runs the entry and the at_thread_end steps, then stores
 * the exit code, signals the object and wakes wait_for_all_threads. Threads the program did not
 * start get a pseudo record from get_current_thread.
 */
#include "platform/thread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "kernel_object.h"
#include "platform/log.h"
#include "platform/wait.h"

namespace platform {

// A thread's record. The handle returned by thread_create holds one reference
// and the running thread another; the object is signalled when the thread ends.
class Thread_object final : public Kernel_object {
public:
    Thread_object(Thread_entry entry, void* arg, std::string name, bool pseudo)
        : Kernel_object(true, false, pseudo ? 1 : 2), entry(entry), arg(arg), name(std::move(name)), pseudo_(pseudo) {}

    Thread_object* as_thread() override { return this; }
    bool is_pseudo() const override { return pseudo_; }

    const Thread_entry entry;
    void* const arg;
    const std::string name;
    // This value is only stored and read back; set_thread_priority_level maps out-of-range levels
    // to 0.
    std::atomic<int> level{0};
    // Guarded by wait_mutex().
    bool resumed = false;
    bool ended = false;
    int exit_code = 0;
    std::condition_variable resume_signal;

private:
    const bool pseudo_;
};

namespace {

// Threads started by thread_create and not ended; guarded by wait_mutex().
int g_running = 0;
std::condition_variable& all_ended_signal() {
    static auto* cv = new std::condition_variable;  // outlives static objects, like wait_mutex()
    return *cv;
}

thread_local Thread_object* t_current = nullptr;
// Steps at_thread_end added on a thread thread_create made.
thread_local std::vector<std::function<void()>> t_end_steps;
// Pseudo record of a thread the program did not create, made on first use.
thread_local std::unique_ptr<Thread_object> t_foreign;

// The program's stack sizes were chosen for 32-bit frames; 64-bit frames are
// about twice as large, and sanitizer builds need several times more.
size_t effective_stack_size(int requested) {
    // On a 64-bit build a request of 65536 becomes 131072, and a sanitized build makes that
    // 524288. The size is then raised to the system minimum and rounded up to whole pages.
    size_t size = program_thread_stack_size(requested);
#if defined(NAV_SANITIZED)
    size *= 4;
#endif
    const long min = sysconf(_SC_THREAD_STACK_MIN);
    if (min > 0) size = std::max(size, static_cast<size_t>(min));
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

void set_kernel_name(const std::string& name) {
    // The kernel keeps 15 bytes; cut at a UTF-8 character boundary.
    size_t n = std::min<size_t>(name.size(), 15);
    while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    // If the cut lands inside a multi-byte character, it moves back to that character's first
    // byte. A 2-byte character at bytes 14 and 15 is dropped whole, leaving 14 bytes.
    pthread_setname_np(pthread_self(), name.substr(0, n).c_str());
}

// Runs on the new thread. A suspended thread waits on resume_signal until thread_resume sets
// resumed. The final release drops the running thread's reference.
void* trampoline(void* p) {
    auto* self = static_cast<Thread_object*>(p);
    t_current = self;
    set_kernel_name(self->name);
    {
        std::unique_lock<std::mutex> lock(wait_mutex());
        self->resume_signal.wait(lock, [self] { return self->resumed; });
    }
    const int code = self->entry(self->arg);
    // A step may add another; each runs once.
    while (!t_end_steps.empty()) {
        std::function<void()> step = std::move(t_end_steps.back());
        t_end_steps.pop_back();
        if (step) step();
    }
    {
        // The exit code, the ended flag, the signal and the count change together under
        // wait_mutex, so thread_exit_code returns its fallback until ended is set.
        std::lock_guard<std::mutex> lock(wait_mutex());
        self->exit_code = code;
        self->ended = true;
        self->signal_locked();
        --g_running;
        all_ended_signal().notify_all();
    }
    t_current = nullptr;
    self->release();
    return nullptr;
}

Thread_object* thread_of(Handle h) { return h ? h->as_thread() : nullptr; }

}  // namespace

// Scales the size by pointer width over four, so it is unchanged on 32-bit and doubled on 64-bit.
// A size of 0 selects default_thread_stack_size.
size_t program_thread_stack_size(int stack_size) {
    const size_t size = static_cast<size_t>(stack_size > 0 ? stack_size : default_thread_stack_size);
    return size * (sizeof(void*) / 4);
}

Handle thread_create(Thread_entry entry, void* arg, const std::string& name, int stack_size, bool suspended) {
    if (!entry || stack_size < 0) {
        log_printf("thread_create(%s): invalid arguments (stack size %d)", name.c_str(), stack_size);
        return nullptr;
    }
    auto* thread = new Thread_object(entry, arg, name, false);
    thread->resumed = !suspended;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    int rc = pthread_attr_setstacksize(&attr, effective_stack_size(stack_size));
    {
        std::lock_guard<std::mutex> lock(wait_mutex());
        // Counted before pthread_create so that the new thread's decrement can't come first. On
        // failure the count is restored and waiters are woken.
        ++g_running;
    }
    pthread_t id;
    if (rc == 0) rc = pthread_create(&id, &attr, trampoline, thread);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        {
            std::lock_guard<std::mutex> lock(wait_mutex());
            --g_running;
            all_ended_signal().notify_all();
        }
        log_printf("thread_create(%s): cannot start a thread: %s", name.c_str(), std::strerror(rc));
        // No thread was started, so nothing else holds the record and it is deleted directly.
        delete thread;
        return nullptr;
    }
    return thread;
}

bool thread_resume(Handle h) {
    Thread_object* thread = thread_of(h);
    if (!thread) return false;
    std::lock_guard<std::mutex> lock(wait_mutex());
    thread->resumed = true;
    thread->resume_signal.notify_all();
    return true;
}

// A thread not made by thread_create gets one pseudo record, owned by its thread_local and
// destroyed when that thread exits.
Handle get_current_thread() {
    if (t_current) return t_current;
    if (!t_foreign) t_foreign = std::make_unique<Thread_object>(nullptr, nullptr, std::string(), true);
    return t_foreign.get();
}

int get_thread_priority_level(Handle h) {
    Thread_object* thread = thread_of(h);
    return thread ? thread->level.load() : 0;
}

bool set_thread_priority_level(Handle h, int level) {
    Thread_object* thread = thread_of(h);
    if (!thread) return false;
    if (level < thread_priority_lowest_level || level > thread_priority_highest_level) level = 0;
    thread->level.store(level);
    return true;
}

std::string thread_name(Handle h) {
    Thread_object* thread = thread_of(h);
    return thread ? thread->name : std::string();
}

int thread_exit_code(Handle h, int fallback) {
    Thread_object* thread = thread_of(h);
    if (!thread) return fallback;
    std::lock_guard<std::mutex> lock(wait_mutex());
    return thread->ended ? thread->exit_code : fallback;
}

// Only threads from thread_create run these steps, so on any other thread it returns false. The
// steps run in reverse order of adding, before the thread is marked ended.
bool at_thread_end(std::function<void()> step) {
    if (!t_current) return false;
    t_end_steps.push_back(std::move(step));
    return true;
}

long current_thread_id() { return static_cast<long>(syscall(SYS_gettid)); }

int running_thread_count() {
    std::lock_guard<std::mutex> lock(wait_mutex());
    return g_running;
}

// Returns whether the count reached zero within ms; infinite waits with no limit.
bool wait_for_all_threads(uint32_t ms) {
    std::unique_lock<std::mutex> lock(wait_mutex());
    auto none_left = [] { return g_running == 0; };
    if (ms == infinite) {
        all_ended_signal().wait(lock, none_left);
        return true;
    }
    return all_ended_signal().wait_for(lock, std::chrono::milliseconds(ms), none_left);
}

}  // namespace platform
