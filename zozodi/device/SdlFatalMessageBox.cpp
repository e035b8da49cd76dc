/*
 * Sends the crash reports' fatal-error box to an SDL warning box, which needs SDL video
 * initialised and blocks until it is closed.
 */
#include "zozodi/device/SdlFatalMessageBox.h"

#include <SDL.h>

#include "zozodi/base/CrashReport.h"

namespace zozodi {

bool show_sdl_fatal_message_box(const char* title, const char* text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title, text, nullptr) == 0;
}

void install_sdl_fatal_message_box() {
    set_fatal_message_box([](const char* title, const char* text) { show_sdl_fatal_message_box(title, text); });
}

}  // namespace zozodi
