#pragma once
// NN_obj_cursor: the objects around a position, nearest first (nn_query.h
// gives the order of paths). For each path it hands out the hierarchy
// objects the path belongs to, each object once per cursor (so with its
// nearest path), or the path itself when it belongs to none.
#include <cstdint>
#include <deque>
#include <set>

#include "navcore/engine_string.h"
#include "navcore/geo_math.h"
#include "navcore/store2/nn_query.h"

namespace navcore {

class Global_dataset;

// What the path of a result is to its object.
enum NN_result_kind : int32_t {
    nn_path_only = 0,    // no hierarchy link: the path is the object
    nn_first_link = 1,   // the path's first hierarchy link
    nn_second_link = 2,  // its second link, which differs from the first
    nn_both_links = 3,   // the first link, equal to the second
};

struct NN_item {
    obj_id path_id = invalid_obj_id;
    double distance = 0;  // metres; 0 when the path's area holds the position
    int32_t kind = nn_path_only;
    uint32_t spare = 0;
};

struct NN_result {
    obj_id object_id = invalid_obj_id;  // 0 for kind nn_path_only
    NN_item item;
};

class NN_obj_cursor {
public:
    // Objects of `layers` (dataset-wide ids) whose paths carry one of the
    // requested tags (any path when none is requested). Tag ids are
    // translated into the open databases' ids here.
    NN_obj_cursor(Global_dataset& dataset, Geo_point position, const std::set<obj_id>& layers,
                  const std::set<obj_id>& requested, double distance);
    // Objects of every layer whose paths carry a hierarchy link.
    NN_obj_cursor(Global_dataset& dataset, Geo_point position, String name, double distance);
    virtual ~NN_obj_cursor() = default;
    NN_obj_cursor(const NN_obj_cursor&) = delete;
    NN_obj_cursor& operator=(const NN_obj_cursor&) = delete;

    virtual int32_t exact_count() const { return -1; }
    virtual int32_t approximate_count() const { return -1; }
    // Makes the next result current; false at the end (and after it).
    virtual bool step();
    virtual obj_id current_id() const { return current_.object_id; }
    virtual NN_item current_item() const { return current_.item; }

    const NN_query& query() const { return query_; }

private:
    NN_obj_cursor(Global_dataset& dataset, Geo_point position, std::set<obj_id> layers,
                  std::set<obj_id> requested, String name, double distance);
    // Turns the next released path into results; false at the end.
    bool get_item();

    Global_dataset& dataset_;
    Geo_point position_;
    Map_point point_;
    NN_query query_;
    NN_sink first_;
    NN_sink second_;
    NN_result current_;
    std::set<obj_id> reported_;
    std::deque<NN_result> results_;
};

}  // namespace navcore
