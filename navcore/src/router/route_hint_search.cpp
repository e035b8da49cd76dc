/*
 * Finds the best road piece near a key point to link a route hint to. find_route_hint_edges first
 * runs a region query over the given rectangle on the hint layers. Only if no piece wins does it
 * fall back to a nearest-first walk of the path index. Every road found reaches score_road_path
 * through Router_hint_sink, which projects the origin onto each piece of the road's single
 * polyline. The lowest-weight candidate is kept in the shared Hint_search_state entry. Weight is
 * distance, plus a heading penalty when a heading is valid; jam records and passability decide
 * which travel directions are open.
 */
#include "navcore/router/route_hint_search.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_set>

#include "navcore/assert.h"
#include "navcore/env.h"
#include "navcore/mutex.h"
#include "navcore/router/key_point.h"
#include "navcore/store2/dataset_tables.h"
#include "navcore/store2/distance_query.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/jam_table.h"
#include "navcore/store2/map_block.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/obj_page_source.h"
#include "navcore/store2/path_box_reader.h"
#include "navcore/store2/path_query.h"
#include "navcore/store2/sp_index.h"
#include "navcore/store2/store_pager.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace navcore {
namespace {

constexpr float pi_f = 3.14159265358979323846f;
constexpr float two_pi_f = 6.28318530717958647692f;
constexpr float heading_tolerance = 0.5235988f;  // 30 degrees
constexpr float heading_penalty = 500.0f;        // per radian beyond it

// Into [-pi, pi), as the weights were tuned with.
float wrap_signed(float a) { return ((a + pi_f) - two_pi_f * std::floor((a + pi_f) / two_pi_f)) - pi_f; }

// Writes the id as 16 zero-padded hex digits into the caller's buffer and returns a pointer into
// that buffer.
const char* id_text(obj_id id, char (&buf)[24]) {
    std::snprintf(buf, sizeof buf, "%016" PRIx64, uint64_t(id));
    return buf;
}

// Whether travel along (`forward`) or against the road's points is open:
// a present jam record decides by its speed, else the map's passability.
bool open_direction(const Hint_search_state& state, const Map_path& path, bool forward) {
    if (state.jams) {
        if (const Jam_table::Value* value = state.jams->find(path.traffic_source_id())) {
            const uint8_t* record = value->data() + (forward ? Jam_table::forward_record : Jam_table::backward_record);
            // A zero first byte leaves the decision to the map's passability below; otherwise the
            // second byte decides.
            if (record[0] != 0) return record[1] != 0;
        }
    }
    return forward ? path.forward_passable() : path.backward_passable();
}

// Adds the full |phi| times 500, but only once |phi| reaches the tolerance. For example, distance
// 20 with phi 1.0 gives 520, while phi 0.4 gives 20.
float direction_weight(const Hint_search_state& state, float distance, float phi) {
    float w = std::fabs(distance);
    if (state.heading_valid && std::fabs(phi) >= heading_tolerance) w += std::fabs(phi) * heading_penalty;
    return w;
}

// Routes region-query hits into the hint sink. Because Router_hint_sink returns true, add never
// stops the query early.
class Hint_region_sink final : public Region_sink {
public:
    explicit Hint_region_sink(Hint_search_state& state) : state_(state) {}
    bool add(obj_id path) override { return Router_hint_sink(state_, path); }

private:
    Hint_search_state& state_;
};

// Pushes every path record of the page's lists on `layers` with the squared
// distance from the origin to its box; each path once.
void push_page_paths(Global_dataset& dataset, const std::set<obj_id>& layers, const uint8_t* data, uint32_t dlen,
                     Page_id page, Map_point origin, NN_path_queue& queue, std::unordered_set<obj_id, Obj_id_hash>& seen,
                     int32_t& counter) {
    // A page whose leaf fails to decode adds nothing.
    Path_leaf leaf;
    if (!Path_leaf::decode(data, dlen, leaf)) return;
    const uint32_t slot = page_id_db_slot(page);
    Store2_pager& pager = dataset.pager();
    const uint8_t* bytes = pager.pin_page(page);
    // Keeps the page pinned for the whole scan; the guard unpins it on every return path,
    // including the early returns below.
    struct Unpin {
        Store2_pager& pager;
        Page_id page;
        ~Unpin() { pager.unpin_page(page, false, uint32_t(platform::tick_count_ms())); }
    } unpin{pager, page};
    // Caps the view at the slot's page size even when the page states a larger logical size.
    const uint32_t size = std::min(Store2_page(bytes).logical_size(), pager.page_size(slot));
    Map_block_page view(bytes, size);
    if (size < Map_block_fmt::list_table_offset || !view.valid()) return;
    Path_box_reader reader({}, [&](obj_id id, const Map_rect& box) {
        // seen stops a path that appears in several lists or pages from being queued twice.
        if (seen.insert(id).second) queue.push(rect_min_dist2(box, origin), id);
        return true;
    });
    const uint32_t lists = std::min(leaf.count, view.list_count());
    for (uint32_t i = 0; i < lists; ++i) {
        const int32_t index = leaf.layer_index(i);
        // Rebuilds the layer id from the leaf's index for this list and the slot shifted left by
        // 20, then maps it to a global id. An index of -1 gives invalid_obj_id, which passes only
        // if layers contains it.
        const obj_id layer =
            index == -1 ? invalid_obj_id : dataset.to_global_id(make_layer_obj_id(uint32_t(index), slot << 20));
        if (!layers.count(layer)) continue;
        uint32_t start, finish;
        if (!view.list_window(i, start, finish)) continue;
        Obj_page_source source(pager, page, start, finish, Record_window::map_block);
        Path_record_reader records(source);
        Packed_reader& packed = records.packed();
        // Reads records while the source stays in one chunk with bytes left; counter counts each
        // record read.
        while (packed.chunk_count() == 1 && packed.chunk_remaining() > 0 &&
               records.read_record(reader, view.list_layer(i)))
            ++counter;
    }
}

// The unbounded nearest-first walk over the routing database's path index:
// at most 64 paths reach the sink, nearest first.
void nearest_roads(Global_dataset& dataset, Hint_search_state& state, uint32_t routing_db,
                   const std::set<obj_id>& layers) {
    platform::log_printf("find_route_hint_edges(): nearest-neighbour search around (%d %d)", state.origin.x,
                         state.origin.y);
    // The spatial index's mutex is held for the whole walk.
    Unique_lock lock(dataset.sp_index().mutex());
    Distance_query query(state.origin.x, state.origin.y, std::numeric_limits<double>::infinity());
    Path_query paths(dataset, false, query, {routing_db}, layers);
    std::unordered_set<obj_id, Obj_id_hash> seen;
    NN_path_queue queue(state, NN_path_queue::hint_search_max_paths, query.max_priority());
    // step is repeated until it returns false; all the work happens in the callback.
    while (paths.step([&](const uint8_t* data, uint32_t dlen, Page_id page, const Map_rect&, uint64_t bound,
                          int32_t& counter) {
        // When queue.page rejects the page by its bound, the callback returns false without
        // reading the page.
        if (!queue.page(page, bound)) return false;
        push_page_paths(dataset, layers, data, dlen, page, state.origin, queue, seen, counter);
        return true;
    })) {
    }
}

}  // namespace

