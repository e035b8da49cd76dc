#pragma once
// Thread-local storage slots: one pointer per thread and slot, null until set.
// Values are not cleaned up when a thread ends; their owners do that.
#include <cstdint>

namespace platform {

using Tls_slot = uint32_t;
constexpr Tls_slot tls_out_of_indexes = 0xFFFFFFFFu;

// tls_out_of_indexes when no slot is left.
Tls_slot tls_alloc();
bool tls_free(Tls_slot slot);
// True on success.
bool tls_set_value(Tls_slot slot, void* value);
// Null for a slot never set on this thread or an invalid slot.
void* tls_get_value(Tls_slot slot);

}  // namespace platform
