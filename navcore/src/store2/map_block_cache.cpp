#include "navcore/store2/map_block_cache.h"

#include <algorithm>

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

Map_block* Map_block_cache::take_cached(std::unordered_map<Page_id, Entry>::iterator it, uint32_t now) {
    if (it == blocks_.end()) return nullptr;
    if (!it->second.block) {
        Shared_ptr<Managed_buffer> back =
            Cache_manager::instance().dequeue_buffer(Weak_ptr<Managed_buffer>(it->second.weak));
        it->second.block = static_pointer_cast<Map_block>(back);
    }
    if (!it->second.block) return nullptr;
    Map_block& block = *it->second.block;
    ++block.ref_count;
    block.last_use = now;
    return &block;
}

Shared_ptr<Map_block> Map_block_cache::decode(Page_id page) {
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
    return block;
}

void Map_block_cache::end_decode(uint32_t db_slot, uint64_t epoch) {
    for (auto it = decoding_.begin(); it != decoding_.end(); ++it) {
        if (it->db_slot == db_slot && it->epoch == epoch) {
            decoding_.erase(it);
            break;
        }
    }
    if (drops_waiting_) decoded_.notify_all();
}

const Map_block& Map_block_cache::get_block_ptr(Page_id page) {
    // Read before the lock, which every drawing thread's gets and releases
    // share.
    const uint32_t now = now_ms();
    const uint32_t db_slot = page_id_db_slot(page);
    uint64_t epoch;
    {
        Unique_lock lock(mutex_);
        gets_.fetch_add(1, std::memory_order_relaxed);
        if (Map_block* block = take_cached(blocks_.find(page), now)) return *block;
        epoch = epoch_;
        decoding_.push_back({db_slot, epoch});
    }
    // The other threads' gets and releases go on meanwhile.
    Shared_ptr<Map_block> block;
    try {
        block = decode(page);
    } catch (...) {
        Unique_lock lock(mutex_);
        end_decode(db_slot, epoch);
        throw;
    }
    block->last_use = now_ms();
    // A copy that lost the race is destroyed after the lock is let go.
    Shared_ptr<Map_block> lost;
    Unique_lock lock(mutex_);
    end_decode(db_slot, epoch);
    ++decodes_;
    auto it = blocks_.find(page);
    if (Map_block* won = take_cached(it, block->last_use)) {
        lost = std::move(block);
        return *won;
    }
    auto dropped = dropped_at_.find(db_slot);
    const bool overtaken = dropped != dropped_at_.end() && dropped->second > epoch;
    if (it == blocks_.end()) it = blocks_.emplace(page, Entry{}).first;
    Entry& entry = it->second;
    entry.weak = block;
    entry.block = block;
    // Its database went while it was decoded: nothing keeps it beyond its
    // holders.
    entry.dropped = overtaken;
    return *block;
}

void Map_block_cache::release_block_ptr(Page_id page) {
    const uint32_t now = now_ms();
    Shared_ptr<Map_block> last;  // destroyed after the lock is let go
    Unique_lock lock(mutex_);
    auto it = blocks_.find(page);
    NAVCORE_ASSERT(it != blocks_.end());
    NAVCORE_ASSERT(it->second.block);
    Map_block& block = *it->second.block;
    block.last_use = now;
    NAVCORE_ASSERT(block.ref_count > 0);
    if (--block.ref_count == 0) {
        if (it->second.dropped) {
            last = std::move(it->second.block);
            blocks_.erase(it);
            return;
        }
        Cache_manager::instance().enqueue_buffer(Shared_ptr<Managed_buffer>(it->second.block));
        it->second.block.reset();
    }
}

size_t Map_block_cache::drop_db(uint32_t db_slot) {
    Unique_lock lock(mutex_);
    const uint64_t epoch = ++epoch_;
    dropped_at_[db_slot] = epoch;
    // Decodes of the database that started before now read its file: it
    // stays open until they are done. They find the drop and keep their
    // blocks for their callers only.
    auto reading = [&] {
        return std::any_of(decoding_.begin(), decoding_.end(),
                           [&](const Decode& d) { return d.db_slot == db_slot && d.epoch < epoch; });
    };
    if (reading()) {
        ++drops_waiting_;
        decoded_.wait(lock, [&] { return !reading(); });
        --drops_waiting_;
    }
    size_t dropped = 0, held = 0;
    for (auto it = blocks_.begin(); it != blocks_.end();) {
        if (page_id_db_slot(it->first) != db_slot) {
            ++it;
            continue;
        }
        Entry& entry = it->second;
        if (entry.block) {
            // Its holders still read it: it goes at its last release.
            if (!entry.dropped) {
                entry.dropped = true;
                ++held;
                ++dropped;
            }
            ++it;
            continue;
        }
        // Out of the queue, so that the block goes with its entry.
        Cache_manager::instance().dequeue_buffer(Weak_ptr<Managed_buffer>(entry.weak));
        it = blocks_.erase(it);
        ++dropped;
    }
    if (held)
        platform::log_printf("Map_block_cache::drop_db(%u): %zu blocks still held; they go when released", db_slot,
                             held);
    // The dropped blocks' pages go back to the system rather than wait for
    // blocks that may never come.
    if (dropped) pool_->give_back_kept_pages(true);
    return dropped;
}

}  // namespace navcore
