#pragma once
// NN_path_queue: hands road paths to the route-hint search in ascending
// distance from a point while the map's path index is walked best-first.
// Paths read from a page wait here until no page still to be read can
// hold a nearer one (a margin of 32 squared map units), so the sink sees
// them in distance order while only the pages needed are read.
//
// Priorities are squared map units from the search origin to a path's
// (or a page's) bounding rectangle, 0 when the origin lies inside. Paths
// of equal priority leave in the order they were pushed. The queue
// belongs to one walk on one thread; its destructor delivers what is left.
#include <cstdint>
#include <map>

#include "navcore/store2/obj_id.h"
#include "navcore/store2/page_id.h"

namespace navcore {

// Takes the paths the queue releases; false asks the walk to stop.
class NN_path_sink {
public:
    virtual ~NN_path_sink() = default;
    virtual bool take_path(obj_id path) = 0;
};

class NN_path_queue {
public:
    // `max_paths` 0: no limit. `limit2`: the walk's squared distance limit.
    NN_path_queue(NN_path_sink& sink, uint32_t max_paths, uint64_t limit2);
    ~NN_path_queue();
    NN_path_queue(const NN_path_queue&) = delete;
    NN_path_queue& operator=(const NN_path_queue&) = delete;

    void push(uint64_t priority, obj_id path);
    // Called before the page of `bound` is read: releases every path that
    // page cannot beat. False when the walk must stop (the limit of paths
    // or of distance was reached).
    bool page(Page_id page, uint64_t bound);

    uint32_t dequeued() const { return dequeued_; }
    size_t size() const { return queue_.size(); }

    // The number of paths the hint search lets through.
    static constexpr uint32_t hint_search_max_paths = 64;
    static constexpr uint64_t margin = 32;

private:
    NN_path_sink& sink_;
    std::multimap<uint64_t, obj_id> queue_;
    uint32_t max_paths_;
    uint32_t dequeued_ = 0;
    uint64_t limit2_;
    bool sink_continues_ = true;
};

}  // namespace navcore
