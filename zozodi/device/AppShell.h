#pragma once
// The application shell: the process around the application. main() reads
// the arguments, takes the program folder's single-instance lock, reads the
// developer options, starts the engine and initialises the device
// configuration; AppMain then opens the stores, applies the device profile,
// creates the window and the application object and pumps the window until
// the program closes.
//
// Every way to close (the window's close box, the close command, SIGTERM,
// SIGINT) goes through the application's close event, so that its close
// hook runs and the settings are saved before the process ends.
#include <cstdint>
#include <string>

#include "zozodi/device/AboutTexts.h"
#include "zozodi/device/CCEDeviceConfig.h"
#include "zozodi/device/ShellArguments.h"

namespace zozodi {

class SingleInstance;

}  // namespace zozodi

namespace platform {
class Window;
struct Window_message;
}  // namespace platform

namespace zozodi {

// Window commands and the shell's own private message.
constexpr uint32_t wm_command = 273;
constexpr uint32_t cmd_close = 40001;
constexpr uint32_t cmd_about = 40002;
// Brings the window to the front without touching the display flag.
constexpr uint32_t wm_bring_to_front = 0x0400 + 102;

// The window's title and the start-up state machine.
constexpr const char* shellWindowTitle = "WAYFINDORIX 5";
constexpr const char* shellStartMachine = "zozodi.fsm.loader_ce";
// The application object the shell creates (the navigator's own, zozodi/app).
constexpr const char* shellApplicationKey = "zozodi.eventhandler.baseapp.test_navcore";

// The program's one device configuration (created on first use).
CCEDeviceConfig& deviceProfile();

// Blocks SIGTERM, SIGINT and SIGHUP in the calling thread and every thread
// it starts later; AppMain receives them and closes the program. Call first
// thing in main().
void blockCloseSignals();

// Runs the application; the exit code. The device configuration has been
// initialised; `instance` answers later starts while the window exists.
int AppMain(const ShellOptions& options, SingleInstance& instance);


// The main window's procedure (UI thread).
void shellWindowProcedure(platform::Window& window, const platform::Window_message& message);

// The device key a window key stands for (CKeyboardEvent::DeviceCode:
// Backspace delete, Return search, Escape back); 0 for any other key.
int32_t device_key_code(int virtualKey);

}  // namespace zozodi
