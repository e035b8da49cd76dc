#pragma once
// Chunks that arenas give back, kept for the arenas' next use up to a bound
// in bytes. A computation that runs again and again (a route search) takes
// the same few large chunks every time; taking them fresh from the heap
// each time costs page faults to map them and a flush of every core's
// address cache to unmap them. Passed to Chunk_arena::init as its chunk
// callbacks with the stash as their user data; it must outlive the arenas
// that use it. Takes no lock: it belongs to the arenas' one owner.
#include <cstddef>
#include <vector>

namespace navcore {

class Chunk_stash {
public:
    explicit Chunk_stash(size_t bound_bytes) : bound_(bound_bytes) {}
    ~Chunk_stash() { drop(); }
    Chunk_stash(const Chunk_stash&) = delete;
    Chunk_stash& operator=(const Chunk_stash&) = delete;

    // Chunk_arena's callbacks. A kept chunk is handed out again when it is
    // big enough: the smallest such one.
    static void* allocate(size_t size, size_t* provided, void* stash);
    static void free(void* chunk, void* stash);

    // Bytes held for later use, not in an arena now.
    size_t kept_bytes() const { return kept_bytes_; }
    // Gives every kept chunk back to the heap.
    void drop();

private:
    struct Chunk {
        void* memory;
        size_t size;
    };
    void* take(size_t size, size_t* provided);
    void put(void* memory);

    size_t bound_;
    size_t kept_bytes_ = 0;
    std::vector<Chunk> kept_;
    // Chunks handed out and not yet back, with their sizes.
    std::vector<Chunk> lent_;
};

}  // namespace navcore
