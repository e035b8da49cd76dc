#pragma once
// Sp_index: the context of the spatial path queries on the dataset. It
// keeps the scratch buffers the renderer's per-frame query reuses, the set
// of pages the running query has handed out, the bounding-box cache of the
// largest administrative outlines, and the mutex that runs spatial queries
// one at a time. Everything but the mutex is only touched while it is held.
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "navcore/geo_math.h"
#include "navcore/named_mutex.h"
#include "navcore/store2/map_rect.h"
#include "navcore/store2/obj_id.h"
#include "navcore/store2/page_id.h"
#include "navcore/store2/page_id_set.h"

namespace navcore {

class Global_dataset;
class Path_query;
class Query_sink;
class Path_record_consumer;

// Takes the outline paths a region query finds; false stops the query.
class Region_sink {
public:
    virtual ~Region_sink() = default;
    virtual bool add(obj_id path) = 0;
};

struct Sp_sort_entry {
    uint64_t key = 0;
    uint64_t value = 0;
};
static_assert(sizeof(Sp_sort_entry) == 16);

struct Sp_box_entry {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    obj_id path = invalid_obj_id;
};

class Sp_index {
public:
    static constexpr size_t min_payload_capacity = 65536;
    static constexpr size_t min_item_capacity = 16384;

    explicit Sp_index(Global_dataset* owner) : owner_(owner) {}
    Sp_index(const Sp_index&) = delete;
    Sp_index& operator=(const Sp_index&) = delete;

    Named_mutex& mutex() { return mutex_; }
    Global_dataset* owner() const { return owner_; }

    // Before each renderer query: empty, with at least the minimum capacity
    // (kept from frame to frame, so that a frame does not allocate).
    void prepare_scratch();
    std::vector<uint8_t>& payload() { return payload_; }
    std::vector<uint32_t>& item_offsets() { return item_offsets_; }
    std::vector<Sp_sort_entry>& sort_entries() { return sort_entries_; }
    // The map render's query: the R-tree rectangle of each delivered page
    // record, parallel to item_offsets().
    std::vector<Map_rect>& record_rects() { return record_rects_; }
    // Cleared by every render query.
    uint32_t cache_state[2] = {0, 0};

    // Pages handed out by the running query. Emptied by each query that
    // uses it, it keeps its table, so that a frame does not allocate here
    // either.
    Page_id_set& seen_pages() { return seen_pages_; }

    // The box cache must be rebuilt before use. Takes the mutex.
    void mark_stale();
    bool stale() const { return stale_; }
    std::vector<Sp_box_entry>& box_cache() { return box_cache_; }
    std::set<obj_id>& cached_layers() { return cached_layers_; }
    void set_current() { stale_ = false; }

    // Refills the box cache with the boxes of every path of the
    // "admin:country" and "admin:region" layers of all open databases when
    // it is stale; true when it did. Takes the mutex.
    bool check_bbox_cache();

    // Hands every path of `layers` (dataset-wide ids) in the databases
    // `db_slots` whose box meets the query's rectangle (edges included) to
    // the sink, each path once: countries and regions from the box cache
    // when `use_cache` is set, the other layers through the R-trees. False
    // when the sink refused a path. Takes the mutex.
    bool region_query(Query_sink& query, const std::set<uint32_t>& db_slots, const std::set<obj_id>& layers,
                      Region_sink& sink, bool use_cache);

    // The geographic box of the index entries of the administrative layers
    // below country level of one database; empty when it has none. Takes
    // the mutex.
    Geo_bbox admin_extent(uint32_t db_slot);

private:
    std::vector<uint8_t> payload_;
    std::vector<uint32_t> item_offsets_;
    std::vector<Sp_sort_entry> sort_entries_;
    std::vector<Map_rect> record_rects_;
    Global_dataset* owner_;
    Page_id_set seen_pages_;
    Named_mutex mutex_{"Sp_index::mutex"};
    std::vector<Sp_box_entry> box_cache_;
    bool stale_ = false;
    std::set<obj_id> cached_layers_;
};

// A path-query step that grows a geographic box from the index entries of
// the allowed layers instead of reading their pages. False when the query
// is exhausted.
bool grow_bbox_step(Path_query& query, Geo_bbox& box, Page_id_set* seen_pages);

// "admin:*" but not "admin:country" (ASCII case ignored).
bool admin_below_country_p(std::string_view layer_name);

}  // namespace navcore
