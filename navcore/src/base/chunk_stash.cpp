/*
 * Keeps freed arena chunks for reuse, up to bound_ bytes. take hands out the smallest kept chunk
 * that is big enough, or else a new heap block, and records it in lent_. put moves a lent chunk
 * back into kept_, or to the heap when the bound would be passed. The static allocate and free fit
 * Chunk_arena's callbacks, with the stash as user data.
 */
#include "navcore/chunk_stash.h"

#include <algorithm>

#include "navcore/heap.h"

namespace navcore {

void* Chunk_stash::allocate(size_t size, size_t* provided, void* stash) {
    return static_cast<Chunk_stash*>(stash)->take(size, provided);
}

void Chunk_stash::free(void* chunk, void* stash) { static_cast<Chunk_stash*>(stash)->put(chunk); }

void* Chunk_stash::take(size_t size, size_t* provided) {
    lent_.reserve(lent_.size() + 1);  // a failure to record throws before anything is lent
    auto best = kept_.end();
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->size >= size && (best == kept_.end() || it->size < best->size)) best = it;
    Chunk chunk{};
    if (best != kept_.end()) {
        chunk = *best;
        kept_bytes_ -= chunk.size;
        kept_.erase(best);
    } else {
        chunk = {navcore_new_impl(size), size};
    }
    lent_.push_back(chunk);
    *provided = chunk.size;
    return chunk.memory;
}

void Chunk_stash::put(void* memory) {
    auto it = std::find_if(lent_.begin(), lent_.end(), [memory](const Chunk& c) { return c.memory == memory; });
    // Memory this stash did not lend is ignored.
    if (it == lent_.end()) return;
    const Chunk chunk = *it;
    lent_.erase(it);
    if (kept_bytes_ + chunk.size <= bound_) {
        try {
            kept_.push_back(chunk);
            kept_bytes_ += chunk.size;
            return;
        } catch (...) {
            // No room to note it: it goes back to the heap.
        }
    }
    navcore_delete_impl(chunk.memory);
}

void Chunk_stash::drop() {
    for (const Chunk& c : kept_) navcore_delete_impl(c.memory);
    kept_.clear();
    kept_bytes_ = 0;
}

}  // namespace navcore
