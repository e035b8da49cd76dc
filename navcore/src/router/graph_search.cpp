// The best-first search of one leg over the road graph.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

#include "navcore/assert.h"
#include "navcore/cache_manager.h"
#include "navcore/exception_reporter.h"
#include "navcore/geo_math.h"
#include "navcore/router/crouter.h"
#include "navcore/router/edge_speed.h"
#include "navcore/router/layer_weight_table.h"
#include "navcore/router/routing_params.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Both search arenas grow in chunks of this size, drawn from search_chunks_.
constexpr size_t arena_chunk = 256 * 1024;
// The heap's slot array grows by this many entries at a time.
constexpr uint32_t heap_growth = 1024;
// The heap_pos of a vertex that is not queued, either popped or never pushed.
constexpr uint32_t not_in_heap = 0xFFFFFFFFu;
// What a search reports as its memory while it prepares.
constexpr uint64_t announced_memory = 4194304;

// Per-vertex search state, allocated on first reach. It holds the vertex reached from, the best
// known cost g, the estimate h fixed at creation, and the vertex's slot in the heap.
struct State {
    uint32_t predecessor;
    uint32_t g;
    uint32_t h;
    uint32_t heap_pos;
};

// The memory counter of route searches, taken on the first search.
size_t search_memory_counter() {
    // This is a function-local static, so the counter is created on the first call and shared by
    // every later search.
    static const size_t counter = Cache_manager::instance().new_counter();
    return counter;
}

// The Manhattan distance from a point to a box in map units, saturated.
uint32_t box_distance(int32_t x, int32_t y, const Map_rect& box) {
    int64_t dx = 0, dy = 0;
    if (x < box.min_x) dx = int64_t(box.min_x) - x;
    else if (x > box.max_x) dx = int64_t(x) - box.max_x;
    if (y < box.min_y) dy = int64_t(box.min_y) - y;
    else if (y > box.max_y) dy = int64_t(y) - box.max_y;
    uint64_t d = uint64_t(dx) + uint64_t(dy);
    // Sums above 2^32 - 1 saturate at that value, and a point inside the box is 0 away.
    return d > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(d);
}

// A map unit's length on the ground shrinks with the cosine of the
// latitude (map y is Mercator).
double ground_scale_at(int64_t abs_y) {
    // abs_y is a distance from the equator in map units. Converting it to an angle and applying
    // inverse_mercator gives the latitude, whose cosine is returned.
    return std::cos(inverse_mercator(double(abs_y) * radians_per_map_unit));
}

}  // namespace

uint32_t search_progress_mask(uint32_t vertex_count, double step) {
    double scaled = std::trunc(double(vertex_count) * step);
    uint32_t n = scaled >= 4294967295.0 ? 0xFFFFFFFFu : scaled > 0 ? uint32_t(scaled) : 0;
    uint32_t m = n - 1;
    m |= m >> 1;
    m |= m >> 2;
    m |= m >> 4;
    m |= m >> 8;
    m |= m >> 16;
    return std::max<uint32_t>(m, 1023);
}

namespace {

// A binary min-heap of vertex numbers ordered by g + h. Each vertex's slot is mirrored in its
// State's heap_pos, so a lowered g can be sifted in place. Slots live in the table arena and are
// never freed one by one.
class Search_heap {
public:
    Search_heap(Chunk_arena& arena, State** table) : arena_(arena), table_(table) {}

    bool empty() const { return size_ == 0; }
    uint32_t top() const { return slots_[0]; }
    // The key is read through the table, so a vertex must have a State before it is pushed or
    // compared.
    uint32_t key(uint32_t v) const { return table_[v]->g + table_[v]->h; }

