#pragma once
// The hint search: ties a route point to one road of the routing graph and
// a direction on it. Roads whose boxes meet a square around the point are
// scored piece by piece (distance, plus a penalty for a heading more than
// 30 degrees off the piece); when none of them is usable, the 64 roads
// nearest the point are scored instead. The best piece wins; of equal
// weights the first examined.
//
// Runs on the route manager's thread under the "router" named mutex; the
// index searches run under "Sp_index::mutex".
#include <cstdint>
#include <set>

#include "navcore/geo_math.h"
#include "navcore/router/nn_path_queue.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/map_rect.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class CRouter;
class Global_dataset;
class Jam_table;
class Map_objects;
struct Key_point;
struct Map_path;

// Where the nearest point of a road piece fell.
enum Hint_np_kind : int32_t { np_first = 1, np_inside = 2, np_second = 3 };

// The best candidate so far, and the result of the search.
struct Hint_entry {
    obj_id road_id = 0;
    int32_t edge_a = -1, edge_b = -1;  // the road's edges along and against its points
    float weight = 1.0e22f;            // smaller is better
    uint8_t direction = 1;             // 1: along the road's points (edge_a), 0: against
    int32_t np_kind = 0;
    Map_point np;                      // nearest point on the road
    int32_t ns1 = 0, ns2 = 0;          // road points around np
    float u = 0;                       // projection on the piece
    bool valid = false;
    int32_t distance = 0;              // metres to np, truncated
    // Metres to the nearest piece of any usable road scored (the winner
    // may lie farther when a heading decided); infinity when none.
    float nearest = 1.0e30f;
};

enum class Hint_mode : int32_t { start = 1, via = 2, finish = 3 };

struct Hint_search_state final : NN_path_sink {
    Map_point origin;
    Hint_entry entry;
    uint32_t hint_param1 = 0;
    uint8_t heading_valid = 0;
    uint8_t second_flag = 0;
    float heading = 0;  // map angle
    // Carried for the graph search, never used here: linking works while
    // routing is disabled.
    Shared_ptr<CRouter> crouter;
    Shared_ptr<Jam_table> jams;  // the table of this search; null: none
    Map_objects* objects = nullptr;

    bool take_path(obj_id path) override;
};

// The layers a mode may link to: every road layer, less "road ipm" and
// "road service & parking" for via and finish points unless IPM finish is
// allowed. Fails "false" for another mode.
std::set<obj_id> hint_search_layers(const Global_dataset& dataset, int32_t mode, bool allow_ipm_finish);

// Searches `rect`, then the nearest roads, of database `routing_db` in the
// calling thread's dataset. The entry is returned valid or not.
Hint_entry find_route_hint_edges(int32_t mode, bool allow_ipm_finish, const Map_rect& rect, const Key_point& point,
                                 const Shared_ptr<CRouter>& crouter, uint32_t hint_param1, uint32_t flags,
                                 float heading, uint32_t routing_db);

// Scores every piece of one road path; always continues. A path of several
// parts is logged and skipped; one without any fails "segments.size() == 1".
bool Router_hint_sink(Hint_search_state& state, obj_id road);
void score_road_path(Hint_search_state& state, const Map_path& path);
// Scores the piece from `a` to `b` (index `piece` in the road's points).
void find_route_hint_edges_cb(Hint_search_state& state, const Map_path& path, Map_point a, Map_point b,
                              int32_t piece);

}  // namespace navcore
