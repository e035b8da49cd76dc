#include "navcore/router/map_fixed_pos.h"

#include <atomic>
#include <utility>

namespace navcore {
namespace {
std::atomic<float> corridor_m{60.0f};
}

MapFixedPos_t::MapFixedPos_t(std::vector<obj_id> valid_layers) : valid_layers_(std::move(valid_layers)) {}

bool MapFixedPos_t::update(int32_t x, int32_t y, float angle, float, float, bool) {
    last_input_ = {x, y};
    direction_ = angle;
    has_edge_ = false;
    candidates_.clear();
    return false;
}

float MapFixedPos_t::corridor() { return corridor_m.load(std::memory_order_relaxed); }
void MapFixedPos_t::set_corridor(float metres) { corridor_m.store(metres, std::memory_order_relaxed); }

}  // namespace navcore
