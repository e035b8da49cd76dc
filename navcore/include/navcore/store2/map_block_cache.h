#pragma once
// The map block cache: decoded map blocks by page id, for the renderer.
// Every get_block_ptr is paired with one release_block_ptr of the same page;
// a block nobody holds waits in the cache manager's buffer queue until it is
// taken back by a later get or dropped when memory is short (its pages go
// back to the system), after which the next get decodes the page again.
#include <atomic>
#include <string>
#include <unordered_map>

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
    // when it closes the database. Blocks still held are dropped too (with
    // a log line), like the pages the pager still had pinned. How many
    // blocks there were.
    size_t drop_db(uint32_t db_slot);

    Map_block_arena_pool& arena_pool() { return *pool_; }
    // Pages decoded so far, and gets so far, for tests and benchmarks.
    int decode_count() const { return decodes_; }
    long get_count() const { return gets_.load(std::memory_order_relaxed); }

private:
    struct Entry {
        Weak_ptr<Map_block> weak;
        Shared_ptr<Map_block> block;
    };

    Store2_pager& pager_;
    const Obj_id_translator& translator_;
    Shared_ptr<Map_block_arena_pool> pool_;
    CMutex mutex_;
    std::unordered_map<Page_id, Entry> blocks_;
    int decodes_ = 0;
    std::atomic<long> gets_{0};
};

}  // namespace navcore