    void push(uint32_t v) {
        // push only appends and sifts up. A vertex already in the heap must be sifted with
        // sift_up, not pushed again.
        if (size_ == capacity_) grow();
        slots_[size_] = v;
        table_[v]->heap_pos = size_;
        sift_up(size_++);
    }
    void sift_up(uint32_t i) {
        uint32_t v = slots_[i];
        uint32_t k = key(v);
        while (i > 0) {
            uint32_t parent = (i - 1) / 2;
            // The comparison is strictly less, so a vertex stays below a parent with an equal key.
            if (!(k < key(slots_[parent]))) break;
            place(i, slots_[parent]);
            i = parent;
        }
        // The moved vertex is written once, into its final slot, after its parents were shifted
        // down.
        place(i, v);
    }
    uint32_t pop() {
        uint32_t top = slots_[0];
        // A popped vertex is marked out of the heap, so a later cheaper path pushes it again
        // rather than sifting it.
        table_[top]->heap_pos = not_in_heap;
        // The last entry moves to the root. With one entry left, the heap simply becomes empty.
        if (--size_ > 0) {
            place(0, slots_[size_]);
            sift_down(0);
        }
        return top;
    }

private:
    void place(uint32_t i, uint32_t v) {
        slots_[i] = v;
        table_[v]->heap_pos = i;
    }
    void sift_down(uint32_t i) {
        for (;;) {
            uint32_t smallest = i, left = 2 * i + 1, right = 2 * i + 2;
            if (left < size_ && key(slots_[left]) < key(slots_[smallest])) smallest = left;
            if (right < size_ && key(slots_[right]) < key(slots_[smallest])) smallest = right;
            if (smallest == i) return;
            uint32_t v = slots_[i];
            place(i, slots_[smallest]);
            place(smallest, v);
            i = smallest;
        }
    }
    void grow() {
        uint32_t capacity = capacity_ + heap_growth;
        auto* slots = static_cast<uint32_t*>(arena_.allocate(sizeof(uint32_t) * capacity));
        if (!slots) throw std::bad_alloc();
        // The old slots are copied and left in the arena, which releases them with everything else
        // at the end of the search.
        if (size_) std::memcpy(slots, slots_, sizeof(uint32_t) * size_);
        slots_ = slots;
        capacity_ = capacity;
    }

    Chunk_arena& arena_;
    State** table_;
    uint32_t* slots_ = nullptr;
    uint32_t size_ = 0, capacity_ = 0;
};

}  // namespace

Vertex_set_endfun::Vertex_set_endfun(std::vector<uint32_t> targets, Road_graph& graph)
    : targets_(std::move(targets)), graph_(graph) {}

Vertex_set_endfun::Vertex_set_endfun(std::vector<uint32_t> targets, std::vector<std::vector<Arrival>> arrivals,
                                     Road_graph& graph)
    : targets_(std::move(targets)), arrivals_(std::move(arrivals)), graph_(graph), plain_(false) {
    // The arrival lists are padded or cut to one per target, matched by index.
    arrivals_.resize(targets_.size());
}

// A direct end is the route point reached along the start's own edge. It wins only if cheaper than
// every end found so far, and it sets the result to no_vertex, so finish builds no path. It also
// leaves plain mode, so test never ends the search after this.
void Vertex_set_endfun::offer_direct(uint32_t cost) {
    plain_ = false;
    if (found_ && best_ <= cost) return;
    found_ = true;
    best_ = cost;
    result_ = no_vertex;
}

const std::vector<Arrival>* Vertex_set_endfun::arrivals(uint32_t vertex) const {
    // In plain mode no vertex has arrivals, and ends are found by test instead.
    if (plain_) return nullptr;
    auto it = std::find(targets_.begin(), targets_.end(), vertex);
    if (it == targets_.end()) return nullptr;
    return &arrivals_[size_t(it - targets_.begin())];
}

void Vertex_set_endfun::offer(uint32_t vertex, uint32_t total) {
    // On equal totals the earlier offer is kept.
    if (found_ && total >= best_) return;
    found_ = true;
    best_ = total;
    result_ = vertex;
}

// The box of all target vertices, which run_search uses for its estimate and for the layer
// distance limits.
Map_rect Vertex_set_endfun::bounds() {
    Map_rect box = Map_rect::empty_box();
    for (uint32_t v : targets_) {
        Vertex_record r = graph_.vertex(v);
        box.widen(r.x, r.y);
    }
    return box;
}

