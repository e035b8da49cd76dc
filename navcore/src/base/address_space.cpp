/*
 * Maps the engine's address-space calls onto POSIX memory calls. reserve and reserve_at take an
 * inaccessible range that is not charged to swap, commit makes pages readable and writable,
 * decommit and discard drop page contents, and release unmaps. Failures come back as null or
 * false, never as exceptions.
 */
#include "navcore/address_space.h"

#include <sys/mman.h>

namespace navcore {

void* System_address_space::reserve(size_t size) noexcept {
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool System_address_space::commit(void* address, size_t size) noexcept {
    return mprotect(address, size, PROT_READ | PROT_WRITE) == 0;
}

bool System_address_space::decommit(void* address, size_t size) noexcept {
    // Dropping the pages first frees their memory, and the protection change then makes any later
    // touch fault until the range is committed again.
    return madvise(address, size, MADV_DONTNEED) == 0 && mprotect(address, size, PROT_NONE) == 0;
}

bool System_address_space::discard(void* address, size_t size) noexcept {
    return madvise(address, size, MADV_DONTNEED) == 0;
}

bool System_address_space::guard(void* address, size_t size) noexcept {
    return mprotect(address, size, PROT_NONE) == 0;
}

bool System_address_space::move(void* from, size_t size, void* to) noexcept {
    // MREMAP_FIXED places the pages exactly at `to` and replaces any mapping already there; any
    // other result counts as failure.
    return mremap(from, size, size, MREMAP_MAYMOVE | MREMAP_FIXED, to) == to;
}

bool System_address_space::reserve_at(void* address, size_t size) noexcept {
    return mmap(address, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0) == address;
}

void* System_address_space::map(size_t size) noexcept {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool System_address_space::release(void* address, size_t size) noexcept { return munmap(address, size) == 0; }

System_address_space& system_address_space() {
    static constinit System_address_space space;
    return space;
}

}  // namespace navcore
