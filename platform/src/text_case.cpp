/*
 * ASCII letters are shifted by 32 directly; code points from 0x80 up go to ICU's single-character
 * case mapping.
 */
#include "platform/text_case.h"

#include <unicode/uchar.h>

namespace platform {

uint32_t to_lower(uint32_t cp) {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    return static_cast<uint32_t>(u_tolower(static_cast<UChar32>(cp)));
}

uint32_t to_upper(uint32_t cp) {
    if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
    return static_cast<uint32_t>(u_toupper(static_cast<UChar32>(cp)));
}

}  // namespace platform
