/*
 * Owns the road graph of one database slot and the per-database settings the searches read: layer
 * weights and distance limits in the shared Layer_weight_table. The constructor builds the graph
 * only when the slot's routing descriptor passes its check against the page count; otherwise
 * graph_ stays null and graph() asserts. begin_routing() resets the cache budget fractions before
 * a search. end_routing() releases cursors and purges the vertex and edge caches after it. Layer
 * names are turned into per-database indices through the dataset before any table entry is
 * written.
 */
#include "navcore/router/crouter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "navcore/assert.h"
#include "navcore/geo_math.h"
#include "navcore/router/layer_weight_table.h"
#include "navcore/router/routing_params.h"
#include "navcore/store2/db_indexes.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Strategy files are outside input: a value beyond 32 bits (or NaN) must
// not become an undefined conversion.
uint32_t clamp_to_u32(double value) {
    // NaN fails this comparison and becomes 0, as do negative values.
    if (!(value >= 0)) return 0;
    if (value >= double(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return uint32_t(value);
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

CRouter::CRouter(Shared_ptr<Global_dataset> dataset, uint32_t db_slot) : dataset_(std::move(dataset)), db_slot_(db_slot) {
    NAVCORE_ASSERT(dataset_);
    Store2_pager& pager = dataset_->pager();
    pager.set_current_db(db_slot_);
    Shared_ptr<Db_indexes> indexes = dataset_->db_indexes(db_slot_);
    // A database without a routing graph leaves graph_ null, and begin_routing and end_routing
    // then do nothing.
    if (!indexes->routing_graph()) return;
    const Routing_graph_descriptor& descriptor = *indexes->routing_graph();
    // The descriptor is checked against the slot's page count. A non-empty message means it is
    // rejected and no graph is built.
    std::string error = check_routing_graph_descriptor(descriptor, pager.page_count(db_slot_));
    if (!error.empty()) {
        platform::log_printf("CRouter: database %u has no routing graph: its descriptor does not fit the file (%s)",
                             db_slot_, error.c_str());
        return;
    }
    graph_ = std::make_unique<Road_graph>(pager, db_slot_, descriptor);
    set_fractions();
}

CRouter::~CRouter() = default;

Road_graph& CRouter::graph() {
    NAVCORE_ASSERT(graph_);
    return *graph_;
}

void CRouter::set_fractions() {
    // Cursors are released first, then each of the two caches is given its fraction of the budget.
    graph_->release_cursors();
    graph_->vertices().set_budget_fraction(vertex_budget_fraction);
    graph_->edges().set_budget_fraction(edge_budget_fraction);
}

bool CRouter::layer_index(std::string_view name, uint32_t& index) const {
    obj_id layer = dataset_->find_layer_by_name(name);
    if (layer == invalid_obj_id) return false;
    obj_id here = dataset_->to_db_id(layer, db_slot_);
    if (here == invalid_obj_id) return false;
    index = obj_integral_value(here);
    return true;
}

void CRouter::set_layer_weight(std::string_view name, double weight) {
    uint32_t index;
    if (!layer_index(name, index)) return;
    std::string text(name);
    platform::log_printf("CRouter::set_layer_weight(%s, %lf): found layer %s", text.c_str(), weight, text.c_str());
    // Weights are fixed point, with 256 standing for 1.0, and the + 0.5 rounds to nearest. For
    // example, 1.5 becomes trunc(384.5) = 384.
    float scaled = std::trunc(float(weight) * 256.0f + 0.5f);
    Layer_weight_table::instance().set_weight(index, clamp_to_u32(scaled));
    // The layer named road ipm, matched without regard to ASCII case, is also recorded in the
    // routing parameters. The search never counts edges on that layer as u-turns.
    if (ascii_iequals(name, "road ipm")) routing_params().ipm_layer_id = index;
}

void CRouter::reset_layer_table() {
    uint32_t size = 0;
    // The table is sized one past the highest per-database index among all layers. Layers absent
    // from this database, or mapped to 0, add nothing, so with none the size is 0.
    for (obj_id layer : dataset_->find_layers([](std::string_view, const Layer_record&) { return true; })) {
        obj_id here = dataset_->to_db_id(layer, db_slot_);
        if (here != invalid_obj_id && here != 0) size = std::max(size, obj_integral_value(here) + 1);
    }
    Layer_weight_table::instance().resize(size);
}

void CRouter::set_layer_distance_limits(std::string_view name, double metres) {
    uint32_t index;
    if (!layer_index(name, index)) return;
    std::string text(name);
    platform::log_printf("CRouter::set_layer_distance_limits(%s, %lf): found layer %s", text.c_str(), metres,
                         text.c_str());
    // unit is one map unit's length at the equator. The stored limit is twice the metres expressed
    // in those units, truncated and clamped to 32 bits.
    double unit = map_point_distance(0, 0, 1, 0);
    Layer_weight_table::instance().set_limit(index, clamp_to_u32(std::trunc(metres / unit * 2.0)));
}

// Lists the distinct road and direction pairs of the edges leaving the given edge's target vertex.
// Each road id is stamped with this database slot.
void CRouter::get_junction_roads(uint32_t edge, std::vector<Junction_road>& out) {
    out.clear();
    Road_graph& g = graph();
    uint32_t target = g.edge(edge).target();
    if (target >= g.vertex_count()) return;  // a damaged edge leads nowhere
    Edge_range range = g.edges_of(target);
    out.reserve(range.size());
    for (uint32_t e = range.begin; e < range.end; ++e) {
        Edge_ref ref = g.edge(e);
        Junction_road road{stamp_road_id(ref.stored_road_id(), db_slot_), ref.direction()};
        bool seen = false;
        // A linear duplicate check, so the first occurrence of each pair fixes the output order.
        for (const Junction_road& r : out) seen = seen || r == road;
        if (!seen) out.push_back(road);
    }
}

void CRouter::begin_routing() {
    if (graph_) set_fractions();
}

void CRouter::end_routing() {
    if (!graph_) return;
    graph_->release_cursors();
    // After a search both graph caches are emptied, not only their cursors released.
    graph_->vertices().cache().purge();
    graph_->edges().cache().purge();
}

}  // namespace navcore
