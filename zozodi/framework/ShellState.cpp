/*
 * Holds the shell's shared values in process-wide atomics, except the counted main-thread object,
 * which sits in a function-local static guarded by a mutex. Getters and setters may run on any
 * thread. A reader gets a counted copy made under the lock, and a replaced object is released only
 * after the lock is let go.
 */
#include "zozodi/framework/ShellState.h"

#include <atomic>
#include <mutex>

#include "platform/window.h"
#include "zozodi/framework/CMainThreadProc.h"

namespace zozodi {

namespace {

std::atomic<bool> g_displayOn{true};
// Only the pointer is stored, so the default is a literal, and any key set later must live as long
// as the program.
std::atomic<const char*> g_startFsmKey{"zozodi.fsm.loader"};
std::atomic<platform::Window*> g_mainWindow{nullptr};
std::atomic<ShellRestoreHook> g_restoreHook{nullptr};

// The main-thread object is counted; the lock keeps a reader's count and a
// writer's release apart.
std::mutex& mainThreadLock() {
    // Function-local statics are built on first use, so they exist even when called during static
    // initialisation in other files.
    static std::mutex lock;
    return lock;
}
CRefPtr<CMainThreadProc>& mainThreadSlot() {
    static CRefPtr<CMainThreadProc> slot;
    return slot;
}

}  // namespace

bool shell_display_on() { return g_displayOn.load(std::memory_order_relaxed); }
void shell_set_display_on(bool on) { g_displayOn.store(on, std::memory_order_relaxed); }

const char* shell_start_fsm_key() { return g_startFsmKey.load(); }
void shell_set_start_fsm_key(const char* key) { g_startFsmKey.store(key); }

platform::Window* shell_main_window() { return g_mainWindow.load(); }
void shell_set_main_window(platform::Window* window) { g_mainWindow.store(window); }

CRefPtr<CMainThreadProc> shell_main_thread() {
    std::lock_guard<std::mutex> lock(mainThreadLock());
    // The copy is counted under the lock, so a setter running at the same time cannot drop the
    // last reference while it is being taken.
    return mainThreadSlot();
}

void shell_set_main_thread(const CRefPtr<CMainThreadProc>& proc) {
    CRefPtr<CMainThreadProc> old;
    {
        std::lock_guard<std::mutex> lock(mainThreadLock());
        // Moving the old object into `old` keeps its release out of the locked section.
        old = mainThreadSlot();
        mainThreadSlot() = proc;
    }
    // `old` goes here, outside the lock: its destructor may take other locks.
}

void shell_screen_size(int& width, int& height) {
    // The window is loaded once, so the width and the height both come from the same window.
    platform::Window* window = shell_main_window();
    width = window ? window->width() : 0;
    height = window ? window->height() : 0;
}

void shell_set_restore_hook(ShellRestoreHook hook) { g_restoreHook.store(hook); }

void shell_restore() {
    // Loading the hook once keeps it from changing between the null test and the call.
    if (ShellRestoreHook hook = g_restoreHook.load()) hook();
}

}  // namespace zozodi
