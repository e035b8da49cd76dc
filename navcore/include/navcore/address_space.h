#pragma once
// Address space and page mappings taken straight from the system, for the
// allocators that manage large regions themselves. Tests substitute a
// source that fails on cue.
#include <cstddef>

namespace navcore {

class Address_space {
public:
    // Reserves address space with no access; null on failure.
    virtual void* reserve(size_t size) noexcept = 0;
    // Makes pages of a reservation readable and writable.
    virtual bool commit(void* address, size_t size) noexcept = 0;
    // Gives the pages' memory back and makes them inaccessible again; the
    // address space stays reserved.
    virtual bool decommit(void* address, size_t size) noexcept = 0;
    // Gives the pages' memory back but leaves them readable and writable
    // (they read as zeros): unlike decommit, never splits a mapping.
    virtual bool discard(void* address, size_t size) noexcept = 0;
    // Makes pages inaccessible but keeps their memory and contents, for a
    // later commit to open them again as they were.
    virtual bool guard(void* address, size_t size) noexcept = 0;
    // Moves pages with their contents and protection to `to`, which must
    // lie in a reservation; `from` is left unmapped.
    virtual bool move(void* from, size_t size, void* to) noexcept = 0;
    // Reserves, with no access, an address range that this process holds
    // or has just vacated, in place of whatever was there.
    virtual bool reserve_at(void* address, size_t size) noexcept = 0;
    // Maps zeroed, writable memory not backed by any file; null on failure.
    virtual void* map(size_t size) noexcept = 0;
    // Ends a reservation or a mapping as a whole.
    virtual bool release(void* address, size_t size) noexcept = 0;

protected:
    ~Address_space() = default;
};

// mmap, mprotect, madvise and mremap.
class System_address_space final : public Address_space {
public:
    void* reserve(size_t size) noexcept override;
    bool commit(void* address, size_t size) noexcept override;
    bool decommit(void* address, size_t size) noexcept override;
    bool discard(void* address, size_t size) noexcept override;
    bool guard(void* address, size_t size) noexcept override;
    bool move(void* from, size_t size, void* to) noexcept override;
    bool reserve_at(void* address, size_t size) noexcept override;
    void* map(size_t size) noexcept override;
    bool release(void* address, size_t size) noexcept override;
};

System_address_space& system_address_space();

}  // namespace navcore
