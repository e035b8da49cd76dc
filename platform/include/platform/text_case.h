#pragma once
// Case mapping of single code points, the stand-in for the device's wide
// lower/upper-case conversion. Backed by ICU's simple (one-to-one) mapping,
// so it is independent of the process locale and covers Cyrillic, Greek and
// the rest of Unicode; a code point without a case maps to itself.
#include <cstdint>

namespace platform {

uint32_t to_lower(uint32_t cp);
uint32_t to_upper(uint32_t cp);

}  // namespace platform
