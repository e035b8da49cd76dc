#pragma once
// The application's "started" signal: set once start-up has brought the
// application up, so that remote clients can wait for it. The start-up
// creates it before the device configuration is read; until then (and in
// programs that never create it) there is nothing to wait for.
#include <cstdint>

namespace zozodi {

// Creates the signal, not set, unless it exists.
void create_app_ready_signal();
// Sets the signal; nothing when there is none.
void signal_app_ready();
// Waits until the signal is set, at most timeoutMs (platform::infinite: no
// limit). True when it is set or there is no signal; false when the time ran out.
bool wait_app_ready(uint32_t timeoutMs);
// Removes the signal (at exit); later waits return at once.
void destroy_app_ready_signal();

}  // namespace zozodi
