/*
 * Builds objects in chunks taken from allocate and free callbacks, which default to the engine
 * heap. Chunks form a list through `previous`, newest first. base_ marks the start of the object
 * being built and next_free_ its end. When a chunk fills up, the partial object is copied into a
 * larger new chunk. free(p) unwinds back to the chunk that holds p and releases every newer chunk.
 */
#include "navcore/chunk_arena.h"

#include <cstring>
#include <new>

#include "navcore/heap.h"

namespace navcore {
namespace {

void* heap_chunk(size_t size, size_t* provided, void*) {
    *provided = size;
    return navcore_new_impl(size);
}

void heap_free(void* chunk, void*) { navcore_delete_impl(chunk); }

}  // namespace

void Chunk_arena::init(std::ptrdiff_t size, Allocate_chunk allocate, Free_chunk free_chunk, void* user_data) {
    free(nullptr);
    chunk_size_ = size > 0 ? static_cast<size_t>(size) : default_chunk_size;
    allocate_ = allocate ? allocate : heap_chunk;
    free_ = free_chunk ? free_chunk : heap_free;
    user_data_ = user_data;
    recycle_ = nullptr;
    // A size of -1 sets the arena up without taking a first chunk.
    if (size != -1) begin();
}

void Chunk_arena::begin(size_t size) {
    if (current_) return;
    if (!allocate_) init();
    size_t wanted = size ? size : chunk_size_;
    if (wanted < header_size + alignment) wanted = header_size + alignment;
    size_t provided = 0;
    auto* chunk = static_cast<Chunk*>(allocate_(wanted, &provided, user_data_));
    if (!chunk) throw std::bad_alloc();
    chunk->previous = nullptr;
    chunk->end = reinterpret_cast<char*>(chunk) + provided;
    current_ = chunk;
    limit_ = chunk->end;
    base_ = next_free_ = data_of(chunk);
}

bool Chunk_arena::new_chunk(size_t length) {
    if (!allocate_) init();
    size_t object_size = this->object_size();
    // For chunk_size_ 4096, an object of 800 bytes and length 100, this asks for 100+2048+200+800
    // bytes plus the header, and never less than one chunk.
    size_t size = length + chunk_size_ / 2 + object_size / 4 + object_size + header_size;
    if (size < chunk_size_) size = chunk_size_;

    size_t provided = 0;
    auto* chunk = static_cast<Chunk*>(allocate_(size, &provided, user_data_));
    if (!chunk) return false;
    chunk->previous = current_;
    chunk->end = reinterpret_cast<char*>(chunk) + provided;
    char* new_base = data_of(chunk);
    if (object_size) std::memcpy(new_base, base_, object_size);
    current_ = chunk;
    limit_ = chunk->end;
    base_ = new_base;
    next_free_ = new_base + object_size;
    return true;
}

void Chunk_arena::grow(const void* data, size_t size) {
    if (static_cast<size_t>(limit_ - next_free_) < size && !new_chunk(size)) throw std::bad_alloc();
    std::memcpy(next_free_, data, size);
    next_free_ += size;
}

void Chunk_arena::release_chunk(Chunk* c) {
    // Recycled objects sit at the front of the list in the order the owner
    // freed them; those in this chunk go with it.
    while (recycle_ && recycle_ >= static_cast<void*>(c) && recycle_ < static_cast<void*>(c->end))
        recycle_ = *static_cast<void**>(recycle_);
    free_(c, user_data_);
}

void Chunk_arena::free(void* p) {
    char* target = static_cast<char*>(p);
    Chunk* c = current_;
    while (c) {
        // Because the check uses `<= c->end`, a pointer to the chunk's end still matches and
        // leaves an empty chunk current. A null pointer never matches, so free(nullptr) releases
        // every chunk.
        if (target && target >= data_of(c) && target <= c->end) {
            current_ = c;
            limit_ = c->end;
            base_ = next_free_ = target;
            return;
        }
        Chunk* previous = c->previous;
        release_chunk(c);
        c = previous;
    }
    current_ = nullptr;
    limit_ = base_ = next_free_ = nullptr;
}

size_t Chunk_arena::memory() const {
    size_t total = 0;
    for (Chunk* c = current_; c; c = c->previous) total += static_cast<size_t>(c->end - reinterpret_cast<char*>(c));
    return total;
}

}  // namespace navcore
