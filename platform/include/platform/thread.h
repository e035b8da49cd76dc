#pragma once
// Threads of the OS stand-in, on POSIX threads.
//
// Every system thread is created detached: the program never joins a system
// thread. A thread's handle is signalled as the very last step of the thread,
// after its entry function has returned, so waiting on the handle (wait.h)
// means that the thread no longer touches any object of the program. The
// process waits for its remaining threads with wait_for_all_threads() before
// static objects go.
//
// Names: the kernel keeps 15 bytes of a thread's name; the full name stays in
// our own record (thread_name). Priority levels (-4 idle .. 3 time critical,
// 0 normal) are stored and reported; ordinary Linux processes cannot raise
// thread priorities, so the levels change no scheduling.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/handle.h"

namespace platform {

using Thread_entry = int (*)(void* arg);

// Stack reservation the program asks for when it names none.
constexpr int default_thread_stack_size = 65536;

constexpr int thread_priority_lowest_level = -4;
constexpr int thread_priority_highest_level = 3;

// Starts a thread running entry(arg); with `suspended` it waits for
// thread_resume() first. stack_size 0 means default_thread_stack_size; the
// reservation is scaled for 64-bit frames (and for sanitizer builds).
// Returns null, logged, when the thread cannot be created (negative stack
// size, no resources).
Handle thread_create(Thread_entry entry, void* arg, const std::string& name, int stack_size, bool suspended);
// The stack (bytes) a thread made with `stack_size` gets in the program as
// it ships, without sanitizers (which get several times more): what deep
// recursion on that thread must fit in.
size_t program_thread_stack_size(int stack_size);
// Lets a suspended thread run; false for a null or non-thread handle.
bool thread_resume(Handle thread);

// The calling thread's pseudo-handle (valid while the thread runs; closing it
// does nothing). Threads the program did not create get one too.
Handle get_current_thread();

// The level by the priority table; 0 for a handle that is not a thread.
int get_thread_priority_level(Handle thread);
// A level outside -4..3 sets the normal level 0. False for a non-thread.
bool set_thread_priority_level(Handle thread, int level);

// The full name given at creation ("" for threads the program did not create).
std::string thread_name(Handle thread);
// The exit code once the thread has ended; `fallback` before that.
int thread_exit_code(Handle thread, int fallback);

// Runs `step` on the calling thread as it ends: after its entry function
// has returned and before its handle is signalled, so that whoever waits for
// the thread (or for all threads) also waits for the step. The steps run
// last-added first. Thread-local objects are destroyed only after the
// handle is signalled; work that must be over when a waiter wakes (leaving
// a run time that lists its threads) belongs here. False, and `step` is not
// kept, on a thread thread_create did not make.
bool at_thread_end(std::function<void()> step);

// Kernel id of the calling thread (as in log lines).
long current_thread_id();

// Threads created by thread_create that have not ended yet.
int running_thread_count();
// Waits until every thread created by thread_create has ended; false when
// `ms` ran out first.
bool wait_for_all_threads(uint32_t ms);

}  // namespace platform
