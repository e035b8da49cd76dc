#pragma once
// Store2_vector: fixed-size records kept in a run of consecutive pages of a
// map database (the routing graph's vertices and edges). Pages are read
// through the vector's page cache, which keeps them pinned in the store
// pager while they are used and counts references per page; pages stay
// pinned between uses until a purge gives back those without references.
// The cache manager may ask for memory from any thread: that only sets a
// flag, served by the routing thread at its next get or release.
//
// A vector, its cache and its cursors belong to the thread that routes
// (under the "router" named mutex); only the purge flag and the pinned-page
// counter are shared.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "navcore/cache_manager.h"
#include "navcore/store2/page_id.h"
#include "navcore/store2/routing_graph_format.h"

namespace navcore {

class Store2_pager;

// How a page was pinned: two mode bytes and two arguments. The cache pins
// read-only whatever they say (the router never writes a page back); they
// tell pins apart, so that a get with other ones pins afresh.
struct Page_pin {
    uint8_t mode[2] = {0, 1};
    uint32_t args[2] = {0, 0};
    friend bool operator==(const Page_pin&, const Page_pin&) = default;
};

struct Page_slot {
    Page_pin pin;
    uint8_t* page = nullptr;  // null while not pinned
    uint32_t ref_count = 0;
    uint32_t last_use = 0;  // ms, low 32 bits of the tick
};

class Store2_page_cache final : public Managed_cache {
public:
    static constexpr double default_budget_fraction = 0.5;

    // One slot per page of [first, last]; `pages` 0 makes a cache of none.
    Store2_page_cache(Store2_pager& pager, Page_id first, uint32_t pages, uint32_t page_size);
    // Unpins every page still pinned, so that nothing stays pinned in the
    // pager after the vector has gone.
    ~Store2_page_cache() override;

    std::string name() const override { return "page-cache"; }
    // From any thread: asks the routing thread to purge; frees nothing here.
    size_t shrink(size_t bytes) override;

    uint8_t* get_page_ptr(uint32_t slot, const Page_pin& pin);
    // Drops one reference; the page stays pinned until a purge.
    void release_page_ptr(uint32_t slot);
    // Unpins every page without references.
    void purge();

    uint32_t slot_count() const { return uint32_t(slots_.size()); }
    const Page_slot& slot(uint32_t index) const;
    bool holds(uint32_t index) const { return slot(index).page != nullptr; }
    Page_id first_page() const { return first_; }
    uint32_t page_size() const { return page_size_; }
    uint32_t pinned_pages() const { return pinned_pages_.load(std::memory_order_acquire); }
    bool purge_requested() const { return purge_requested_.load(std::memory_order_acquire) != 0; }
    double budget_fraction() const { return budget_fraction_; }
    void set_budget_fraction(double fraction) { budget_fraction_ = fraction; }

private:
    void serve_purge_request();
    void unpin(Page_slot& slot, uint32_t index);

    Store2_pager& pager_;
    Page_id first_;
    uint32_t page_size_;
    double budget_fraction_ = default_budget_fraction;
    std::atomic<uint32_t> pinned_pages_{0};
    std::atomic<uint32_t> purge_requested_{0};
    std::vector<Page_slot> slots_;
};

class Store2_vector {
public:
    using Page_cache = Store2_page_cache;

    // `first` and `last` are page ids of the vector's first and last page
    // (both 0 for an empty vector).
    Store2_vector(Store2_pager& pager, Page_id first, Page_id last, uint32_t page_size, uint32_t count,
                  uint32_t record_size, uint32_t records_per_page);

    uint32_t size() const { return count_; }
    uint32_t page_size() const { return page_size_; }
    uint32_t record_size() const { return record_size_; }
    uint32_t records_per_page() const { return per_page_; }
    uint32_t page_count() const { return pages_; }
    Page_id first_page() const { return first_; }

    // The page cache, made on first use.
    Page_cache& cache();
    Page_cache* existing_cache() { return cache_.get(); }
    // Makes the cache if needed; a fraction of 0 keeps the stored one.
    void set_budget_fraction(double fraction);

    // A position in the vector that holds a reference on the page of its
    // record until it moves to another page or is released.
    class Cursor {
    public:
        explicit Cursor(Store2_vector& vector) : vector_(&vector) {}
        ~Cursor() { release(); }
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;

        // The bytes of record `index`, valid while the cursor stays on its
        // page. The page size must be 8,192 (the assertion "false") and the
        // index inside the vector.
        uint8_t* seek(uint32_t index, uint8_t mode = 0) {
            // Most reads stay on the page of the read before: no call.
            const Store2_vector& v = *vector_;
            if (page_ && index < v.count_ && index / v.per_page_ == uint32_t(page_index_)) {
                index_ = index;
                return page_ + graph_records_offset + v.record_size_ * (index % v.per_page_);
            }
            return seek_page(index, mode);
        }
        void release();
        int32_t page_index() const { return page_index_; }

    private:
        uint8_t* seek_page(uint32_t index, uint8_t mode);

        Store2_vector* vector_;
        uint32_t index_ = 0;
        int32_t page_index_ = -1;
        uint8_t* page_ = nullptr;
    };

private:
    Store2_pager& pager_;
    Page_id first_;
    uint32_t pages_;
    uint32_t page_size_;
    uint32_t count_;
    uint32_t record_size_;
    uint32_t per_page_;
    std::unique_ptr<Page_cache> cache_;
};

}  // namespace navcore
