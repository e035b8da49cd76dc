/*
 * Filters raw position fixes before handing them to the edge matcher, and returns the matched edge
 * id. Each update records the raw fix. A new match runs only when there are no candidates yet,
 * when the vehicle is moving, or when a standing fix jumps beyond the corridor. The corridor width
 * in metres is one atomic value shared by every instance.
 */
#include "navcore/router/map_fixed_pos.h"

#include <atomic>
#include <cmath>
#include <utility>

namespace navcore {
namespace {
std::atomic<float> corridor_m{MapFixedPos_t::default_corridor_m};
}

MapFixedPos_t::MapFixedPos_t(std::vector<obj_id> valid_layers) : valid_layers_(std::move(valid_layers)) {}

obj_id MapFixedPos_t::update(int32_t x, int32_t y, float heading, float speed, float min_speed, bool accuracy_known) {
    // Hold: a fix of unknown accuracy while moving says nothing new.
    if (!accuracy_known && !matcher_.candidates().empty() && raw_speed_ > min_speed) return edge_id_;

    // A speed of NaN fails the < test, so it counts as moving and forces a match.
    bool match = matcher_.candidates().empty() || !(speed < standing_speed);
    if (!match) {
        // Standing: only a jump beyond the corridor moves the match.
        const float dx = float(int64_t(x) - raw_.x), dy = float(int64_t(y) - raw_.y);
        const float jump = std::sqrt(dx * dx + dy * dy);
        // The corridor is turned into map units by dividing by map_dx_distance(1, x, y). For
        // example, a 30 m corridor with a result of 0.5 allows a 60-unit jump.
        match = double(jump) > corridor() / map_dx_distance(1, x, y);
    }
    // The raw fix is stored even when no match follows, so the next standing check measures from
    // the latest fix; slow drift in small steps never trips the corridor test.
    raw_ = {x, y};
    raw_heading_ = heading;
    raw_speed_ = speed;
    if (!match) return edge_id_;

    matched_ = {x, y};
    const bool heading_valid = speed > min_speed;
    // Below min_speed the heading from the last moving match is reused, and the matcher is told it
    // is not valid.
    if (heading_valid) matched_heading_ = heading;
    edge_id_ = matcher_.match(matched_, matched_heading_, heading_valid);
    return edge_id_;
}

const Mm_edge* MapFixedPos_t::current_match() const {
    return matcher_.candidates().empty() ? nullptr : &matcher_.candidates().front();
}

float MapFixedPos_t::corridor() { return corridor_m.load(std::memory_order_relaxed); }
void MapFixedPos_t::set_corridor(float metres) { corridor_m.store(metres, std::memory_order_relaxed); }
void MapFixedPos_t::take_corridor_setting(double metres) {
    // Zero means "no setting" and leaves the current corridor in place.
    if (metres != 0) set_corridor(float(metres));
}

}  // namespace navcore
