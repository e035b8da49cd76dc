/*
 * Test doubles for the allocator backend and the address space. Each one records sizes or counts
 * of calls and can be told to fail a given number of calls, all calls, or requests above a size.
 * Fake_heap serves real malloc blocks and frees any still live when destroyed. Fake_address_space
 * maps real memory, and either invents reservation addresses or, with real_reserves, reserves for
 * real and sends commit, discard, guard, move and reserve_at to the system. Tests set the public
 * failure fields before use and read the tallies afterwards.
 */
#pragma once
// Backends for the engine's allocators that record what they are asked and
// fail on cue.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "navcore/address_space.h"
#include "navcore/heap_backend.h"

namespace navtest {

class Fake_heap final : public navcore::Heap_backend {
public:
    // Frees blocks the code under test never returned, so leaks stay inside one test.
    ~Fake_heap() {
        for (auto& [p, size] : live_) std::free(p);
    }

    // Every request is recorded before the failure checks, so failed requests are listed too.
    // fail_next is used up before fail_all and fail_above apply, and a size equal to fail_above
    // still succeeds.
    void* allocate(size_t size) noexcept override {
        requests.push_back(size);
        if (fail_next > 0) {
            --fail_next;
            return nullptr;
        }
        if (fail_all || size > fail_above) return nullptr;
        void* p = std::malloc(size);
        live_[p] = size;
        return p;
    }
    // frees counts every call, whether or not the block was live.
    void free(void* block, size_t) noexcept override {
        live_.erase(block);
        std::free(block);
        ++frees;
    }

    size_t live_blocks() const { return live_.size(); }

    std::vector<size_t> requests;
    int fail_next = 0;  // this many calls fail, then calls succeed again
    bool fail_all = false;
    size_t fail_above = SIZE_MAX;
    int frees = 0;

private:
    std::map<void*, size_t> live_;
};

// Hands out real mappings (so that heaps may write into them) and invented
// reservations (never touched), recording both. With real_reserves the
// reservations, commits and discards are the system's too.
class Fake_address_space final : public navcore::Address_space {
public:
    // Releases every real mapping still recorded, including real reservations and those whose
    // release was told to fail.
    ~Fake_address_space() {
        for (auto& [p, size] : mappings_) navcore::system_address_space().release(p, size);
    }

    void* reserve(size_t size) noexcept override {
        reserved.push_back(size);
        if (fail_reserves > 0) {
            --fail_reserves;
            return nullptr;
        }
        if (fail_reserve_above && size > fail_reserve_above) return nullptr;
        if (real_reserves) {
            void* p = navcore::system_address_space().reserve(size);
            if (p) mappings_[p] = size;
            return p;
        }
        // Invented addresses step by the size plus 0x10000, so reservations never overlap; nothing
        // ever reads or writes them.
        void* p = reinterpret_cast<void*>(next_address_);
        next_address_ += size + 0x10000;
        return p;
    }
    // Without real_reserves, a commit that is not told to fail simply succeeds.
    bool commit(void* address, size_t size) noexcept override {
        ++commits;
        if (fail_commits > 0) {
            --fail_commits;
            return false;
        }
        return !real_reserves || navcore::system_address_space().commit(address, size);
    }
    bool decommit(void*, size_t) noexcept override { return true; }
    bool discard(void* address, size_t size) noexcept override {
        ++discards;
        if (fail_discards) return false;
        return !real_reserves || navcore::system_address_space().discard(address, size);
    }
    bool guard(void* address, size_t size) noexcept override {
        ++guards;
        if (fail_guards) return false;
        return !real_reserves || navcore::system_address_space().guard(address, size);
    }
    bool move(void* from, size_t size, void* to) noexcept override {
        ++moves;
        if (fail_moves > 0) {
            --fail_moves;
            return false;
        }
        return !real_reserves || navcore::system_address_space().move(from, size, to);
    }
    bool reserve_at(void* address, size_t size) noexcept override {
        if (fail_reserve_at) return false;
        return !real_reserves || navcore::system_address_space().reserve_at(address, size);
    }
    // Mappings are always real, even without real_reserves, so heaps can write into them; they are
    // recorded so that release or the destructor returns them.
    void* map(size_t size) noexcept override {
        mapped.push_back(size);
        if (fail_map) return nullptr;
        void* p = navcore::system_address_space().map(size);
        if (p) mappings_[p] = size;
        return p;
    }
    // The size is recorded even when the call fails. A recorded mapping is returned to the system
    // and forgotten; any other address goes to the system only with real_reserves.
    bool release(void* address, size_t size) noexcept override {
        released.push_back(size);
        if (fail_releases) return false;
        if (auto it = mappings_.find(address); it != mappings_.end()) {
            navcore::system_address_space().release(address, size);
            mappings_.erase(it);
        } else if (real_reserves) {
            navcore::system_address_space().release(address, size);  // a part of one
        }
        return true;
    }

    std::vector<size_t> reserved, mapped, released;
    int fail_reserves = 0;          // this many reservations fail
    size_t fail_reserve_above = 0;  // 0: never
    int fail_commits = 0;
    int commits = 0;
    bool real_reserves = false;
    bool fail_discards = false;
    int discards = 0;
    bool fail_map = false;
    bool fail_guards = false;
    int guards = 0;
    int fail_moves = 0;  // this many moves fail
    int moves = 0;
    bool fail_reserve_at = false;
    bool fail_releases = false;  // the mapping is still released at the end

private:
    uintptr_t next_address_ = 0x100000000;
    std::map<void*, size_t> mappings_;
};

}  // namespace navtest
