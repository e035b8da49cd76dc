#pragma once
// A view of one edge record in a pinned graph page. The router writes the
// time factor and its "known" flag into the page buffer; nothing writes
// the page back, so the file keeps both clear.
#include <cstdint>

#include "navcore/store2/routing_graph_format.h"

namespace navcore {

class Edge_ref {
public:
    explicit Edge_ref(uint8_t* record) : p_(record) {}

    // As stored: database-slot bits 0.
    uint64_t stored_road_id() const { return load_u64le(p_ + Edge_layout::road_id_offset); }
    uint64_t source_id() const { return load_u64le(p_ + Edge_layout::source_id_offset); }
    uint32_t target() const { return load_u32le(p_ + Edge_layout::target_offset); }
    uint16_t flags() const { return load_u16le(p_ + Edge_layout::flags_offset); }
    void set_flags(uint16_t flags) { store_u16le(p_ + Edge_layout::flags_offset, flags); }
    uint8_t time_factor() const { return p_[Edge_layout::time_factor_offset]; }
    void set_time_factor(uint8_t factor) { p_[Edge_layout::time_factor_offset] = factor; }
    uint8_t base_speed() const { return p_[Edge_layout::base_speed_offset]; }  // m/s
    uint32_t length() const { return load_u32le(p_ + Edge_layout::length_offset); }  // m

    uint32_t layer() const { return flags() & edge_layer_mask; }
    uint8_t direction() const { return (flags() & edge_direction) ? 1 : 0; }
    bool time_factor_known() const { return (flags() & edge_time_factor_known) != 0; }

private:
    uint8_t* p_;
};

}  // namespace navcore
