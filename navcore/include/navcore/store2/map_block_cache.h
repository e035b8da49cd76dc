#pragma once
// The map block cache: decoded map blocks by page id, for the renderer.
// Every get_block_ptr is paired with one release_block_ptr of the same page;
// a block nobody holds waits in the cache manager's buffer queue until it is
// taken back by a later get or dropped when memory is short (its pages go
// back to the system), after which the next get decodes the page again.
//
// Every drawing thread's pins and unpins share the cache's mutex, so a page
// is decoded without it: the mutex is held only to look the page up and,
// after the decode, to file the block. Two threads that miss the same page
// both decode it; the first to file its block wins and the other's copy is
// dropped. A decode that a drop_db of its database overtook is never filed
// for later gets: its block serves its caller only and goes at its release.
#include <atomic>
#include <condition_variable>
#include <string>
#include <unordered_map>
#include <vector>

#include "navcore/cache_manager.h"
#include "navcore/mutex.h"
#include "navcore/store2/decoded_map_block.h"
#include "navcore/store2/obj_id_translator.h"

namespace navcore {

class Store2_pager;

class Map_block_cache final : public Managed_cache {
public:
    explicit Map_block_cache(Store2_pager& pager,
                             const Obj_id_translator& translator = Identity_obj_id_translator::instance());
    ~Map_block_cache() override;

    std::string name() const override { return "map-block-cache"; }
    // Block memory is counted by the arenas and freed through the buffer
    // queue.
    size_t shrink(size_t) override { return 0; }

    // The decoded block, held until the matching release. A page that is
    // not a map block fails with E_store_db_error ("tag/checksum error").
    const Map_block& get_block_ptr(Page_id page);
    // Fails "it != blocks_.end()" or "ref_count > 0" for a page not held.
    void release_block_ptr(Page_id page);
    // Forgets the blocks of database `db_slot`, those waiting in the buffer
    // queue included, so that their memory goes now; its owner calls this
    // before it closes the database. It returns once the decodes of the
    // database's pages that were under way have finished, so that none
    // reads a page of a closed file. Blocks still held are forgotten too
    // (with a log line) but stay valid until their last release, when they
    // go. How many blocks there were.
    size_t drop_db(uint32_t db_slot);

    Map_block_arena_pool& arena_pool() { return *pool_; }
    // Pages decoded so far, and gets so far, for tests and benchmarks.
    int decode_count() const { return decodes_; }
    long get_count() const { return gets_.load(std::memory_order_relaxed); }

private:
    struct Entry {
        Weak_ptr<Map_block> weak;
        Shared_ptr<Map_block> block;
        // Its database was dropped while the block was held: it goes at its
        // last release instead of waiting in the queue.
        bool dropped = false;
    };
    // A decode under way, for drop_db to wait for.
    struct Decode {
        uint32_t db_slot;
        uint64_t epoch;
    };

    // Under the mutex: the block of an entry that has one, or takes back
    // from the buffer queue, with one more reference; null otherwise.
    Map_block* take_cached(std::unordered_map<Page_id, Entry>::iterator it, uint32_t now);
    Shared_ptr<Map_block> decode(Page_id page);
    // Under the mutex: the decode started at `epoch` is over.
    void end_decode(uint32_t db_slot, uint64_t epoch);

    Store2_pager& pager_;
    const Obj_id_translator& translator_;
    Shared_ptr<Map_block_arena_pool> pool_;
    CMutex mutex_;
    std::unordered_map<Page_id, Entry> blocks_;
    // Counts the drops; a decode notes it when it starts.
    uint64_t epoch_ = 0;
    // The epoch of each database's last drop.
    std::unordered_map<uint32_t, uint64_t> dropped_at_;
    std::vector<Decode> decoding_;
    int drops_waiting_ = 0;
    std::condition_variable_any decoded_;
    int decodes_ = 0;
    std::atomic<long> gets_{0};
};

}  // namespace navcore
