#pragma once
// Start of the embedded Lisp run time (ECL) and the threads that use it.
//
// ECL starts only on the process's main thread. The program (and every test
// program that uses Lisp) starts it there once, before it starts threads of
// its own; the thread that boots the engine's Lisp side (Ecl::boot) then
// joins the running run time. Programs that never start it get a boot that
// fails cleanly.
//
// ECL's own signal handlers are turned off before the start: the program's
// crash handlers stay installed, and the close signals stay blocked and are
// read from the program's signalfd.

namespace navcore {

// The stack size to ask for a thread that runs Lisp (compiled Lisp and
// continuation-passing Prolog run deep on x86-64).
constexpr int lisp_thread_stack_size = 16 * 1024 * 1024;

// Starts the run time on the calling thread, which must be the process's
// main thread; false (logged) on any other thread or when the start fails.
// Later calls return the first call's result.
bool start_lisp_runtime();

// True once start_lisp_runtime has started the run time.
bool lisp_runtime_started();

// Makes the calling thread a thread of the run time, with its C-stack
// bounds taken from the thread's real stack, so that runaway recursion is a
// Lisp stack-overflow error instead of a fault. False when the run time was
// never started or does not take the thread. A thread joins once; later
// calls on it return true. A thread that joined leaves the run time by
// itself as it ends.
bool join_lisp_runtime();

// After a stack overflow the run time moves the stack limit into its safety
// area; this puts the calling thread's bounds back. For joined threads only.
void reset_lisp_stack_bounds();

}  // namespace navcore
