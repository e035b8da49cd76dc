#pragma once
// Waits on events and threads (a thread handle is signalled once the thread
// has ended), and sleeps.
#include <cstddef>
#include <cstdint>

#include "platform/handle.h"

namespace platform {

constexpr uint32_t infinite = 0xFFFFFFFFu;

// Results of wait_any besides the index of the object that ended the wait.
constexpr int wait_timeout = -1;
constexpr int wait_failed = -2;  // a null handle or no handles

// Waits for the first of `count` objects to be signalled, at most `ms`
// milliseconds (`infinite`: no limit). When several are signalled the lowest
// index wins, and only that object is consumed (an auto-reset event resets).
int wait_any(const Handle* handles, size_t count, uint32_t ms);

inline int wait_any(Handle first, Handle second, uint32_t ms) {
    Handle both[2] = {first, second};
    return wait_any(both, 2, ms);
}

// True unless the time ran out; a failed wait (null handle) gives true, as
// callers treat it like a signal and go on.
bool wait_for(Handle h, uint32_t ms);
void wait_forever(Handle h);

void sleep_ms(uint32_t ms);

}  // namespace platform
