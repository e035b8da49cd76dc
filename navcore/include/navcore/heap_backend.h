#pragma once
// Where the engine heap takes its blocks from. The process uses the C library
// heap; tests put a backend of their own under an engine heap to make it fail
// on cue.
#include <cstddef>

namespace navcore {

class Heap_backend {
public:
    // Null on failure. Blocks are aligned for any fundamental type.
    virtual void* allocate(size_t size) noexcept = 0;
    // `size` is the size the block was allocated with.
    virtual void free(void* block, size_t size) noexcept = 0;

protected:
    // Backends are constant-initialised globals or test fixtures, never
    // deleted through this interface; a trivial destructor keeps the
    // process-wide heap alive through static destruction.
    ~Heap_backend() = default;
};

class C_library_heap final : public Heap_backend {
public:
    constexpr C_library_heap() = default;
    void* allocate(size_t size) noexcept override;
    void free(void* block, size_t size) noexcept override;
};

}  // namespace navcore
