#pragma once
// Many small objects of one computation (a route search) taken by bumping a
// pointer through large chunks and freed all at once, or back to a mark.
// An arena belongs to one owner at a time and takes no lock.
#include <cstddef>
#include <cstdint>

namespace navcore {

class Chunk_arena {
public:
    // Returns a chunk of at least `size` bytes and stores the size it really
    // provides in `*provided`; null when there is no memory.
    using Allocate_chunk = void* (*)(size_t size, size_t* provided, void* user_data);
    using Free_chunk = void (*)(void* chunk, void* user_data);

    static constexpr size_t default_chunk_size = 8192;
    // Objects are aligned as operator new aligns them.
    static constexpr size_t alignment = alignof(std::max_align_t);

    Chunk_arena() = default;
    ~Chunk_arena() { free(nullptr); }
    Chunk_arena(const Chunk_arena&) = delete;
    Chunk_arena& operator=(const Chunk_arena&) = delete;

    // `size` is the chunk size (0: the default); -1 keeps the default and
    // takes no chunk until the first allocation. The callbacks default to
    // the engine heap. Throws std::bad_alloc when the first chunk cannot be
    // had.
    void init(std::ptrdiff_t size = -1, Allocate_chunk allocate = nullptr, Free_chunk free = nullptr,
              void* user_data = nullptr);
    // Takes the first chunk when there is none.
    void begin(size_t size = 0);

    // Closes the object being built with `size` more bytes and returns its
    // start; null when no chunk can be had.
    void* allocate(size_t size) {
        size = round_up(size);
        if (static_cast<size_t>(limit_ - next_free_) < size && !new_chunk(size)) return nullptr;
        next_free_ += size;
        void* object = base_;
        base_ = next_free_;
        return object;
    }

    // Bytes of the object being built, for callers that grow an object in
    // place; new_chunk moves them along.
    void grow(const void* data, size_t size);
    void* object_base() const { return base_; }
    size_t object_size() const { return static_cast<size_t>(next_free_ - base_); }

    // Takes a chunk with room for `length` more bytes behind the object being
    // built and moves that object into it. False when the callback gives
    // nothing.
    bool new_chunk(size_t length);

    // Frees every chunk newer than the one holding `p` and makes `p` the next
    // free byte; null, or a pointer no chunk holds, empties the arena.
    void free(void* p);

    // Bytes the arena holds in chunks; reported to the cache manager as the
    // memory a computation uses.
    size_t memory() const;

    // Recycled objects the owner keeps inside the arena, linked through their
    // first word. free() drops those that lie in chunks it frees.
    void*& recycle_list() { return recycle_; }

    size_t chunk_size() const { return chunk_size_; }

private:
    struct Chunk {
        Chunk* previous;
        char* end;
    };
    static constexpr size_t round_up(size_t n) { return (n + alignment - 1) & ~(alignment - 1); }
    static constexpr size_t header_size = (sizeof(Chunk) + alignment - 1) & ~(alignment - 1);
    static char* data_of(Chunk* c) { return reinterpret_cast<char*>(c) + header_size; }
    void release_chunk(Chunk* c);

    size_t chunk_size_ = default_chunk_size;
    Chunk* current_ = nullptr;
    char* limit_ = nullptr;
    char* base_ = nullptr;
    char* next_free_ = nullptr;
    Allocate_chunk allocate_ = nullptr;
    Free_chunk free_ = nullptr;
    void* user_data_ = nullptr;
    void* recycle_ = nullptr;
};

}  // namespace navcore
