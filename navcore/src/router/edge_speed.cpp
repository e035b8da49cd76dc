/*
 * Turns an edge's base speed, adjusted by the jam table, into a time factor stored on the edge,
 * and derives the edge's speed and weighted cost from that factor. edge_time_factor computes the
 * factor once and marks it known in the edge's flags, so later calls read it back. edge_speed and
 * edge_cost both go through it.
 */
#include "navcore/router/edge_speed.h"

#include <algorithm>

#include "navcore/router/layer_weight_table.h"
#include "navcore/router/routing_params.h"

namespace navcore {

uint8_t compute_time_factor(uint8_t base, const Jam_table* jams, uint64_t source_id, uint8_t direction) {
    uint32_t v = base;
    if (const Jam_table::Value* value = jams ? jams->find(source_id) : nullptr) {
        // The jam record for this direction holds an active flag, a speed and a fill level, and a
        // zero flag leaves the base speed in place.
        const uint8_t* record = value->data() + (direction ? Jam_table::forward_record : Jam_table::backward_record);
        if (record[0] != 0) {
            uint32_t speed = record[1], fill = record[2];
            if (speed == 0) return uint8_t(no_speed_factor);
            // 71/256 turns km/h into m/s; the jam's share grows with fill.
            v = std::max(((256 - fill) * base * 256 + fill * speed * 71) >> 16, 1u);
        }
    }
    if (v == 0) return uint8_t(no_speed_factor);
    // The factor is 128 over the speed, truncated: speed 9 gives 14, and any speed above 128 gives
    // 0.
    return uint8_t(128 / v);
}

uint8_t edge_time_factor(Edge_ref edge) {
    // The first call caches the factor and sets the known flag, so the jam table is consulted once
    // per edge.
    if (edge.time_factor_known()) return edge.time_factor();
    const Jam_table* jams = routing_params().jam_table.get();
    uint8_t factor = compute_time_factor(edge.base_speed(), jams, edge.source_id(), edge.direction());
    edge.set_time_factor(factor);
    edge.set_flags(uint16_t(edge.flags() | edge_time_factor_known));
    return factor;
}

uint32_t edge_speed(Edge_ref edge) { return 128 / std::max<uint32_t>(edge_time_factor(edge), 1); }

uint32_t edge_cost(Edge_ref edge, uint32_t added_time) {
    uint32_t w = Layer_weight_table::instance().entry(edge.layer()).weight;
    uint32_t f = edge_time_factor(edge);
    // seconds is factor × length / 128, rounded: factor 14 and length 100 give (1400 + 64) >> 7 =
    // 11. The layer weight and time_weight are both fixed point over 256.
    uint32_t seconds = (f * edge.length() + 64) >> 7;
    return (routing_params().time_weight * ((w * (added_time + seconds)) >> 8)) >> 8;
}

}  // namespace navcore