// Takes the same path as the region sink: score the road and go on.
bool Hint_search_state::take_path(obj_id path) { return Router_hint_sink(*this, path); }

std::set<obj_id> hint_search_layers(const Global_dataset& dataset, int32_t mode, bool allow_ipm_finish) {
    // Any mode other than start, via or finish fails the assertion.
    if (mode != int32_t(Hint_mode::start) && mode != int32_t(Hint_mode::via) && mode != int32_t(Hint_mode::finish))
        NAVCORE_ASSERT(false);
    // Start points, or any mode when allow_ipm_finish is set, use every type-2 layer. Otherwise
    // via and finish leave out the "road ipm" and "road service & parking" layers.
    const bool all = mode == int32_t(Hint_mode::start) || allow_ipm_finish;
    return dataset.find_layers([all](std::string_view name, const Layer_record& record) {
        return record.type == 2 && (all || (name != "road ipm" && name != "road service & parking"));
    });
}

Hint_entry find_route_hint_edges(int32_t mode, bool allow_ipm_finish, const Map_rect& rect, const Key_point& point,
                                 const Shared_ptr<CRouter>& crouter, uint32_t hint_param1, uint32_t flags,
                                 float heading, uint32_t routing_db) {
    Shared_ptr<Global_dataset> dataset = Env_ref::get().dataset;
    NAVCORE_ASSERT(dataset);
    const std::set<obj_id> layers = hint_search_layers(*dataset, mode, allow_ipm_finish);

    Hint_search_state state;
    state.origin = {point.x, point.y};
    state.hint_param1 = hint_param1;
    // flags packs heading_valid in its low byte and second_flag in the next byte.
    state.heading_valid = uint8_t(flags & 0xFF);
    state.second_flag = uint8_t(flags >> 8 & 0xFF);
    state.heading = heading;
    state.crouter = crouter;
    // Jam data is used only when a jam table reference exists; without it open_direction relies on
    // passability alone.
    if (const Shared_ptr<Jam_table_ref>& jams = Env_ref::get().jam_table_ref) state.jams = jams->get();
    state.objects = &dataset->objects();

    // With no layers no search runs, and the default entry is returned.
    if (!layers.empty()) {
        Spatial_query square(rect.min_x, rect.min_y, rect.max_x, rect.max_y);
        Hint_region_sink sink(state);
        dataset->sp_index().region_query(square, {routing_db}, layers, sink, false);
        // The nearest-first walk runs only when no piece in the rectangle set the entry.
        if (!state.entry.valid) nearest_roads(*dataset, state, routing_db, layers);
    }

    const Hint_entry& e = state.entry;
    platform::log_printf(
        "find_route_hint_edges(): origin (%d %d), best entry: np (%d %d), np_kind %d, u %f, ns1 %d, ns2 %d",
        state.origin.x, state.origin.y, e.np.x, e.np.y, e.np_kind, double(e.u), e.ns1, e.ns2);
    return e;
}

