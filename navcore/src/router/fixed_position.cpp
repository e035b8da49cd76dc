#include "navcore/router/fixed_position.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <set>

#include "navcore/env.h"
#include "navcore/router/map_fixed_pos.h"
#include "navcore/store2/dataset_tables.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/path_query.h"
#include "navcore/store2/sp_index.h"
#include "platform/log.h"

namespace navcore {
namespace {

struct Id_text {
    char text[24];
    explicit Id_text(obj_id id) { std::snprintf(text, sizeof text, "%016" PRIx64, uint64_t(id)); }
};

// The heading score of a right angle between the travel and an edge.
constexpr int32_t right_angle_score = 1000;

// Metres per map unit east-west at p.
double metres_per_unit(Map_point p) { return map_dx_distance(1, p.x, p.y); }

int32_t units_for(double metres, Map_point p) { return int32_t(metres / metres_per_unit(p)); }

Map_point first_point(const Mm_edge& e) { return {e.segments.front().x0, e.segments.front().y0}; }
Map_point last_point(const Mm_edge& e) {
    const Mm_segment& s = e.segments.back();
    return {int32_t(uint32_t(s.x0) + uint32_t(s.dx)), int32_t(uint32_t(s.y0) + uint32_t(s.dy))};
}

// The graph vertices at the polyline's ends. A one-way road drawn against
// its travel has its polyline reversed, and so its nodes.
int32_t first_node(const Mm_edge& e) { return e.forward_allowed ? e.begin_node : e.end_node; }
int32_t last_node(const Mm_edge& e) { return e.forward_allowed ? e.end_node : e.begin_node; }

bool inside(const Map_rect& r, Map_point p) {
    return r.min_x <= p.x && p.x <= r.max_x && r.min_y <= p.y && p.y <= r.max_y;
}

Map_rect square(Map_point p, int32_t half) {
    auto clip = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return {clip(int64_t(p.x) - half), clip(int64_t(p.y) - half), clip(int64_t(p.x) + half), clip(int64_t(p.y) + half)};
}

bool listed(const Mm_edge_list& list, obj_id id) {
    return std::any_of(list.begin(), list.end(), [id](const Mm_edge& e) { return e.edge_id == id; });
}

// Appends the road path's candidate unless it has no graph edge or is
// listed already; null when nothing was appended.
Mm_edge* append(Mm_edge_list& list, obj_id id, const char* who) {
    const Map_path& path = Env_ref::get().dataset->objects().get_path(id);
    if (path.forward_edge() == -1 && path.backward_edge() == -1) return nullptr;
    Id_text text(id);
    if (listed(list, id)) {
        platform::log_printf("%s::insert(%s) : already inserted", who, text.text);
        return nullptr;
    }
    platform::log_printf("%s::insert(%s)", who, text.text);
    list.emplace_back(id);
    list.back().load_geometry(path);
    return &list.back();
}

class Inserter_sink final : public Region_sink {
public:
    explicit Inserter_sink(Mm_inserter& inserter) : inserter_(inserter) {}
    bool add(obj_id path) override {
        inserter_.insert(path);
        return true;
    }

private:
    Mm_inserter& inserter_;
};

// The road layers, less those the spatial index serves from its box cache,
// of every open database.
void search_paths(const Map_rect& r, Mm_inserter& inserter) {
    Shared_ptr<Global_dataset> dataset = Env_ref::get().dataset;
    if (!dataset) return;
    const std::set<obj_id> layers = dataset->find_layers([](std::string_view name, const Layer_record& record) {
        return record.type == 2 && !country_or_region_layer_p(name);
    });
    if (layers.empty()) return;
    Spatial_query query(r.min_x, r.min_y, r.max_x, r.max_y);
    Inserter_sink sink(inserter);
    dataset->sp_index().region_query(query, open_db_slots(dataset->pager()), layers, sink, false);
}

void link_log(const Mm_edge& e, const char* side, const Map_rect& r) {
    Id_text text(e.edge_id);
    platform::log_printf("   Edge %s link to %s = {x=(%d,%d), y=(%d,%d)}", text.text, side, r.min_x, r.max_x, r.min_y,
                         r.max_y);
}

}  // namespace

void main_search_inserter::insert(obj_id path) { append(list_, path, "main_search_inserter"); }

void linked_search_inserter::insert(obj_id path) {
    Mm_edge* e = append(list_, path, "linked_search_inserter");
    if (!e) return;
    const bool two_way = e->forward_allowed && e->backward_allowed;
    const Map_point first = first_point(*e), last = last_point(*e);
    Id_text text(path);
    platform::log_printf("   edge = %s, %s, begin = (%d,%d), end = (%d,%d)", text.text, two_way ? "twoway" : "oneway",
                         first.x, first.y, last.x, last.y);
    if (inside(rect_, first) && node_ == first_node(*e)) {
        platform::log_printf("      begin is linked");
        e->link_end = link_end_;
        e->link_kind = Mm_edge::begin_end;
        e->direction = 1;
    } else if (two_way && inside(rect_, last) && node_ == last_node(*e)) {
        platform::log_printf("     end is linked");
        e->link_end = link_end_;
        e->link_kind = Mm_edge::end_end;
        e->direction = 0;
    } else {
        platform::log_printf("     not linked");
        list_.pop_back();
    }
}

obj_id CFixedPosition::match(Map_point& pos, float& heading, bool use_heading) {
    pos_ = pos;
    heading_ = heading;
    if (linked_search(pos, heading, use_heading)) {
        ++linked_matches_;
        return list_.front().edge_id;
    }
    ++main_searches_;
    return main_search(pos, heading, use_heading) ? list_.front().edge_id : 0;
}

bool CFixedPosition::linked_search(Map_point& pos, float& heading, bool use_heading) {
    if (list_.empty()) return false;
    for (Mm_edge& e : list_) e.evaluate(pos.x, pos.y, heading, use_heading, false);
    Mm_edge& current = list_.front();
    const obj_id previous = current.edge_id;
    const int32_t key = current.pos_class;
    current.link_end = key;
    current.link_kind = key;
    list_.sort(linked_edge_less{key});  // stable
    platform::log_printf(" linked_edge_less sorted");
    for (const Mm_edge& e : list_) platform::log_printf("      %s", Id_text(e.edge_id).text);
    prefer_nearer_joined_edge(pos);
    if (list_.front().edge_id != previous) {
        list_.erase(std::next(list_.begin()), list_.end());
        link_edges();
    }
    const Mm_edge& best = list_.front();
    if (!(best.forward_allowed && best.backward_allowed)) {
        const float turn = std::fabs(heading - best.heading);
        constexpr float pi = std::numbers::pi_v<float>;
        if (pi / 2 < turn && turn < 3 * pi / 2) return false;
    }
    if (MapFixedPos_t::corridor() / metres_per_unit(pos) < best.dist) return false;
    const Mm_segment& s = best.segments[size_t(best.nearest)];
    pos = {s.proj_x, s.proj_y};
    heading = best.heading;
    return true;
}

// The ordering trusts the side of the current edge that the position
// projects to. A vehicle that left the edge sideways (a road leaving at a
// sharp angle, or a short edge left across) still projects inside it, or
// onto its other end, and the ordering would keep the edge (or pick one
// at that end) until the position is a corridor away. So an edge whose
// points the position projects between, heading within a right angle of
// the travel, and more than the link square nearer than the ordering's
// choice goes first: the nearest such.
void CFixedPosition::prefer_nearer_joined_edge(Map_point pos) {
    const float margin = float(link_square_m / metres_per_unit(pos));
    auto nearer = list_.end();
    float bound = list_.front().dist - margin;
    for (auto it = std::next(list_.begin()); it != list_.end(); ++it) {
        if (it->off_end || it->score > right_angle_score || !(it->dist < bound)) continue;
        nearer = it;
        bound = it->dist;
    }
    if (nearer == list_.end()) return;
    platform::log_printf(" nearer joined edge %s", Id_text(nearer->edge_id).text);
    list_.splice(list_.begin(), list_, nearer);
}

bool CFixedPosition::main_search(Map_point& pos, float& heading, bool use_heading) {
    const int32_t r = units_for(main_search_m, pos);
    list_.clear();
    main_search_inserter inserter(list_);
    search(pos, r, inserter);
    if (list_.empty()) return false;
    for (Mm_edge& e : list_) e.evaluate(pos.x, pos.y, heading, use_heading, true);
    list_.sort(by_distance);
    int32_t i = 0;
    for (Mm_edge& e : list_) e.rank = i++;
    if (use_heading) {
        list_.sort(by_score);
        i = 0;
        for (Mm_edge& e : list_) e.rank += i++;
    }
    list_.sort(by_rank);
    const Mm_edge& best = list_.front();
    if (!(best.dist < float(r))) return false;
    const Mm_segment& s = best.segments[size_t(best.nearest)];
    pos = {s.proj_x, s.proj_y};
    heading = best.heading;
    list_.erase(std::next(list_.begin()), list_.end());
    link_edges();
    return true;
}

void CFixedPosition::link_edges() {
    if (list_.empty()) return;
    const int32_t c = units_for(link_square_m, pos_);
    // Copied: the searches append to the list.
    const Mm_edge current = list_.front();
    const Map_rect begin = square(first_point(current), c);
    link_log(current, "begin", begin);
    linked_search_inserter at_begin(list_, begin, Mm_edge::begin_end, first_node(current));
    search(begin, at_begin);
    const Map_rect end = square(last_point(current), c);
    link_log(current, "end", end);
    linked_search_inserter at_end(list_, end, Mm_edge::end_end, last_node(current));
    search(end, at_end);
    // Through short edges to what lies beyond them, including edges this
    // loop appends: the connectors at junctions, and any road piece shorter
    // than the link square (a few metres between two junctions), which
    // lies inside the junction as the vehicle crosses it; otherwise the
    // roads beyond it would be no candidates until it was matched itself.
    for (auto it = std::next(list_.begin()); it != list_.end(); ++it) {
        if (!(it->total_len < std::max(short_edge_units, float(c)))) continue;
        const bool joined_at_end = it->link_kind == Mm_edge::end_end;
        const Map_rect far = square(joined_at_end ? first_point(*it) : last_point(*it), c);
        link_log(*it, joined_at_end ? "begin" : "end", far);
        linked_search_inserter beyond(list_, far, it->link_end, joined_at_end ? first_node(*it) : last_node(*it));
        search(far, beyond);
    }
}

void CFixedPosition::search(Map_point p, int32_t half, Mm_inserter& inserter) {
    platform::log_printf("CFixedPosition::search(%d %d, %d)", p.x, p.y, half);
    search_paths(square(p, half), inserter);
}

void CFixedPosition::search(const Map_rect& r, Mm_inserter& inserter) {
    platform::log_printf("CFixedPosition::search(%d %d %d %d)", r.min_x, r.min_y, r.max_x, r.max_y);
    search_paths(r, inserter);
}

}  // namespace navcore
