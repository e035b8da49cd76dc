#pragma once
// CRouter: the graph search object of one routed database. It binds the
// database's routing graph (checked first: a database whose descriptor does
// not fit its file has no graph), applies layer weights and distance
// limits by layer name to the process-wide layer table, and lists the
// roads at a junction for guidance.
//
// Used on the routing thread under the "router" named mutex.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "navcore/router/road_graph.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class Global_dataset;

struct Junction_road {
    obj_id road = 0;  // stamped
    uint8_t direction = 0;
    friend bool operator==(const Junction_road&, const Junction_road&) = default;
};

class CRouter {
public:
    // Page-cache retention fractions set before each search.
    static constexpr double vertex_budget_fraction = 0.2;
    static constexpr double edge_budget_fraction = 0.7;

    // Makes `db_slot` the calling thread's current database and binds its
    // graph when it has a sound one.
    CRouter(Shared_ptr<Global_dataset> dataset, uint32_t db_slot);
    ~CRouter();
    CRouter(const CRouter&) = delete;
    CRouter& operator=(const CRouter&) = delete;

    uint32_t db_slot() const { return db_slot_; }
    bool has_graph() const { return graph_ != nullptr; }
    Road_graph& graph();  // fails "graph_" without a graph

    // By layer name (letter case ignored); names the dataset or this
    // database lacks are ignored without a message. The weight is stored
    // x256; "road ipm" also becomes the ipm layer.
    void set_layer_weight(std::string_view name, double weight);
    // Stores trunc(metres / U x 2), U the distance between map points
    // (0, 0) and (1, 0).
    void set_layer_distance_limits(std::string_view name, double metres);

    // The roads leaving the target vertex of `edge`, one entry per (road,
    // direction) in edge order.
    void get_junction_roads(uint32_t edge, std::vector<Junction_road>& out);

    // Around every route computation: both drop the cursors' pages;
    // begin sets the caches' fractions again, end purges both caches.
    void begin_routing();
    void end_routing();

private:
    // The layer's index in this database, or false.
    bool layer_index(std::string_view name, uint32_t& index) const;
    void set_fractions();

    Shared_ptr<Global_dataset> dataset_;
    uint32_t db_slot_;
    std::unique_ptr<Road_graph> graph_;
};

}  // namespace navcore
