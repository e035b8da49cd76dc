#pragma once
// The administrative areas that contain a position, most detailed first:
// the region query hands in the outline paths whose boxes meet a small
// square around the position; evaluation keeps those whose area encloses
// the position and whose hierarchy object has an address.
#include <cstdint>
#include <vector>

#include <json/value.h>

#include "navcore/geo_math.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/object_kinds.h"
#include "navcore/store2/sp_index.h"

namespace navcore {

class Global_dataset;

struct Region_entry {
    obj_id path = invalid_obj_id;
    int32_t level = INT32_MAX;
    Shared_ptr<Json::Value> address;
    int32_t components = 0;
    double distance = 0;
};

// More address components first, then the larger level (the smaller area),
// then the nearer outline.
bool region_order(const Region_entry& a, const Region_entry& b);

class Enclosing_regions_sink final : public Region_sink {
public:
    Enclosing_regions_sink(Global_dataset& dataset, Map_point point, Geo_point position, Object_kinds kinds);

    bool add(obj_id path) override;
    // Keeps the entries whose outline encloses the point and whose
    // hierarchy object has an address, in their current order, until
    // `max_count` (0: no limit) of them that are not districts are kept.
    bool evaluate_results(uint32_t max_count);
    void sort() { std::stable_sort(regions_.begin(), regions_.end(), region_order); }

    const std::vector<Region_entry>& regions() const { return regions_; }
    std::vector<Region_entry>& regions() { return regions_; }

private:
    obj_id layer_of(obj_id path) const;

    Global_dataset& dataset_;
    Map_point point_;
    Geo_point position_;
    std::vector<Region_entry> regions_;
    Object_kinds kinds_;
};

// The whole search: the administrative areas around `position` (radians),
// evaluated and sorted; `max_count` 0 means no limit.
std::vector<Region_entry> find_enclosing_regions(Global_dataset& dataset, Geo_point position, uint32_t max_count);

}  // namespace navcore
