/*
 * Gives access by record index to a run of store pages. A Store2_vector maps each index to a page
 * and an offset within it. Its page cache is created on first use and keeps one pinned page per
 * slot, with a reference count and a last-use time. A Cursor holds at most one page at a time and
 * releases it when it moves to another page. A purge requested through shrink is carried out only
 * on the next get or release, on the caller's thread.
 */
#include "navcore/router/store2_vector.h"

#include "navcore/assert.h"
#include "navcore/store2/routing_graph_format.h"
#include "navcore/store2/store_pager.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Read on every page a cursor moves to: the coarse tick is plenty for a
// page's last use and costs a fraction of the fine one.
uint32_t now_ms() { return static_cast<uint32_t>(platform::coarse_tick_count_ms()); }

}  // namespace

Store2_page_cache::Store2_page_cache(Store2_pager& pager, Page_id first, uint32_t pages, uint32_t page_size)
    : pager_(pager), first_(first), page_size_(page_size), slots_(pages) {
    // Every slot starts with the construction time as its last use.
    uint32_t now = now_ms();
    for (Page_slot& s : slots_) s.last_use = now;
}

Store2_page_cache::~Store2_page_cache() {
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        Page_slot& s = slots_[i];
        if (!s.page) continue;
        // A slot that still has references is logged and unpinned anyway.
        if (s.ref_count != 0)
            platform::log_printf("Store2_vector<>::Page_cache::~Page_cache(): page %u still has %u references", i,
                                 s.ref_count);
        // Unpin errors are logged here, so the destructor never throws.
        try {
            unpin(s, i);
        } catch (const std::exception& e) {
            platform::log_printf("Store2_vector<>::Page_cache::~Page_cache(): unpin failed: %s", e.what());
        }
    }
}

// Frees nothing itself. It only raises the purge flag, and returns 0 because nothing has been
// freed yet.
size_t Store2_page_cache::shrink(size_t) {
    purge_requested_.store(1, std::memory_order_release);
    return 0;
}

const Page_slot& Store2_page_cache::slot(uint32_t index) const {
    NAVCORE_ASSERT(index < slots_.size());
    return slots_[index];
}

void Store2_page_cache::serve_purge_request() {
    // The plain load skips the exchange when no purge is pending. The exchange lets only one
    // caller that sees the raised flag run purge.
    if (purge_requested_.load(std::memory_order_acquire) && purge_requested_.exchange(0, std::memory_order_acq_rel))
        purge();
}

void Store2_page_cache::unpin(Page_slot& s, uint32_t index) {
    uint8_t* page = s.page;
    s.page = nullptr;
    pinned_pages_.fetch_sub(1, std::memory_order_acq_rel);
    // Kept in the pager's queue: the next search may find it there without
    // a read, and the cache manager drops it when memory is short.
    if (page) pager_.unpin_page(first_ + index, false, s.last_use);
}

uint8_t* Store2_page_cache::get_page_ptr(uint32_t index, const Page_pin& pin) {
    serve_purge_request();
    NAVCORE_ASSERT(index < slots_.size());
    Page_slot& s = slots_[index];
    uint32_t now = now_ms();
    // The same page under the same pin only gains a reference. A different pin causes the page to
    // be pinned again.
    if (s.page && s.pin == pin) {
        ++s.ref_count;
        s.last_use = now;
        return s.page;
    }
    if (s.page) unpin(s, index);
    // Read pins only: time factors written into the buffer must never reach
    // the file, and a write pin would mark the page dirty.
    s.page = pager_.pin_page(first_ + index, false, 0);
    pinned_pages_.fetch_add(1, std::memory_order_acq_rel);
    s.pin = pin;
    ++s.ref_count;
    s.last_use = now;
    return s.page;
}

void Store2_page_cache::release_page_ptr(uint32_t index) {
    serve_purge_request();
    NAVCORE_ASSERT(index < slots_.size());
    Page_slot& s = slots_[index];
    s.last_use = now_ms();
    // An unmatched release is logged and ignored, so the count never goes below zero.
    if (s.ref_count == 0) {
        platform::log_printf("Store2_vector<>::Page_cache::release_page_ptr(%d): zero ref_count", int(index));
        return;
    }
    --s.ref_count;
}

void Store2_page_cache::purge() {
    // Only unreferenced pages are unpinned, so pages a cursor still holds stay in memory.
    for (uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].page && slots_[i].ref_count == 0) unpin(slots_[i], i);
}

// A first page of 0 means the vector has no pages, so pages_ is 0.
Store2_vector::Store2_vector(Store2_pager& pager, Page_id first, Page_id last, uint32_t page_size, uint32_t count,
                             uint32_t record_size, uint32_t records_per_page)
    : pager_(pager),
      first_(first),
      pages_(first == 0 ? 0 : last - first + 1),
      page_size_(page_size),
      count_(count),
      record_size_(record_size),
      per_page_(records_per_page) {
    NAVCORE_ASSERT(first <= last && per_page_ != 0);
    // The pages must hold every record, and the product is 64-bit so it cannot overflow. Example:
    // 3 pages of 100 records hold up to 300.
    NAVCORE_ASSERT(uint64_t(pages_) * per_page_ >= count_);
}

Store2_vector::Page_cache& Store2_vector::cache() {
    // Created on first use, so a vector that is never read pins no pages.
    if (!cache_) cache_ = std::make_unique<Page_cache>(pager_, first_, pages_, page_size_);
    return *cache_;
}

void Store2_vector::set_budget_fraction(double fraction) {
    Page_cache& c = cache();
    // A zero fraction leaves the budget unchanged, but the cache is still created.
    if (fraction != 0) c.set_budget_fraction(fraction);
}

uint8_t* Store2_vector::Cursor::seek_page(uint32_t index, uint8_t mode) {
    Store2_vector& v = *vector_;
    if (v.page_size_ != graph_page_size) NAVCORE_ASSERT(false);
    NAVCORE_ASSERT(index < v.count_);
    // Example: with per_page_ 100, index 250 is on page 2 at slot 50, which starts
    // graph_records_offset + 50 * record_size_ bytes into the page.
    auto page_index = int32_t(index / v.per_page_);
    index_ = index;
    // On the same page, the held pointer is reused without touching the cache or its reference
    // count.
    if (page_index != page_index_) {
        release();
        Page_pin pin;
        pin.mode[0] = mode;
        page_ = v.cache().get_page_ptr(uint32_t(page_index), pin);
        page_index_ = page_index;
    }
    return page_ + graph_records_offset + v.record_size_ * (index % v.per_page_);
}

void Store2_vector::Cursor::release() {
    // page_index_ of -1 means no page is held, so a second call does nothing.
    if (page_index_ >= 0 && vector_->cache_) vector_->cache_->release_page_ptr(uint32_t(page_index_));
    page_index_ = -1;
    page_ = nullptr;
}

}  // namespace navcore
