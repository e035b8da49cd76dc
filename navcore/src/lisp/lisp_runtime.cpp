#include "navcore/lisp_runtime.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include <ecl/ecl.h>
#include <gc/gc.h>

#include "navcore/gc_stats.h"
#include "platform/log.h"
#include "platform/thread.h"

// Sets the C-stack bounds of a thread's run-time environment from the
// stack-size option; exported by the library, declared only in its
// internal header.
extern "C" void ecl_cs_set_org(cl_env_ptr env);

namespace navcore {

namespace {

// Room kept below the Lisp stack limit: the run time's error handling and
// the debugger hook (backtrace, bindings) run there after an overflow.
constexpr cl_index stack_margin = 1024 * 1024;
constexpr cl_index stack_safety_area = 256 * 1024;

std::atomic<int> start_result{-1};  // -1 not tried, 0 failed, 1 started

// A thread's membership of the run time. A thread that was taken in leaves
// again as it ends: the collector stops every thread it has registered
// before it collects and scans their stacks, and the run time lists the
// thread among its processes, so a thread that ended without leaving
// would stay behind in both.
//
// A thread of the program's own leaves before its handle is signalled, so
// that a wait for the thread (a test counting the run time's processes, the
// program's wait for its threads at exit) finds it gone; the destructor of
// the thread-local record runs only after that, and is left for threads the
// program did not create.
struct Joined_thread {
    bool joined = false;
    bool imported = false;  // false on the starting thread, which cl_boot took in
    void leave() {
        if (imported) ecl_release_current_thread();
        imported = joined = false;
    }
    ~Joined_thread() { leave(); }
};
thread_local Joined_thread this_thread;

bool on_main_thread() { return syscall(SYS_gettid) == getpid(); }

// The usable size of the calling thread's stack (0 when unknown).
size_t current_stack_size() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* base = nullptr;
    size_t size = 0;
    int rc = pthread_attr_getstack(&attr, &base, &size);
    size_t guard = 0;
    pthread_attr_getguardsize(&attr, &guard);
    pthread_attr_destroy(&attr);
    if (rc != 0 || size <= guard) return 0;
    return size - guard;
}

void set_stack_bounds() {
    size_t size = current_stack_size();
    if (size > 2 * stack_margin) ecl_set_option(ECL_OPT_C_STACK_SIZE, static_cast<cl_fixnum>(size - stack_margin));
    ecl_cs_set_org(ecl_process_env());
}

}  // namespace

bool start_lisp_runtime() {
    int result = start_result.load();
    if (result >= 0) return result == 1;
    if (!on_main_thread()) {
        platform::log_printf("start_lisp_runtime(): not on the main thread; Lisp stays off");
        return false;
    }
    // The program's crash handlers and close signals stay as they are.
    for (int option : {ECL_OPT_TRAP_SIGSEGV, ECL_OPT_TRAP_SIGFPE, ECL_OPT_TRAP_SIGINT, ECL_OPT_TRAP_SIGILL,
                       ECL_OPT_TRAP_SIGBUS, ECL_OPT_TRAP_SIGPIPE, ECL_OPT_SIGNAL_HANDLING_THREAD})
        ecl_set_option(option, 0);
    ecl_set_option(ECL_OPT_C_STACK_SAFETY_AREA, static_cast<cl_fixnum>(stack_safety_area));
    char name[] = "ecl";
    char* argv[] = {name, nullptr};
    bool ok = cl_boot(1, argv) != 0;
#ifdef NAV_TSAN
    // ThreadSanitizer holds a signal back until the thread that gets it
    // reaches one of its interceptors; the collector's stop-the-world
    // signals then go unanswered for seconds and libgc aborts the process
    // ("Signals delivery fails constantly"). In that build the collector
    // never collects: the heap only grows, over a test's short run.
    if (ok) GC_disable();
#endif
    start_result.store(ok ? 1 : 0);
    if (ok)
        set_gc_stats_source([] {
            return Gc_stats{static_cast<uint64_t>(GC_get_heap_size()), static_cast<uint64_t>(GC_get_free_bytes()),
                            static_cast<uint64_t>(GC_get_total_bytes())};
        });
    platform::log_printf(ok ? "start_lisp_runtime(): Lisp run time started" : "start_lisp_runtime(): cl_boot failed");
    return ok;
}

bool lisp_runtime_started() { return start_result.load() == 1; }

bool join_lisp_runtime() {
    if (this_thread.joined) return true;
    if (!lisp_runtime_started()) return false;
    if (on_main_thread()) {
        // The starting thread belongs to the run time already.
        this_thread.joined = true;
        return true;
    }
    if (!ecl_import_current_thread(ECL_NIL, ECL_NIL)) return false;
    this_thread.joined = this_thread.imported = true;
    platform::at_thread_end([] { this_thread.leave(); });
    set_stack_bounds();
    return true;
}

void reset_lisp_stack_bounds() {
    if (this_thread.imported) set_stack_bounds();
}

}  // namespace navcore
