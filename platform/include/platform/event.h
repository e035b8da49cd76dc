#pragma once
// Events. A manual-reset event stays signalled until reset and releases every
// waiter; an auto-reset event releases one wait and resets itself, so several
// set() calls before a wait collapse into one wake-up.
#include "platform/handle.h"

namespace platform {

// Never fails short of memory exhaustion.
Handle event_create(bool manual_reset, bool initially_signalled);
// False for a null handle or a handle that is not an event.
bool event_set(Handle event);
bool event_reset(Handle event);

}  // namespace platform
