#pragma once
// Memory for page buffers: fixed-size chunks of 32 MiB address-space
// reservations, one chunk size per region. A chunk is committed when handed
// out and its pages dropped when returned, so dropped page buffers give their
// memory straight back to the system instead of fragmenting the engine
// heap. Committed bytes count against the cache manager's budget. A region
// is at most two system mappings whatever the traffic; a commit the system
// refuses ends in std::bad_alloc for that request.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "navcore/address_space.h"
#include "navcore/named_mutex.h"

namespace navcore {

class Store_buffer_alloc {
public:
    virtual ~Store_buffer_alloc() = default;
    // `bytes` committed read-write bytes; may throw std::bad_alloc.
    virtual void* allocate(uint32_t bytes) = 0;
    // `bytes` must be the size the chunk was allocated with.
    virtual void deallocate(void* ptr, uint32_t bytes) = 0;
    virtual void protect(void* ptr, uint32_t bytes, bool read_only) = 0;
    virtual uint64_t allocated_bytes() = 0;
};

class Store_buffer_alloc_impl final : public Store_buffer_alloc {
public:
    static constexpr size_t region_size = 0x2000000;

    explicit Store_buffer_alloc_impl(Address_space& space = system_address_space()) : space_(space) {}
    // Gives the reservations back; buffers hold the allocator alive, so no
    // chunk is in use by then.
    ~Store_buffer_alloc_impl() override;

    void* allocate(uint32_t bytes) override;
    void deallocate(void* ptr, uint32_t bytes) override;
    void protect(void* ptr, uint32_t bytes, bool read_only) override;
    uint64_t allocated_bytes() override;

    struct Region_info {
        const void* base;
        size_t chunk_size;
        uint32_t free_chunks;
    };
    // Newest first.
    std::vector<Region_info> regions();

private:
    struct Vm_region {
        // Throws std::bad_alloc when the reservation is refused.
        Vm_region(Address_space& space, size_t size, size_t chunk_size);
        uint8_t* base = nullptr;
        size_t size;
        size_t chunk_size;
        std::vector<uint8_t> committed;  // one flag per chunk
        uint32_t free_chunks;
        size_t opened = 0;  // chunks below this one are read-write
    };

    void* allocate_chunk(Vm_region& region);

    Address_space& space_;
    Named_mutex mutex_{"Store_buffer_alloc_impl::mutex"};
    std::vector<Vm_region> regions_;  // oldest first; searched from the back
    uint64_t allocated_ = 0;
};

// The system's virtual-memory page size.
size_t get_vm_page_size();

}  // namespace navcore
