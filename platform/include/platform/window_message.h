#pragma once
// Messages posted to the top-level windows of other programs. Linux has no
// such receivers: registered message names live in a small table of this
// process, and a broadcast message is logged. The program's own windows are
// not top-level windows of the device in this sense, so a message, named or
// broadcast, finds no target and is reported as not posted.
#include <cstdint>
#include <string>

namespace platform {

// The number registered for a name (UTF-8): the same for names that differ
// only in case, from 0xC000 upwards; 0 for an empty name or a full table.
uint32_t register_window_message(const std::string& name);

// Posts to the top-level window with the given title, or to every
// top-level window when the title is empty. False when no window received
// it (always, on this system; a broadcast is logged).
bool post_window_message(const std::string& title, uint32_t message, uintptr_t wparam, intptr_t lparam);

}  // namespace platform
