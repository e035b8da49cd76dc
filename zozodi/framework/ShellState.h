#pragma once
// What the application shell shares with the application object and the
// main thread: the display-on flag, the start-up state machine's key, the
// main window, the main-thread object and the device shell's restore step.
// The shell sets them while it creates the window; they are read from any
// thread.
#include <cstdint>

#include "zozodi/base/CRefPtr.h"

namespace platform {
class Window;
}

namespace zozodi {

class CMainThreadProc;

// The main window's private message: show (wParam 1) or hide (0) the window.
constexpr uint32_t wm_show_app = 1125;

// While false, redraw requests are ignored. Initially true.
bool shell_display_on();
void shell_set_display_on(bool on);

// The class key of the state machine of the start-up root;
// "zozodi.fsm.loader" until the shell names another. The text must live as
// long as the program (a constant).
const char* shell_start_fsm_key();
void shell_set_start_fsm_key(const char* key);

// The main window; null before it exists. The window outlives its use here:
// the shell clears it before the window goes.
platform::Window* shell_main_window();
void shell_set_main_window(platform::Window* window);

// The main-thread object (the window surface); empty before the window exists.
CRefPtr<CMainThreadProc> shell_main_thread();
void shell_set_main_thread(const CRefPtr<CMainThreadProc>& proc);

// The screen size in pixels: the main window's, or 0 x 0 without one.
void shell_screen_size(int& width, int& height);

// Gives the device back its own shell when the program closes; the device
// profile installs it. Without one, nothing happens.
using ShellRestoreHook = void (*)();
void shell_set_restore_hook(ShellRestoreHook hook);
void shell_restore();

}  // namespace zozodi
