#pragma once
// Path queries over all open databases: the R-tree of every database is
// searched with the sink's query, the items of all databases are merged by
// the sink's priority, and each item whose map-block page carries an allowed
// layer is handed to the caller's page processor.
//
// R-tree leaf entries of path pages: key = the page's box as four doubles
// (x low, x high, y low, y high); data = u32 in-file reference of the
// map-block page, u32 count n, then n entries of 12 bytes (i32 layer index
// within the database, -1 none; two words the query does not read), entry i
// describing list i of the page's list table.
//
// A Path_query, its states and its sink belong to the thread that runs
// them. Each state searches on its own tree handle, so any number of
// queries may run on one database at once.
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "navcore/shared_ptr.h"
#include "navcore/store2/gist/gist_cursor.h"
#include "navcore/store2/gist/gist_index.h"
#include "navcore/store2/gist/rt_ext.h"
#include "navcore/store2/map_rect.h"
#include "navcore/store2/obj_id.h"
#include "navcore/store2/page_id_set.h"

namespace navcore {

class Global_dataset;
class Store2_pager;

// What a path query searches for and in which order.
class Query_sink {
public:
    virtual ~Query_sink() = default;
    // The query each database's R-tree is searched with; it stays valid for
    // the sink's life.
    virtual const Gist_query& make_query() = 0;
    // Ordering key of an item by its box (smaller first).
    virtual uint64_t priority(const Map_rect& box) const = 0;
    // The query ends at the first item above it.
    virtual uint64_t max_priority() const = 0;
    virtual Map_rect bbox() const = 0;
};

// The paths whose boxes overlap a rectangle (bounds inclusive), databases
// one after the other.
class Spatial_query final : public Query_sink {
public:
    Spatial_query(int32_t x0, int32_t y0, int32_t x1, int32_t y1) : x0_(x0), y0_(y0), x1_(x1), y1_(y1) {}

    const Gist_query& make_query() override;
    uint64_t priority(const Map_rect&) const override { return 0; }
    uint64_t max_priority() const override { return std::numeric_limits<uint64_t>::max(); }
    Map_rect bbox() const override { return {x0_, y0_, x1_, y1_}; }

private:
    int32_t x0_, y0_, x1_, y1_;
    Rt_query query_;
};

// One R-tree item of a path page.
struct Path_query_item {
    uint32_t db_slot = 0;
    const uint8_t* key = nullptr;  // in a page pinned by the state's tree
    const uint8_t* data = nullptr;
    uint32_t klen = 0;
    uint32_t dlen = 0;
    Map_rect box;
    uint64_t priority = 0;
    const std::set<obj_id>* layers = nullptr;  // the state's, in database ids

    bool empty() const { return key == nullptr || data == nullptr; }
    void clear() {
        key = data = nullptr;
        klen = dlen = 0;
    }
};

// The leaf data of an item, checked: null entries when the count runs past
// the data.
struct Path_leaf {
    uint32_t page_ref = 0;
    uint32_t count = 0;
    const uint8_t* entries = nullptr;  // 12 bytes each

    static constexpr uint32_t entry_size = 12;
    static bool decode(const uint8_t* data, uint32_t dlen, Path_leaf& leaf);
    int32_t layer_index(uint32_t i) const;
};

class Path_query {
public:
    // The per-database part of a query.
    class Query_state {
    public:
        // Fails "index.fetch_init(cursor, &query, 0, 0) == RCOK" when the
        // search cannot start.
        Query_state(Global_dataset& dataset, uint32_t db_slot, Query_sink& sink, const std::set<obj_id>& layers);
        ~Query_state();
        Query_state(const Query_state&) = delete;
        Query_state& operator=(const Query_state&) = delete;

        // The current item, fetched first when needed; null at the end.
        Path_query_item* current_item();
        uint32_t db_slot() const { return db_slot_; }
        const std::set<obj_id>& layers() const { return layers_; }
        // Pages this state's search holds pinned.
        size_t pinned_pages() const { return tree_.pinned_pages().size(); }

    private:
        void decode_item();

        uint32_t db_slot_;
        Query_sink* sink_;
        bool eof_ = false;
        std::set<obj_id> layers_;
        Gist_index tree_;
        Gist_cursor cursor_;
        Path_query_item item_;
    };

    // One state per database, in the set's order (which is also the order
    // in which items of equal priority are served).
    Path_query(Global_dataset& dataset, bool trace, Query_sink& sink, const std::set<uint32_t>& db_slots,
               const std::set<obj_id>& layers);

    // The item of the smallest priority over all states (the earlier state
    // on a tie), or null.
    Path_query_item* min_state();

    // Hands the next page to `process(data, dlen, page, box, priority,
    // counter)`, which returns false to stop the query with the item kept:
    // the next step offers the same page again. False when the query is
    // done or was stopped.
    template <class Processor>
    bool step(Processor&& process, Page_id_set* seen_pages = nullptr);

    bool done() const { return done_; }
    void set_done() { done_ = true; }
    Query_sink& sink() const { return *sink_; }
    Store2_pager& pager() const { return *pager_; }
    int32_t counter = 0;

private:
    // The page of the item and the first leaf entry on an allowed layer;
    // false when none is.
    bool allowed_page(const Path_query_item& item, const Path_leaf& leaf, Page_id& page) const;

    bool trace_;
    Query_sink* sink_;
    Store2_pager* pager_;
    std::vector<Shared_ptr<Query_state>> states_;
    bool done_ = false;
};

// The open databases of the pager in slot order.
std::set<uint32_t> open_db_slots(Store2_pager& pager);

template <class Processor>
bool Path_query::step(Processor&& process, Page_id_set* seen_pages) {
    Path_query_item* item = min_state();
    if (!item || item->priority > sink_->max_priority()) {
        done_ = true;
        return false;
    }
    Path_leaf leaf;
    Page_id page = invalid_page_id;
    if (Path_leaf::decode(item->data, item->dlen, leaf) && allowed_page(*item, leaf, page)) {
        if (seen_pages) seen_pages->insert(page);
        if (!process(item->data, item->dlen, page, item->box, item->priority, counter)) return false;
    }
    item->clear();
    return true;
}

}  // namespace navcore
