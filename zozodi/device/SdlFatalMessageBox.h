#pragma once
// The "Fatal error" box of the crash reports as an SDL message box.

namespace zozodi {

// Shows the box when SDL video is up and returns after the user closed it;
// false at once without a display (headless runs never wait for a click).
bool show_sdl_fatal_message_box(const char* title, const char* text);

// Makes the crash reports use it.
void install_sdl_fatal_message_box();

}  // namespace zozodi
