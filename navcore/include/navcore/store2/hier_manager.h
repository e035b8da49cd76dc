#pragma once
// The hierarchy manager: the engine object behind every search of the
// administrative hierarchy. It keeps no search state: every query builds a
// fresh result object that the caller holds and reads at its own pace.
#include <atomic>
#include <cstdint>
#include <set>

#include "navcore/engine_string.h"
#include "navcore/geo_math.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class NN_obj_cursor;

class Hier_manager {
public:
    virtual ~Hier_manager() = default;

    // Objects near a position (radians), nearest first; `distance` limits
    // the search in metres. By name: objects of every layer that carry a
    // hierarchy link. By layers: objects of the layers whose paths carry
    // one of the requested tags (any path when none is requested).
    virtual Shared_ptr<NN_obj_cursor> near_name_query(Geo_point position, const String& text, double distance) = 0;
    virtual Shared_ptr<NN_obj_cursor> near_layer_query(Geo_point position, const std::set<obj_id>& layers,
                                                       const std::set<obj_id>& requested, double distance) = 0;
    virtual void interrupt() = 0;
};

class Hier_manager_impl final : public Hier_manager {
public:
    Shared_ptr<NN_obj_cursor> near_name_query(Geo_point position, const String& text, double distance) override;
    Shared_ptr<NN_obj_cursor> near_layer_query(Geo_point position, const std::set<obj_id>& layers,
                                               const std::set<obj_id>& requested, double distance) override;
    void interrupt() override { interrupt_flag_.exchange(1); }

    const std::atomic<int32_t>& interrupt_flag() const { return interrupt_flag_; }

private:
    std::atomic<int32_t> interrupt_flag_{0};
};

// A new manager (interrupt flag 0).
Shared_ptr<Hier_manager> make_hier_manager();

}  // namespace navcore
