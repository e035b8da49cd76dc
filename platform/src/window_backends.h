#pragma once
// The window backends behind platform::create_window.
#include <memory>

#include "platform/window.h"

namespace platform {

std::unique_ptr<Window> create_headless_window(const Window_config& config, Window_procedure procedure);
// Null (logged) when SDL cannot make the window.
std::unique_ptr<Window> create_sdl_window(const Window_config& config, Window_procedure procedure);

}  // namespace platform
