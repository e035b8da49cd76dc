#include "mapbuild/build_memory.h"

#include <malloc.h>

namespace mapbuild {

void prefer_returned_memory() { mallopt(M_MMAP_THRESHOLD, 64 * 1024); }

void give_back_free_memory() { malloc_trim(0); }

}  // namespace mapbuild
