#pragma once
// Work handed to "MainThread", the thread that dispatches the main event
// queue and owns screens, frames and the custom-button bar. Other threads
// (remote-control workers) must not touch those: they post the work as an
// event on the main queue and wait for it.
//
// The main thread attaches itself before its dispatch loop and detaches when
// it ends; while no thread is attached, work is refused at once.
#include <atomic>
#include <cstdint>
#include <functional>

namespace zozodi {

enum class MainThreadCallResult {
    done,        // the work ran on the main thread
    notRunning,  // no main thread is attached: the work did not run
    timedOut,    // the main thread did not take it up in time: it never runs
};

// Runs `work` on the main thread and waits for it, at most timeoutMs for the
// main thread to start it (once started, until it ends). Called on the main
// thread itself, runs it at once.
MainThreadCallResult run_on_main_thread(const std::function<void()>& work, uint32_t timeoutMs);

// Posts `work` to run on the main thread after what is queued already, and
// returns at once; false when no main thread is attached (it never runs).
// What the work throws is dropped, and work still queued when the main
// thread ends never runs.
bool post_to_main_thread(std::function<void()> work);

// Whether a main thread is attached.
bool main_thread_running();

// On the main thread, before its loop: takes up posted work from now on.
void attach_main_thread();
// On the main thread, after its loop: work posted from now on is refused;
// work still queued is never run (its callers time out).
void detach_main_thread();

// The least main loop: attaches, sets the application's started signal,
// dispatches the main queue every pollMs until `quit` is set, detaches. The
// program runs it until it starts the application's main thread
// (CMainThreadProc, which attaches itself).
void run_main_event_loop(const std::atomic<bool>& quit, uint32_t pollMs);

}  // namespace zozodi
