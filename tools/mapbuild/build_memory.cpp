#include "mapbuild/build_memory.h"

#include <malloc.h>

namespace mapbuild {

void prefer_returned_memory() {
    // Blocks under 1 MiB (the reader's decoded blocks come and go by the
    // thousand) are reused from the heap: mapped each on its own, every one
    // was faulted in page by page and unmapped again, and each unmapping
    // in a process with threads costs a flush of every processor's TLB.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    // One heap for every thread: the reader's threads allocate what the
    // main thread frees, and heaps of their own kept pages apart that the
    // main thread's next phase then faulted in anew.
    mallopt(M_ARENA_MAX, 1);
}

void give_back_free_memory() { malloc_trim(0); }

// The C library's default; the build sets no other.
constexpr int default_trim_threshold = 128 * 1024;

Kept_heap_top::Kept_heap_top() { mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024); }

Kept_heap_top::~Kept_heap_top() { mallopt(M_TRIM_THRESHOLD, default_trim_threshold); }

}  // namespace mapbuild