bool Router_hint_sink(Hint_search_state& state, obj_id road) {
    // Uses the state's object store when set, else the dataset's.
    Map_objects& objects = state.objects ? *state.objects : Env_ref::get().dataset->objects();
    score_road_path(state, objects.get_path(road));
    return true;
}

void score_road_path(Hint_search_state& state, const Map_path& path) {
    const std::vector<Map_path_segment>& segments = path.parts;
    if (segments.empty()) NAVCORE_ASSERT(segments.size() == 1);
    // A road with more than one part is logged and skipped. For a single-part road, each
    // consecutive pair of points is scored as piece i, counted from 0.
    if (segments.size() > 1) {
        char buf[24];
        platform::log_printf("Router_hint_sink(): road network path %s has %d segments", id_text(path.id, buf),
                             int(segments.size()));
        return;
    }
    const std::vector<Map_point>& points = segments[0].points;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        find_route_hint_edges_cb(state, path, points[i], points[i + 1], int32_t(i));
}

void find_route_hint_edges_cb(Hint_search_state& state, const Map_path& path, Map_point a, Map_point b,
                              int32_t piece) {
    // Skipping zero-length pieces also keeps den below from being zero.
    if (a == b) return;
    const Map_point o = state.origin;
    // The differences are taken in unsigned arithmetic, which wraps instead of overflowing.
    const int32_t dx = int32_t(uint32_t(b.x) - uint32_t(a.x)), dy = int32_t(uint32_t(b.y) - uint32_t(a.y));
    const float theta = float(std::atan2(double(dy), double(dx)));
    const float delta = wrap_signed(theta - state.heading);

    // u is the projection parameter along a->b: 0 at a, 1 at b. For example, a=(0,0), b=(10,0) and
    // origin (4,3) give 40/100 = 0.4 and np (4,0).
    const int64_t num = (int64_t(o.x) - a.x) * dx + (int64_t(o.y) - a.y) * dy;
    const int64_t den = int64_t(dx) * dx + int64_t(dy) * dy;
    const float u = float(num) / float(den);

    int32_t kind;
    Map_point np;
    // Only a strictly interior projection counts as inside. Otherwise the nearer endpoint is
    // taken, and b wins a tie.
    if (u > 0 && u < 1) {
        kind = np_inside;
        np = {int32_t(float(dx) * u + float(a.x)), int32_t(float(dy) * u + float(a.y))};
    } else {
        auto d2 = [&](Map_point p) {
            const int64_t ex = int64_t(o.x) - p.x, ey = int64_t(o.y) - p.y;
            return uint64_t(ex * ex) + uint64_t(ey * ey);
        };
        if (d2(b) <= d2(a)) {
            kind = np_second;
            np = b;
        } else {
            kind = np_first;
            np = a;
        }
    }
    const float distance = float(map_point_distance(o.x, o.y, np.x, np.y));

    // An edge of -1 means the road has no graph edge in that direction. A piece open in neither
    // direction is not a candidate.
    const bool forward_open = path.forward_edge() != -1 && open_direction(state, path, true);
    const bool backward_open = path.backward_edge() != -1 && open_direction(state, path, false);
    if (!forward_open && !backward_open) return;

    float weight;
    bool forward;
    if (state.heading_valid) {
        const float forward_weight = direction_weight(state, distance, delta);
        // Backward travel faces the opposite way, so its heading difference is shifted by pi and
        // wrapped again.
        const float backward_weight = direction_weight(state, distance, wrap_signed(delta + pi_f));
        if (forward_open && backward_open) {
            // On equal weights forward wins.
            forward = !(backward_weight < forward_weight);
        } else {
            forward = forward_open;
        }
        weight = forward ? forward_weight : backward_weight;
    } else {
        weight = std::fabs(distance);
        // Without a heading, the angle from a to the origin is compared with the piece's angle.
        // For a piece pointing east (theta 0), an origin below it gives a negative angle and picks
        // forward.
        if (forward_open && backward_open)
            forward = float(std::atan2(double(int64_t(o.y) - a.y), double(int64_t(o.x) - a.x))) < theta;
        else
            forward = forward_open;
    }
    if (weight < 0) platform::log_printf("find_route_hint_edges_cb(): weight < 0");

    Hint_entry& e = state.entry;
    // nearest holds the smallest distance over every piece scored, including pieces that do not
    // win.
    e.nearest = std::min(e.nearest, distance);
    // A piece replaces the entry only with a strictly lower weight, so the first of several equal
    // weights stays.
    if (e.valid && !(e.weight > weight)) return;
    e.road_id = path.id;
    e.edge_a = path.forward_edge();
    e.edge_b = path.backward_edge();
    e.valid = true;
    e.weight = weight;
    e.direction = forward ? 1 : 0;
    e.np_kind = kind;
    e.u = u;
    e.np = np;
    // ns1 and ns2 are the point indices around np: an inside point gives piece and piece+1, np at
    // b gives piece+1 twice, and np at a gives piece twice.
    e.ns1 = kind == np_second ? piece + 1 : piece;
    e.ns2 = kind == np_first ? piece : piece + 1;
    e.distance = int32_t(distance);
}

}  // namespace navcore