bool Vertex_set_endfun::test(uint32_t vertex, uint32_t g) {
    // Only in plain mode: the first target popped ends the search, and its g becomes the best
    // cost.
    if (!plain_) return false;  // ends are offered through arrivals
    if (std::find(targets_.begin(), targets_.end(), vertex) == targets_.end()) return false;
    result_ = vertex;
    found_ = true;
    best_ = g;
    return true;
}

// path_weights starts at 0 for each join vertex, and remaining_ lists the join vertices not yet
// reached.
PartRerouteEndfun::PartRerouteEndfun(const CRoutePoint& finish, Road_graph& graph)
    : finish_(finish),
      graph_(graph),
      remaining_(finish.point().starts_set),
      path_weights(finish.point().starts_set.size(), 0) {}

Map_rect PartRerouteEndfun::bounds() {
    // The join set's box, so that the estimate measures the way to the old
    // route (not to the map's origin).
    Map_rect box = Map_rect::empty_box();
    for (uint32_t v : finish_.point().starts_set) {
        // Join vertices outside the graph are left out of the box.
        if (v >= graph_.vertex_count()) continue;
        Vertex_record r = graph_.vertex(v);
        box.widen(r.x, r.y);
    }
    return box;
}

bool PartRerouteEndfun::test(uint32_t vertex, uint32_t g) {
    // Each join vertex counts once. A vertex not in remaining_, because it is not a join or was
    // already reached, is ignored.
    auto left = std::find(remaining_.begin(), remaining_.end(), vertex);
    if (left == remaining_.end()) return false;
    const Route_point& finish = finish_.point();
    auto it = std::find(finish.starts_set.begin(), finish.starts_set.end(), vertex);
    NAVCORE_ASSERT(it != finish.starts_set.end());
    const size_t i = size_t(it - finish.starts_set.begin());
    const uint32_t join_weight = i < finish.starts_set_weights.size() ? finish.starts_set_weights[i] : 0;
    // The cost through this join is the old route's total, plus g for the new part, less the old
    // route's weight up to the join; a missing weight counts 0. For example, path_wsum 5000, g 800
    // and join weight 3000 give 2800.
    path_weights[i] = uint32_t(finish.path_wsum) + g - join_weight;
    remaining_.erase(left);
    platform::log_printf(
        "PartRerouteEndfun(): vertex %d (%d remaining) wsum %d: path wsum %d (finish.path_wsum %d starts_set_weights "
        "elem %d)",
        int(vertex), int(remaining_.size()), int(g), int(path_weights[i]), int(finish.path_wsum), int(join_weight));
    // The search goes on until every join vertex has been reached, and only then is the cheapest
    // one chosen.
    if (!remaining_.empty()) return false;
    result_ = choose_best().first;
    return true;
}

std::pair<uint32_t, uint32_t> PartRerouteEndfun::choose_best() const {
    // min_element takes the first of several equal weights, and an empty starts_set fails the
    // assertion.
    auto it = std::min_element(path_weights.begin(), path_weights.end());
    NAVCORE_ASSERT(it != path_weights.end());
    const size_t i = size_t(it - path_weights.begin());
    platform::log_printf("PartRerouteEndfun::choose_best(): selected vertex %d (wsum %d)",
                         int(finish_.point().starts_set[i]), int(*it));
    return {finish_.point().starts_set[i], *it};
}

// The comparison is exact, along included, so points that differ in along by any amount are
// different.
bool same_route_point(const Route_point& a, const Route_point& b) {
    return a.road_id == b.road_id && a.edge_a == b.edge_a && a.edge_b == b.edge_b && a.direction == b.direction &&
           a.along == b.along && a.keep_direction == b.keep_direction;
}

