#pragma once
// The nearest-object search: map paths around a position handed out in
// ascending exact distance, in three stages that each release a path only
// when nothing that could be nearer is left in the stage before:
//   1. NN_query reads the map pages around the position nearest first,
//      one page priority at a time, and offers each path that passes its
//      filters with the squared distance to the path's coarse box;
//   2. the first NN_sink collects the offers and releases a path once no
//      unread page can hold anything nearer;
//   3. the second NN_sink replaces the box distance by the exact squared
//      distance to the path's geometry (0 when its area holds the
//      position) and releases a path once no path still in stage 2 can be
//      nearer.
// Paths of equal distance come in ascending id order.
#include <cstdint>
#include <memory>
#include <set>

#include "navcore/engine_string.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/distance_query.h"
#include "navcore/store2/path_query.h"

namespace navcore {

class Global_dataset;
class Map_objects;
class NN_query;

struct NN_candidate {
    obj_id id = invalid_obj_id;
    uint64_t priority = 0;  // squared map units
    uint64_t bound = 0;

    friend bool operator<(const NN_candidate& a, const NN_candidate& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.id < b.id;
    }
};

class NN_sink {
public:
    // Level 1: collects the offers of `query`.
    NN_sink(Map_point point, NN_query& query);
    // Level 2: exact distances of what `first` releases, from the paths of
    // `objects`.
    NN_sink(Map_point point, NN_sink& first, Map_objects& objects);
    virtual ~NN_sink() = default;
    NN_sink(const NN_sink&) = delete;
    NN_sink& operator=(const NN_sink&) = delete;

    // A record equal in priority and id to one already held is dropped.
    virtual void add(obj_id id, uint64_t priority, uint64_t bound);

    // Fills the output queue when it is empty; false when it stays empty.
    bool refill();
    // The next released path; null when the output queue is empty.
    const NN_candidate* front() const { return output_queue_.empty() ? nullptr : &*output_queue_.begin(); }
    // Fails "!output_queue.empty()" when there is nothing to remove.
    void pop_front();

    int level() const { return level_; }
    size_t candidate_count() const { return candidates_.size(); }

private:
    bool refill_from_query();
    bool refill_from_sink();
    void release_up_to(uint64_t max_priority, bool all);

    Map_point point_;
    NN_query* query_ = nullptr;
    NN_sink* first_ = nullptr;
    Map_objects* objects_ = nullptr;
    std::set<NN_candidate> candidates_;
    std::set<NN_candidate> output_queue_;
    int level_;
};

class NN_query {
public:
    // `layers`: dataset-wide layer ids; `requested`: tag ids already in
    // the ids of the open databases (empty: every path of the layers);
    // a non-empty `name` offers only paths that carry a hierarchy link.
    NN_query(Global_dataset& dataset, Map_point point, double distance, std::set<obj_id> layers,
             std::set<obj_id> requested, String name);
    NN_query(const NN_query&) = delete;
    NN_query& operator=(const NN_query&) = delete;

    // One batch: every map page of the smallest page priority left is read
    // and its paths offered to `sink`; `min_priority` gets that priority.
    // True while pages remain.
    bool get_items(NN_sink& sink, uint64_t& min_priority);

    Map_point point() const { return point_; }
    const Distance_query& distance_query() const { return distance_; }
    // Pages read so far (each a page of one batch).
    int32_t pages_read() const { return path_query_.counter; }

private:
    friend class NN_record_check;

    bool page_call(const uint8_t* data, uint32_t dlen, Page_id page, uint64_t priority, int32_t& counter);
    bool page(Layer_filter& filter, const uint8_t* data, uint32_t dlen, Page_id page, uint64_t priority,
              int32_t& counter);
    // Hands the pending (or given) path to the sink with its box distances.
    void offer(obj_id id, const Map_rect& box);

    Global_dataset& dataset_;
    Map_point point_;
    Distance_query distance_;
    Path_query path_query_;
    Shared_ptr<Layer_filter> filter_;
    std::set<obj_id> layers_;
    std::set<obj_id> requested_;
    String name_;
    bool batch_started_ = false;
    uint64_t batch_priority_ = 0;
    int batch_pages_ = 0;  // leaves read in this batch (only logged)
    obj_id pending_id_ = invalid_obj_id;
    Map_rect pending_box_;
    NN_sink* sink_ = nullptr;
    bool decided_ = false;
    bool square_ = false;
};

// Requested ids of a layer search in the ids of every open database: 0
// stays 0, a tag id that names a database stays as it is, a dataset-wide
// tag id becomes its id in each open database (0 where one lacks it, and
// for an id past the tag table). Ids of other kinds (a layer given as a
// category) are dropped: the layer set already restricts the search.
std::set<obj_id> translate_requested_ids(Global_dataset& dataset, const std::set<obj_id>& requested);

}  // namespace navcore
