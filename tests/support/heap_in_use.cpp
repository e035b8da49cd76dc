/*
 * Reports the live heap bytes of whichever allocator the build links.
 */
#include "support/heap_in_use.h"

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// Clang reports sanitizers through __has_feature and GCC through the predefined macros below;
// either one sets the flag.
#define NAV_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NAV_SANITIZER_ALLOCATOR 1
#endif
#ifdef NAV_SANITIZER_ALLOCATOR
#include <sanitizer/allocator_interface.h>
#endif

namespace navtest {

size_t heap_in_use() {
#ifdef NAV_SANITIZER_ALLOCATOR
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    // Bytes in use in arena chunks plus bytes in mmapped blocks.
    return info.uordblks + info.hblkhd;
#endif
}

}  // namespace navtest