namespace {

// A map unit's length at the equator, in metres.
double equator_unit() {
    static const double unit = map_point_distance(0, 0, 1, 0);
    return unit;
}

uint32_t scale_of(uint32_t distance_weight, double unit, double ground_scale) {
    // The estimate scale, to be multiplied by a distance and shifted right by 16. Dividing by √2
    // keeps a Manhattan distance from exceeding the straight-line one, and ground_scale shrinks
    // the unit away from the equator. A result that is not positive, NaN included, gives 0.
    double ak = std::trunc(double(distance_weight) / std::sqrt(2.0) * unit * ground_scale * 58982.4 / 255);
    return ak > 0 ? uint32_t(ak) : 0;
}

}  // namespace

// The same scale the search uses, for a given ground scale, which is 1 at the equator.
uint32_t CRouter::heuristic_scale(uint32_t distance_weight, double ground_scale) {
    return scale_of(distance_weight, equator_unit(), ground_scale);
}

bool CRouter::search_path(Road_graph& graph, Vertex_path& out, obj_id start_road, const std::vector<uint32_t>& starts,
                          uint32_t& vertex_count, uint32_t uturn_mult, uint32_t uturn_time, uint32_t uturn_dist,
                          uint8_t allow_prohibited_uturns, Endfun& endfun, Route_progress* request,
                          int32_t leg_index, int32_t leg_count, const Abort_flag* abort) {
    // Every plain start vertex begins at cost 0.
    std::vector<Search_start> costed;
    costed.reserve(starts.size());
    for (uint32_t v : starts) costed.push_back({v, 0});
    return search_costed_path(graph, out, start_road, costed, vertex_count, uturn_mult, uturn_time, uturn_dist,
                       allow_prohibited_uturns, endfun, request, leg_index, leg_count, abort);
}

bool CRouter::search_costed_path(Road_graph& graph, Vertex_path& out, obj_id start_road,
                                 const std::vector<Search_start>& starts, uint32_t& vertex_count, uint32_t uturn_mult,
                                 uint32_t uturn_time, uint32_t uturn_dist, uint8_t allow_prohibited_uturns,
                                 Endfun& endfun, Route_progress* request, int32_t leg_index, int32_t leg_count,
                                 const Abort_flag* abort) {
    bool found = false;
    // Any exception is reported and ends the search as not found. The cleanup below runs either
    // way.
    try {
        found = run_search(graph, out, start_road, starts, vertex_count, uturn_mult, uturn_time, uturn_dist,
                           allow_prohibited_uturns, endfun, request, leg_index, leg_count, abort);
    } catch (const std::exception& e) {
        report_exception(std::string("CRouter::search_path(): ") + e.what());
        found = false;
    } catch (...) {
        report_exception("CRouter::search_path(): unknown exception");
        found = false;
    }
    // The arena sizes are recorded before the arenas are freed. After freeing, the memory counter
    // reports only what search_chunks_ keeps.
    last_arena_bytes_ = table_arena_.memory() + state_arena_.memory();
    table_arena_.free(nullptr);
    state_arena_.free(nullptr);
    graph.release_cursors();
    Cache_manager::instance().set_counter(search_memory_counter(), search_chunks_.kept_bytes());
    return found;
}

