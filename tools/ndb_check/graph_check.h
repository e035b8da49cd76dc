#pragma once
// The routing graph part of ndb-check: every road path with edges has
// edges that point back to it (road id, direction), of equal length both
// ways, from and to the vertices at its first and last points; edges are
// sorted by source vertex, and targets and layers are in range.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

#include "navcore/shared_ptr.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/page_id.h"

struct Graph_check_result {
    bool present = false;
    uint32_t vertices = 0;
    uint32_t edges = 0;
    double car_network_km = 0;
    uint32_t paths_without_car_edges = 0;
    double largest_component_share = 0;
    uint32_t fork_vertices = 0;  // vertices where a road path end carries the fork flag
};

using Graph_error = std::function<void(const char* what, const std::string& detail)>;

// `block_pages`: the map-block pages of the database (road paths start on them).
Graph_check_result check_graph(const navcore::Shared_ptr<navcore::Global_dataset>& dataset, uint32_t db,
                               const std::unordered_set<navcore::Page_id>& block_pages, const Graph_error& error);
