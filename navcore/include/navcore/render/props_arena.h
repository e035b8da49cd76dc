#pragma once
// The arena of the product properties: nodes and values of the settings
// trees are bump-allocated from blocks of 8128 bytes of the engine heap and
// never freed one by one. A process-wide arena serves the record; each
// renderer's copy of the display trees has an arena of its own, given back
// with the copy; tests may make arenas of their own.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "navcore/heap_allocator.h"
#include "navcore/named_mutex.h"

namespace navcore {

class Props_arena {
public:
    static constexpr size_t block_size = 8128;

    // Whether the arena's destruction also destroys the objects made in it.
    // The process-wide arena keeps them: it is never destroyed, and its
    // values live until the process ends. Arenas of tests and tools that
    // read many records destroy theirs.
    enum class Objects { kept, destroyed };

    explicit Props_arena(Objects objects = Objects::kept);
    // Gives the blocks back (after destroying the objects, when asked to).
    ~Props_arena();
    Props_arena(const Props_arena&) = delete;
    Props_arena& operator=(const Props_arena&) = delete;

    // `size` bytes at a multiple of `alignment` (a power of two up to 16)
    // inside the newest block; a request that would end beyond the block
    // starts a new block at offset 0. Never null: a failed block allocation
    // throws std::bad_alloc and leaves the arena as it was.
    void* allocate(size_t size, size_t alignment);

    // A new object in the arena (destroyed with the arena when it was made
    // with Objects::destroyed).
    template <class T, class... Args>
    T* make(Args&&... args) {
        void* p = allocate(sizeof(T), alignof(T));
        T* object = new (p) T(std::forward<Args>(args)...);
        if constexpr (!std::is_trivially_destructible_v<T>) {
            if (objects_ == Objects::destroyed) remember(object, [](void* o) { static_cast<T*>(o)->~T(); });
        }
        return object;
    }

    // The arena whose block holds `address`, or null (an object that lives
    // elsewhere). A value first read through a node is made in the node's
    // own arena, so that it goes when the node's arena goes.
    static Props_arena* holding(const void* address);

    size_t block_count() const;
    // Start of block i (oldest first).
    const uint8_t* block(size_t i) const;
    // Bytes handed out from the newest block.
    size_t used() const;

private:
    using Destroy = void (*)(void*);
    void allocate_new_block();
    void register_block(const uint8_t* block);
    void unregister_blocks();
    void remember(void* object, Destroy destroy);

    const Objects objects_;
    mutable Named_mutex lock_;
    std::vector<std::pair<void*, Destroy>, Heap_allocator<std::pair<void*, Destroy>>> made_;
    std::vector<uint8_t*, Heap_allocator<uint8_t*>> blocks_;
    size_t used_ = 0;
};

// The arena in use: the process-wide one, made on first use, unless a
// Props_arena_scope is active.
Props_arena& props_arena();

// The arena for a new value of the node member at `member`: the arena that
// holds the node, else props_arena().
Props_arena& props_arena_for(const void* member);

// While it lives, props_arena() gives `arena` on every thread. For tools and
// tests that read many records and must not keep them all; scopes do not
// nest.
class Props_arena_scope {
public:
    explicit Props_arena_scope(Props_arena& arena);
    ~Props_arena_scope();
    Props_arena_scope(const Props_arena_scope&) = delete;
    Props_arena_scope& operator=(const Props_arena_scope&) = delete;
};

}  // namespace navcore
