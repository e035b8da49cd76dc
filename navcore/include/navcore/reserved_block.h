#pragma once
// Address space for a heap that grows in place: large reservations cut into
// regions by a bump pointer, each reservation released once every region
// cut from it has been released.
#include <atomic>
#include <cstddef>
#include <mutex>

#include "navcore/address_space.h"
#include "navcore/out_of_memory_handler.h"

namespace navcore {

struct Reserved_block {
    char* base = nullptr;  // null: a free entry
    size_t size = 0;       // a multiple of reservation_granule
    size_t handed_out = 0;
    unsigned ref_count = 0;  // regions handed out and not yet released

    bool holds(const void* address) const {
        return base && address >= base && address < base + size;
    }
};

class Reserved_block_manager {
public:
    static constexpr size_t reservation_granule = 0x10000;    // 64 KiB
    static constexpr size_t block_size = 0x1000000;           // 16 MiB
    static constexpr size_t separate_block_size = 0x200000;   // 2 MiB
    static constexpr size_t fixed_entries = 256;

    explicit Reserved_block_manager(Address_space& space = system_address_space());
    // Releases what is still reserved (the process-wide manager lives on).
    ~Reserved_block_manager();
    Reserved_block_manager(const Reserved_block_manager&) = delete;
    Reserved_block_manager& operator=(const Reserved_block_manager&) = delete;

    // Reserves `size` bytes of address space: a region of 2 MiB or more gets
    // a reservation of its own, smaller ones are cut from the current 16 MiB
    // reservation. Null when nothing can be reserved.
    void* allocate(size_t size);
    // Releases the region at `address`; the reservation goes back to the
    // system with its last region. False when no reservation holds it.
    bool deallocate(void* address);

    // Commits pages read-write, retrying after the out-of-memory handler of
    // this path (which throws std::bad_alloc in the end).
    void commit(void* address, size_t size);
    bool decommit(void* address, size_t size);

    size_t reserved_total() const { return reserved_total_.load(std::memory_order_relaxed); }
    size_t committed_total() const { return committed_total_.load(std::memory_order_relaxed); }
    // Entries in the block list, free ones included.
    size_t entry_count() const;

    Out_of_memory_handler& commit_handler() { return commit_handler_; }

private:
    struct Entry {
        Reserved_block block;
        Entry* next = nullptr;
        bool from_heap = false;
    };

    Reserved_block* new_block(size_t size);
    Entry* new_entry();
    void release_block(Reserved_block& block);

    Address_space& space_;
    mutable std::mutex mutex_;
    Entry fixed_[fixed_entries];
    size_t fixed_used_ = 0;
    Entry* first_ = nullptr;
    Entry* last_ = nullptr;
    Reserved_block* current_ = nullptr;
    std::atomic<size_t> reserved_total_{0};
    std::atomic<size_t> committed_total_{0};
    Out_of_memory_handler commit_handler_;
};

}  // namespace navcore
