#pragma once
// What spatial searches around a point share: the squared-distance bounds
// between a point and a rectangle, the path-query sink that reads the map
// pages around a point nearest first (Distance_query), and the set of
// layers a page processor looks at (Layer_filter).
#include <cstdint>
#include <set>

#include "navcore/store2/gist/rt_ext.h"
#include "navcore/store2/map_rect.h"
#include "navcore/store2/obj_id.h"
#include "navcore/store2/path_query.h"

namespace navcore {

// Squared map units from the point to the nearest point of the rectangle
// (0 inside or on the border), saturating at 2^64 - 1.
uint64_t rect_min_dist2(const Map_rect& rect, Map_point p);
// Per axis the gap to the far end of the interval the point is not beyond
// (x - x0 when x > x0, else x1 - x when x < x1): for a point outside on
// both axes the squared distance to the farthest corner. Saturating.
uint64_t rect_max_dist2(const Map_rect& rect, Map_point p);

class Distance_query final : public Query_sink {
public:
    // Fails "distance >= 0" for a negative (or NaN) distance. Above
    // 1,000,000 m there is no bounding square.
    Distance_query(int32_t x, int32_t y, double distance);

    const Gist_query& make_query() override;
    uint64_t priority(const Map_rect& box) const override { return rect_min_dist2(box, {x_, y_}); }
    uint64_t max_priority() const override { return radius2_; }
    Map_rect bbox() const override { return square_; }

    Map_point point() const { return {x_, y_}; }
    // All four 0 when there is no bounding square.
    const Map_rect& square() const { return square_; }
    bool has_square() const { return !(square_ == Map_rect{}); }
    uint64_t radius2() const { return radius2_; }

    static constexpr double square_limit_m = 1000000.0;

private:
    int32_t x_, y_;
    Map_rect square_;
    uint64_t radius2_ = 0;
    Rt_query query_;
};

// The layers (dataset-wide o_layer ids) whose paths a page processor reads,
// and the layer of the list being read.
class Layer_filter {
public:
    Layer_filter(std::set<obj_id> layers, const void* served) : layers_(std::move(layers)), served_(served) {}

    bool allows(obj_id layer) const { return layers_.count(layer) != 0; }
    const std::set<obj_id>& layers() const { return layers_; }
    const void* served() const { return served_; }
    obj_id layer() const { return layer_; }
    void set_layer(obj_id layer) { layer_ = layer; }

private:
    std::set<obj_id> layers_;
    const void* served_;
    obj_id layer_ = invalid_obj_id;
};

}  // namespace navcore
