#pragma once
// Time sources. The tick is a 64-bit monotonic millisecond clock: it never
// wraps and never jumps with the wall clock. Wall-clock time is the system's
// UTC plus an offset the program may set (the device set its clock from
// GPS; the program here only moves its own view of the time).
#include <cstdint>

namespace platform {

int64_t tick_count_ms();
// The same tick from the kernel's coarse clock: a few milliseconds behind
// tick_count_ms() at most, never ahead, and cheaper to read. For ages kept
// on every step of a hot loop.
int64_t coarse_tick_count_ms();

// Milliseconds since 1970-01-01 UTC, offset applied.
int64_t unix_time_ms();
// Moves the program's wall clock so that unix_time_ms() reads `ms` now.
void set_unix_time_ms(int64_t ms);

// Seconds to add to UTC to get local time at the given UTC instant: the
// TZ rules of the system, or the fixed offset the program chose.
int64_t local_offset_seconds(int64_t unix_seconds);
// Local time is UTC plus `seconds` from now on, whatever the system's time
// zone (the device's clock was set in the user's zone; the system's zone
// is never changed).
void set_local_offset_seconds(int64_t seconds);
// Back to the system's TZ rules.
void use_system_time_zone();

}  // namespace platform
