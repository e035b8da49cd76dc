#include "navcore/store2/map_block_cache.h"

#include "navcore/assert.h"
#include "navcore/errors.h"
#include "navcore/store2/db_format.h"
#include "navcore/store2/store_pager.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace navcore {
namespace {

uint32_t now_ms() { return uint32_t(platform::tick_count_ms()); }

}  // namespace

Map_block_cache::Map_block_cache(Store2_pager& pager, const Obj_id_translator& translator)
    : pager_(pager), translator_(translator), pool_(new Map_block_arena_pool) {}

Map_block_cache::~Map_block_cache() = default;

const Map_block& Map_block_cache::get_block_ptr(Page_id page) {
    // Read before the lock, which every drawing thread's gets and releases
    // share.
    const uint32_t now = now_ms();
    Unique_lock lock(mutex_);
    gets_.fetch_add(1, std::memory_order_relaxed);
    auto it = blocks_.find(page);
    if (it != blocks_.end() && !it->second.block) {
        Shared_ptr<Managed_buffer> back =
            Cache_manager::instance().dequeue_buffer(Weak_ptr<Managed_buffer>(it->second.weak));
        it->second.block = static_pointer_cast<Map_block>(back);
    }
    if (it != blocks_.end() && it->second.block) {
        Map_block& block = *it->second.block;
        ++block.ref_count;
        block.last_use = now;
        return block;
    }
    const uint8_t* data = pager_.pin_page(page);
    struct Unpin {
        Store2_pager& pager;
        Page_id page;
        ~Unpin() { pager.unpin_page(page, true, now_ms()); }
    } unpin{pager_, page};
    uint32_t tag = Store2_page(data).tag();
    if (tag != Store2_page::tag_map_block) {
        platform::log_printf("Map_block_cache::get_block_ptr(%x): unrecognized page tag %u", page, tag);
        throw E_store_db_error("tag/checksum error", pager_.db_file_name(page_id_db_slot(page)),
                               "tag/checksum error");
    }
    Shared_ptr<Map_block> block = decode_map_block(pager_, page, data, pool_, translator_);
    NAVCORE_ASSERT(block);
    ++decodes_;
    block->last_use = now_ms();
    Entry& entry = blocks_[page];
    entry.weak = block;
    entry.block = block;
    return *block;
}

void Map_block_cache::release_block_ptr(Page_id page) {
    const uint32_t now = now_ms();
    Unique_lock lock(mutex_);
    auto it = blocks_.find(page);
    NAVCORE_ASSERT(it != blocks_.end());
    NAVCORE_ASSERT(it->second.block);
    Map_block& block = *it->second.block;
    block.last_use = now;
    NAVCORE_ASSERT(block.ref_count > 0);
    if (--block.ref_count == 0) {
        Cache_manager::instance().enqueue_buffer(Shared_ptr<Managed_buffer>(it->second.block));
        it->second.block.reset();
    }
}

size_t Map_block_cache::drop_db(uint32_t db_slot) {
    Unique_lock lock(mutex_);
    size_t dropped = 0, held = 0;
    for (auto it = blocks_.begin(); it != blocks_.end();) {
        if (page_id_db_slot(it->first) != db_slot) {
            ++it;
            continue;
        }
        Entry& entry = it->second;
        if (entry.block) {
            if (entry.block->ref_count > 0) ++held;
        } else {
            // Out of the queue, so that the block goes with its entry.
            Cache_manager::instance().dequeue_buffer(Weak_ptr<Managed_buffer>(entry.weak));
        }
        it = blocks_.erase(it);
        ++dropped;
    }
    if (held)
        platform::log_printf("Map_block_cache::drop_db(%u): %zu blocks still held; their pointers are invalid now",
                             db_slot, held);
    // The dropped blocks' pages go back to the system rather than wait for
    // blocks that may never come.
    if (dropped) pool_->give_back_kept_pages(true);
    return dropped;
}

}  // namespace navcore