bool CRouter::run_search(Road_graph& graph, Vertex_path& out, obj_id start_road,
                         const std::vector<Search_start>& starts, uint32_t& vertex_count, uint32_t uturn_mult,
                         uint32_t uturn_time, uint32_t uturn_dist, uint8_t allow_prohibited_uturns, Endfun& endfun, Route_progress* request, int32_t leg_index,
                         int32_t leg_count, const Abort_flag* abort) {
    // The flag is read with acquire ordering, and a null flag never aborts.
    auto aborted = [abort] { return abort && abort->load(std::memory_order_acquire) != 0; };
    auto report = [&](double fraction) {
        if (request) request->notify_leg_progress(1, leg_index, leg_count, fraction);
    };
    last_expansions_ = 0;
    last_arena_bytes_ = 0;
    if (aborted()) return false;
    report(0.0);

    Cache_manager& caches = Cache_manager::instance();
    const size_t counter = search_memory_counter();
    // A fixed figure is reported while the arenas are set up. The real size replaces it at each
    // progress step.
    caches.set_counter(counter, announced_memory);
    table_arena_.init(arena_chunk, Chunk_stash::allocate, Chunk_stash::free, &search_chunks_);
    state_arena_.init(arena_chunk, Chunk_stash::allocate, Chunk_stash::free, &search_chunks_);
    if (aborted()) return false;

    const Routing_params& params = routing_params();
    const Layer_weight_table& layers = Layer_weight_table::instance();
    const uint32_t distance_weight = params.distance_weight;
    const uint32_t ipm_layer = params.ipm_layer_id;

    // The target box anchors both the estimate and the layer distance limits, while the start box
    // is used only for the limits.
    const Map_rect target_box = endfun.bounds();
    std::vector<uint32_t> target_list;
    endfun.targets(target_list);
    Map_rect start_box = Map_rect::empty_box();
    for (const Search_start& start : starts) {
        // Start vertices outside the graph are left out of the box and, below, out of the search.
        if (start.vertex >= graph.vertex_count()) continue;
        Vertex_record r = graph.vertex(start.vertex);
        start_box.widen(r.x, r.y);
    }

    // The estimate takes a map unit's ground length at the larger latitude
    // of the vertex and the target box, so that it never exceeds the true
    // remaining cost away from the equator.
    const bool estimate = heuristic_enabled_ && distance_weight != 0 && !target_box.empty();
    const int64_t box_abs_y =
        target_box.empty() ? 0 : std::max(std::llabs(int64_t(target_box.min_y)), std::llabs(int64_t(target_box.max_y)));
    // Every vertex no farther from the equator than the target box shares
    // the box's scale: worked out once, not per vertex.
    const double unit = equator_unit();
    const uint64_t box_scale = estimate ? scale_of(distance_weight, unit, ground_scale_at(box_abs_y)) : 0;
    // A zero distance gives 0, so a vertex inside the target box gets no estimate. A vertex
    // farther from the equator than the box gets a scale worked out at its own latitude, and h is
    // scale × distance >> 16.
    auto heuristic = [&](int32_t y, uint32_t d) -> uint32_t {
        if (!estimate || d == 0) return 0;
        const int64_t abs_y = std::llabs(int64_t(y));
        const uint64_t ak =
            abs_y <= box_abs_y ? box_scale : scale_of(distance_weight, unit, ground_scale_at(abs_y));
        return uint32_t((ak * uint64_t(d)) >> 16);
    };

    const uint32_t n_vertices = graph.vertex_count();
    // One pointer per vertex, all null until the vertex is reached. There is at least one slot, so
    // an empty graph still allocates.
    auto** table = static_cast<State**>(table_arena_.allocate(sizeof(State*) * std::max<uint32_t>(n_vertices, 1)));
    if (!table) throw std::bad_alloc();
    std::memset(table, 0, sizeof(State*) * std::max<uint32_t>(n_vertices, 1));
    Search_heap heap(table_arena_, table);
    auto new_state = [&](uint32_t v, uint32_t predecessor, uint32_t g, uint32_t h) {
        auto* s = static_cast<State*>(state_arena_.allocate(sizeof(State)));
        if (!s) throw std::bad_alloc();
        *s = {predecessor, g, h, not_in_heap};
        table[v] = s;
        heap.push(v);
    };
    for (const Search_start& start : starts) {
        const uint32_t v = start.vertex;
        if (v >= n_vertices) continue;
        if (State* known = table[v]) {
            // Two departures reach one vertex: the cheaper counts.
            if (start.g < known->g) {
                known->g = start.g;
                // Nothing has been popped yet, so known is still in the heap and its heap_pos is
                // valid.
                heap.sift_up(known->heap_pos);
            }
            continue;
        }
        Vertex_record r = graph.vertex(v);
        new_state(v, no_vertex, start.g, heuristic(r.y, box_distance(r.x, r.y, target_box)));
    }

    // With no request the step is 0, which gives the all-ones mask.
    const uint32_t mask = search_progress_mask(n_vertices, request ? request->progress_step() : 0);
    uint32_t count = 0;

    // The path to the end found, start vertex first; none when the end is
    // reached along the start's own edge (a direct end).
    auto finish = [&](uint32_t expansions) {
        report(1.0);
        const uint32_t end = endfun.result();
        uint32_t vertices = 0;
        // The path is read back through the predecessors, from the end to a start whose
        // predecessor is no_vertex, and then reversed. out is appended to, never cleared.
        if (end != no_vertex && end < n_vertices && table[end]) {
            const size_t first = out.size();
            uint32_t v = end;
            for (;;) {
                out.push_back({v, table[v]->g, -1});
                ++vertices;
                uint32_t p = table[v]->predecessor;
                if (p == no_vertex) break;
                v = p;
            }
            std::reverse(out.begin() + std::ptrdiff_t(first), out.end());
        }
        vertex_count = vertices;
        last_expansions_ = expansions;
        return true;
    };

    // With no u-turn penalty, only the no-u-turn flag makes a test worth doing.
    const bool uturns_neutral = uturn_mult <= 1 && uturn_time == 0 && uturn_dist == 0;
    // The roads of the edges out of one vertex, read once for all the edges
    // tested against them: the edges out of a vertex share its predecessor.
    std::vector<obj_id> back_roads;
    uint32_t back_roads_of = no_vertex;
    // Whether taking edge `e` (record `ref`, on `layer`, flags `flags`) out
    // of `u`, reached from `pred`, turns back onto the road it came by.
    // `moved` tells that the edge cursor left `ref`'s record meanwhile.
    auto is_uturn = [&](Edge_ref ref, uint32_t u_pred, uint32_t layer, uint16_t flags, bool& moved) {
        if (layer == ipm_layer) return false;
        // When a penalty is set, every edge is tested. When none is set, only flagged edges are
        // tested, and only when prohibited u-turns are not allowed.
        const bool make_test = uturns_neutral ? (!allow_prohibited_uturns && (flags & edge_no_u_turn)) : true;
        if (!make_test) return false;
        const obj_id road = graph.road_id(ref);
        // At a start vertex, the road the vehicle came by is the start road.
        if (u_pred == no_vertex) return road == start_road;
        // The roads of the predecessor's outgoing edges are read once per predecessor. Reading
        // them moves the edge cursor, which moved reports.
        if (u_pred != back_roads_of) {
            back_roads.clear();
            Edge_range back = graph.edges_of(u_pred);
            for (uint32_t b = back.begin; b < back.end; ++b) back_roads.push_back(graph.road_id(b));
            back_roads_of = u_pred;
            moved = true;
        }
        return std::find(back_roads.begin(), back_roads.end(), road) != back_roads.end();
    };
    // The cost of driving `share` of edge `e` (record `ref`, just read) out
    // of a vertex reached from `u_pred` (a u-turn's added time and distance
    // counted whole); false when the edge may not be taken there.
    auto step_cost = [&](uint32_t e, Edge_ref ref, uint32_t u_pred, double share, uint32_t& c) {
        const uint32_t layer = ref.layer();
        const uint16_t flags = ref.flags();
        const uint32_t len = ref.length();
        bool moved = false;
        const bool uturn = is_uturn(ref, u_pred, layer, flags, moved);
        // A flagged u-turn is refused unless prohibited u-turns are allowed.
        if (uturn && !allow_prohibited_uturns && (flags & edge_no_u_turn)) return false;
        // ref was read before is_uturn moved the cursor, so it is read again.
        if (moved) ref = graph.edge(e);
        if (share >= 1) {
            if (uturn)
                c = uturn_mult *
                    (graph.cost(e, ref, uturn_time) + uint32_t((uint64_t(len + uturn_dist) * distance_weight) >> 8));
            else
                c = graph.cost(e, ref, 0) + uint32_t((uint64_t(len) * distance_weight) >> 8);
            return true;
        }
        const uint32_t whole = graph.cost(e, ref, 0) + uint32_t((uint64_t(len) * distance_weight) >> 8);
        // A partial edge is priced as that share of the whole cost, rounded, and a negative share
        // counts as 0. For example, whole 1000 and share 0.25 give 250.
        const double part = std::round(double(whole) * std::max(share, 0.0));
        c = part >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(part);
        if (uturn) {
            // The u-turn's extra cost, from uturn_time plus the weighted uturn_dist, is added in
            // full before multiplying.
            const uint32_t added = (graph.cost(e, ref, uturn_time) - graph.cost(e, ref, 0)) +
                                   uint32_t((uint64_t(uturn_dist) * distance_weight) >> 8);
            c = uturn_mult * (c + added);
        }
        return true;
    };

    for (;;) {
        if (heap.empty()) {
            // An empty heap still ends in success when an end was offered along the way.
            if (endfun.found()) return finish(count);
            last_expansions_ = count;
            return false;
        }
        // The abort flag is checked every 1024 expansions.
        if ((count & 1023) == 0 && aborted()) {
            last_expansions_ = count;
            return false;
        }
        // complete() is given the smallest key still queued, before that vertex is popped.
        if (endfun.complete(heap.key(heap.top()))) return finish(count);
        uint32_t u = heap.pop();
        State* su = table[u];
        if (const std::vector<Arrival>* arrivals = endfun.arrivals(u)) {
            // The route point lies on edges out of u: the part of each up to
            // the point is an end, priced like any step (u-turns too).
            for (const Arrival& a : *arrivals) {
                if (a.edge >= graph.edge_count()) continue;
                const Edge_ref ref = graph.edge(a.edge);
                // Edges with no speed are never driven, whether as ends or as steps.
                if (graph.time_factor(a.edge, ref) == no_speed_factor) continue;
                uint32_t c = 0;
                if (!step_cost(a.edge, ref, su->predecessor, a.share, c)) continue;
                // The sum is taken in 64 bits and saturated, so a large g cannot wrap.
                const uint64_t total = uint64_t(su->g) + c;
                endfun.offer(u, total > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(total));
            }
        } else if (endfun.test(u, su->g)) {
            // count + 1 counts this vertex as expanded.
            return finish(count + 1);
        }
        ++count;
        const uint32_t g_u = su->g;
        const uint32_t pred = su->predecessor;
        Edge_range range = graph.edges_of(u);
        for (uint32_t e = range.begin; e < range.end; ++e) {
            const Edge_ref ref = graph.edge(e);
            if (graph.time_factor(e, ref) == no_speed_factor) continue;
            const uint32_t w = ref.target();
            const uint32_t layer = ref.layer();
            if (w >= n_vertices) continue;
            Vertex_record rw = graph.vertex(w);
            // A non-zero distance limit prunes edges whose target is at least twice the limit from
            // both boxes, and doubles the cost of those at least the limit from both. For example,
            // with limit 100, distances 150 and 300 double the cost, and 250 and 300 drop the
            // edge.
            const uint32_t limit = layers.entry(layer).distance_limit;
            const uint32_t d_target = box_distance(rw.x, rw.y, target_box);
            uint32_t d_start = 0;
            if (limit != 0) {
                d_start = box_distance(rw.x, rw.y, start_box);
                if (uint64_t(d_target) >= 2ull * limit && uint64_t(d_start) >= 2ull * limit) continue;
            }
            uint32_t c = 0;
            if (!step_cost(e, ref, pred, 1.0, c)) continue;
            if (limit != 0 && d_target >= limit && d_start >= limit) c = 2 * c;
            const uint32_t g_w = g_u + c;
            State* sw = table[w];
            if (!sw) {
                new_state(w, u, g_w, heuristic(rw.y, d_target));
            } else if (g_w < sw->g) {
                sw->predecessor = u;
                sw->g = g_w;
                if (sw->heap_pos != not_in_heap)
                    heap.sift_up(sw->heap_pos);
                else
                    heap.push(w);
            }
        }
        // Every mask + 1 expansions, the memory counter gets the arenas' real size, and progress
        // is reported as expansions over vertices.
        if ((count & mask) == 0) {
            caches.set_counter(counter, table_arena_.memory() + state_arena_.memory());
            report(double(count) / double(n_vertices));
        }
    }
}

}  // namespace navcore
