/*
 * Turns extracted roads into a routing network for cars. road_rules uses the class table and a
 * road's tags to give it a layer, road kind, car directions and speeds. build_road_network cuts
 * each car road at its ends and at nodes used more than once, numbers those cut nodes as vertices
 * in Morton order, flags forks, and makes one directed edge per open direction, sorted by source
 * vertex. road_path_spec, graph_piece and road_graph_spec then turn pieces and edges into the
 * writer's paths and graph, and largest_component_share measures how strongly connected that graph
 * is.
 */
#include "mapbuild/road_network.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <unordered_map>

#include "mapbuild/fork_rule.h"
#include "navcore/geo_math.h"

namespace mapbuild {

using navcore::Map_point;

namespace {

// How a class lets cars in: yes unless an access tag closes it, no never, explicit_only only where
// an access tag opens it.
enum class Car { no, yes, explicit_only };

// One row of the class table: the highway value it matches, the layer drawn for it, its road kind,
// a default speed in km/h, its car rule, and whether it is one-way when no oneway tag says
// otherwise.
struct Class_rule {
    const char* highway;
    const char* layer;
    uint32_t kind;
    uint32_t kmh;
    Car car;
    bool implied_oneway;
};

// Row order matters: class_order ranks a layer by the index of its first row, so earlier rows
// count as more important roads.
const Class_rule class_rules[] = {
    {"motorway", "road freeway", 1, 120, Car::yes, true},
    {"trunk", "road major", 3, 100, Car::yes, false},
    {"primary", "road major", 3, 80, Car::yes, false},
    {"secondary", "road major other", 3, 70, Car::yes, false},
    {"tertiary", "road local connecting", 3, 60, Car::yes, false},
    {"unclassified", "road local HI", 3, 50, Car::yes, false},
    {"residential", "road local MI", 3, 40, Car::yes, false},
    {"living_street", "road local LI", 3, 20, Car::yes, false},
    {"road", "road local LI", 3, 30, Car::yes, false},
    {"motorway_link", "road slip", 6, 50, Car::yes, true},
    {"trunk_link", "road slip", 6, 50, Car::yes, false},
    {"primary_link", "road slip", 6, 50, Car::yes, false},
    {"secondary_link", "road slip", 6, 50, Car::yes, false},
    {"tertiary_link", "road slip", 6, 50, Car::yes, false},
    {"service", "road service & parking", 7, 20, Car::yes, false},
    {"track", "road country", 3, 20, Car::explicit_only, false},
    {"pedestrian", "road pedestrian zone", 9, 0, Car::no, false},
    {"footway", "road walkway", 10, 0, Car::no, false},
    {"steps", "road walkway", 10, 0, Car::no, false},
    {"path", "road walkway", 10, 0, Car::no, false},
    {"bridleway", "road trail", 10, 0, Car::no, false},
    {"cycleway", "road trail", 10, 0, Car::no, false},
};

// Layers of the built-in strategy that have a "(poor)" twin.
const char* const poor_layers[] = {"road freeway",          "road major",    "road major other",
                                   "road local connecting", "road local HI", "road local MI",
                                   "road local LI",         "road slip"};

// Country zone values with their km/h, checked by parse_maxspeed before it tries to read a number.
const std::pair<const char*, uint32_t> speed_zones[] = {
    {"CH:urban", 50}, {"CH:rural", 80},  {"CH:trunk", 100}, {"CH:motorway", 120}, {"LI:urban", 50},
    {"LI:rural", 80}, {"AT:urban", 50},  {"AT:rural", 100}, {"AT:trunk", 100},    {"AT:motorway", 130},
    {"DE:urban", 50}, {"DE:rural", 100}, {"DE:living_street", 7},
};

// A missing key and an empty value both give an empty string.
std::string tag_of(const std::map<std::string, std::string>& tags, const char* key) {
    auto it = tags.find(key);
    return it == tags.end() ? std::string() : it->second;
}

// True for a loose surface or a track grade 2 to 5; grade1, a hard or missing surface and no
// tracktype all count as paved.
bool unpaved(const std::map<std::string, std::string>& tags) {
    static const char* const surfaces[] = {"unpaved", "gravel", "fine_gravel", "compacted", "dirt", "earth",
                                           "ground",  "grass",  "sand",        "mud"};
    std::string surface = tag_of(tags, "surface");
    for (const char* s : surfaces)
        if (surface == s) return true;
    std::string grade = tag_of(tags, "tracktype");
    return grade == "grade2" || grade == "grade3" || grade == "grade4" || grade == "grade5";
}

// The most specific access tag present: whether it lets cars in, or
// nullopt when none is present.
std::optional<bool> car_access(const std::map<std::string, std::string>& tags) {
    // Keys run from most to least specific and the first present decides, so motorcar=yes with
    // access=no lets cars in; any value outside the closed list, such as "destination", counts as
    // allowed.
    for (const char* key : {"motorcar", "motor_vehicle", "vehicle", "access"}) {
        auto it = tags.find(key);
        if (it == tags.end()) continue;
        const std::string& v = it->second;
        return !(v == "no" || v == "private" || v == "agricultural" || v == "forestry" || v == "delivery" ||
                 v == "emergency");
    }
    return std::nullopt;
}

// Z-order key: spread moves bit k of a 32-bit value to bit 2k, so x fills the even bits and y the
// odd ones, and points close on the map mostly get close keys.
uint64_t morton(Map_point p) {
    auto spread = [](uint32_t v) {
        uint64_t x = v;
        x = (x | x << 16) & 0x0000FFFF0000FFFFull;
        x = (x | x << 8) & 0x00FF00FF00FF00FFull;
        x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Full;
        x = (x | x << 2) & 0x3333333333333333ull;
        x = (x | x << 1) & 0x5555555555555555ull;
        return x;
    };
    // Flipping the sign bit makes signed order match unsigned order: -1 becomes 0x7FFFFFFF and 0
    // becomes 0x80000000, so negative coordinates sort below positive ones.
    return spread(uint32_t(p.x) ^ 0x80000000u) | spread(uint32_t(p.y) ^ 0x80000000u) << 1;
}

// Sum of the segment distances, rounded to whole metres; 0 for a line of fewer than two points.
uint32_t length_of(std::span<const Map_point> points) {
    double m = 0;
    for (size_t i = 1; i < points.size(); ++i)
        m += navcore::map_point_distance(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    return uint32_t(std::llround(m));
}

// The point `metres` along a polyline from its first point (`from_begin`)
// or its last, the far end when the line is shorter.
Map_point point_along(std::span<const Map_point> points, bool from_begin, double metres) {
    size_t n = points.size();
    auto at = [&](size_t i) { return from_begin ? points[i] : points[n - 1 - i]; };
    double left = metres;
    for (size_t i = 1; i < n; ++i) {
        Map_point a = at(i - 1), b = at(i);
        double step = navcore::map_point_distance(a.x, a.y, b.x, b.y);
        // A zero-length step from repeated points never divides; 4 m left on a 10 m step gives t =
        // 0.4, the point four tenths of the way from a to b.
        if (step >= left && step > 0) {
            double t = left / step;
            return Map_point{int32_t(std::lround(a.x + t * (double(b.x) - a.x))),
                             int32_t(std::lround(a.y + t * (double(b.y) - a.y)))};
        }
        left -= step;
    }
    return at(n - 1);
}

// The first point of a polyline after its first (`from_begin`) or last
// point that lies elsewhere: the end of the piece a road leaves along.
Map_point next_point(std::span<const Map_point> points, bool from_begin) {
    const size_t n = points.size();
    const Map_point from = from_begin ? points[0] : points[n - 1];
    for (size_t i = 1; i < n; ++i) {
        const Map_point p = from_begin ? points[i] : points[n - 1 - i];
        // Repeated copies of the start point are skipped; a line whose points all coincide gives
        // that point back.
        if (!(p == from)) return p;
    }
    return from;
}

// How important a road is: the place of its layer in the class table, 0
// the most; a "(poor)" road is as important as its layer.
size_t class_order(const std::string& layer) {
    const std::string poor = " (poor)";
    // Only a " (poor)" suffix after some other text counts; "road local MI (poor)" has base "road
    // local MI", index 6.
    const bool is_poor = layer.size() > poor.size() && layer.compare(layer.size() - poor.size(), poor.size(), poor) == 0;
    const std::string base = is_poor ? layer.substr(0, layer.size() - poor.size()) : layer;
    for (size_t i = 0; i < std::size(class_rules); ++i)
        if (base == class_rules[i].layer) return i;
    // A layer not in the table ranks after every known one.
    return std::size(class_rules);
}

}  // namespace

// Each tag road_rules and its helpers look up in a road's tags.
const std::vector<const char*>& road_rule_keys() {
    static const std::vector<const char*> keys = {
        "oneway",   "junction",          "access",             "vehicle", "motor_vehicle", "motorcar",
        "maxspeed", "maxspeed:forward", "maxspeed:backward", "surface", "tracktype",     "service"};
    return keys;
}

const std::vector<std::string>& road_layer_names() {
    // Built once on first use: each distinct layer of the class table in table order, then the
    // poor twins, which cannot repeat a table layer since none of those ends in " (poor)".
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Class_rule& r : class_rules)
            if (std::find(out.begin(), out.end(), r.layer) == out.end()) out.push_back(r.layer);
        for (const char* l : poor_layers) out.push_back(std::string(l) + " (poor)");
        return out;
    }();
    return names;
}

std::optional<uint32_t> parse_maxspeed(const std::string& text, bool& known) {
    known = true;
    // A known value meaning no limit; road_rules then keeps the class's default speed.
    if (text == "none") return std::nullopt;
    if (text == "walk") return 6;
    for (const auto& [zone, kmh] : speed_zones)
        if (text == zone) return kmh;
    if (text == "DE:motorway") return std::nullopt;  // no general limit
    const char* begin = text.c_str();
    char* end = nullptr;
    // Only text starting with a digit is read, so "-5" or " 50" is not understood; end is read
    // only when the value is in range, which needs strtol to have run.
    long value = (!text.empty() && text[0] >= '0' && text[0] <= '9') ? std::strtol(begin, &end, 10) : 0;
    if (value > 0 && value < 1000) {
        std::string rest(end);
        if (rest.empty()) return uint32_t(value);
        // "50 mph" gives 50 × 1.609344 = 80.47, rounded to 80 km/h; any other suffix, such as "
        // km/h", is not understood.
        if (rest == " mph" || rest == "mph") return uint32_t(std::lround(value * 1.609344));
    }
    known = false;
    return std::nullopt;
}

uint8_t base_speed_of(uint32_t kmh) {
    // 50 km/h gives 13.89, rounded to 14; 0 km/h, a closed direction, clamps up to 1.
    long v = std::lround(kmh / 3.6);
    return uint8_t(std::clamp<long>(v, 1, 255));
}

Road_rules road_rules(const std::string& highway, const std::map<std::string, std::string>& tags,
                      uint32_t& unparsed) {
    Road_rules r;
    const Class_rule* rule = nullptr;
    for (const Class_rule& c : class_rules)
        if (highway == c.highway) rule = &c;
    // A highway value not in the table gives default rules: no layer, no car direction, speeds 0.
    if (!rule) return r;
    r.layer = rule->layer;
    r.road_kind = rule->kind;
    // Parking aisles keep the service layer but get road kind 8.
    if (rule->highway == std::string("service") && tag_of(tags, "service") == "parking_aisle") r.road_kind = 8;
    // An unpaved road of a poor-twinned layer gets the twin, so a residential road on gravel draws
    // on "road local MI (poor)".
    if (unpaved(tags))
        for (const char* l : poor_layers)
            if (r.layer == l) r.layer += " (poor)";

    std::optional<bool> access = car_access(tags);
    // With Car::no cars never get in, whatever the access tags say.
    bool car = rule->car == Car::yes ? access.value_or(true) : rule->car == Car::explicit_only && access.value_or(false);
    std::string junction = tag_of(tags, "junction");
    bool implied_oneway = rule->implied_oneway;
    // A roundabout or circular junction takes road kind 4 or 5 and is one-way along its points
    // unless its oneway tag says otherwise.
    if (junction == "roundabout" || junction == "circular") {
        r.road_kind = junction == "roundabout" ? 4 : 5;
        implied_oneway = true;
    }
    // Only the tag's listed values change this: "no" reopens backward even on a motorway or
    // roundabout, reversible ways close to cars, and any other value keeps the class's implied
    // direction.
    bool forward = true, backward = !implied_oneway;
    std::string oneway = tag_of(tags, "oneway");
    if (oneway == "yes" || oneway == "true" || oneway == "1") {
        backward = false;
    } else if (oneway == "-1" || oneway == "reverse") {
        forward = false;
        backward = true;
    } else if (oneway == "no" || oneway == "false" || oneway == "0") {
        backward = true;
    } else if (oneway == "reversible" || oneway == "alternating") {
        car = false;
    }
    r.forward = car && forward;
    r.backward = car && backward;
    // Only a trunk or primary still of kind 3, so not a roundabout, that cars may use in exactly
    // one direction becomes kind 2.
    if ((highway == "trunk" || highway == "primary") && r.road_kind == 3 && r.forward != r.backward) r.road_kind = 2;
    // Roads closed to cars keep speeds 0.
    if (!r.car()) return r;

    // speed[0] is forward, speed[1] backward, both the class default at first; maxspeed sets both,
    // maxspeed:forward only [0], maxspeed:backward only [1], read in that order so a direction's
    // own tag wins: maxspeed=80 with maxspeed:backward=60 gives 80 and 60. A value with no number
    // keeps what was there.
    uint32_t speed[2] = {rule->kmh, rule->kmh};
    const char* keys[] = {"maxspeed", "maxspeed:forward", "maxspeed:backward"};
    for (int k = 0; k < 3; ++k) {
        auto it = tags.find(keys[k]);
        if (it == tags.end()) continue;
        bool known = true;
        std::optional<uint32_t> kmh = parse_maxspeed(it->second, known);
        if (!known) ++unparsed;
        if (!kmh) continue;
        if (k != 2) speed[0] = *kmh;
        if (k != 1) speed[1] = *kmh;
    }
    // A closed direction gets speed 0.
    r.speed_forward = r.forward ? speed[0] : 0;
    r.speed_backward = r.backward ? speed[1] : 0;
    return r;
}

Road_network build_road_network(const Extract_list<Osm_road>& roads, bool copy_points) {
    Road_network net;
    // Rules are worked out once per road, so each road's unparsed maxspeeds are counted once.
    std::vector<Road_rules> rules(roads.size());
    for (size_t i = 0; i < roads.size(); ++i) rules[i] = road_rules(roads[i].highway, roads[i].tags, net.unparsed_maxspeeds);

    // Node keys: the source's node ids, or one per position where the
    // source has none (kept apart by sign: made-up keys are negative).
    std::map<std::pair<int32_t, int32_t>, int64_t> made_up;
    // Positions match exactly: roads without a full id list that meet at one point share its
    // made-up key, the first new position getting -1, the next -2, and so on.
    auto node_key = [&](const Osm_road& r, size_t i) -> int64_t {
        if (i < r.node_ids.size() && r.node_ids.size() == r.points.size()) return r.node_ids[i];
        auto [it, fresh] = made_up.try_emplace({r.points[i].x, r.points[i].y}, -int64_t(made_up.size()) - 1);
        return it->second;
    };
    // The keys of a car road's points: its node ids where it has one for
    // every point, else keys of their own (made up in road order).
    std::vector<std::vector<int64_t>> made_up_keys(roads.size());
    // A road's own ids are used only when there is one for every point.
    auto own_ids = [&](size_t i) { return roads[i].node_ids.size() == roads[i].points.size(); };
    // Roads closed to cars get no keys, so they never make a vertex or cut another road.
    auto key_count = [&](size_t i) { return rules[i].car() ? roads[i].points.size() : 0; };
    auto key = [&](size_t i, size_t p) { return own_ids(i) ? roads[i].node_ids[p] : made_up_keys[i][p]; };
    // Every car road node's key once per use, sorted: a node used twice is
    // there twice. (A hash map of the nodes would take several times the
    // room on a large map.)
    // Taken at their size: grown by doubling, a large map's list was
    // mapped, faulted in and copied once for every doubling.
    std::vector<int64_t> uses;
    size_t use_count = 0;
    for (size_t i = 0; i < roads.size(); ++i) use_count += key_count(i);
    uses.reserve(use_count);
    for (size_t i = 0; i < roads.size(); ++i) {
        if (!rules[i].car()) continue;
        if (!own_ids(i)) {
            made_up_keys[i].reserve(roads[i].points.size());
            for (size_t p = 0; p < roads[i].points.size(); ++p) made_up_keys[i].push_back(node_key(roads[i], p));
        }
        for (size_t p = 0; p < key_count(i); ++p) uses.push_back(key(i, p));
    }
    // Sorted so used_twice can find a key by binary search.
    std::sort(uses.begin(), uses.end());
    auto used_twice = [&](int64_t key) {
        auto at = std::lower_bound(uses.begin(), uses.end(), key);
        // For uses [5, 7, 7, 9], key 7 lands on its first copy, followed by another 7, so true;
        // key 9 is last, so false. Only keys already in uses are asked for.
        return at + 1 < uses.end() && at[1] == key;
    };
    // Cut nodes: shared with another car road (or met twice on one), and
    // the ends of every car road. A node lies where its first use puts it.
    std::unordered_map<int64_t, int32_t> vertex_of;
    std::vector<std::pair<int64_t, Map_point>> cut_nodes;
    for (size_t i = 0; i < roads.size(); ++i)
        for (size_t p = 0; p < key_count(i); ++p) {
            const bool cut = p == 0 || p + 1 == key_count(i) || used_twice(key(i, p));
            // emplace fails for a key already seen, so each cut node is listed once, at the point
            // of its first use; -1 marks it until it is numbered.
            if (cut && vertex_of.emplace(key(i, p), -1).second) cut_nodes.push_back({key(i, p), roads[i].points[p]});
        }
    // Swapping with an empty vector gives the list's memory back before the vertex lists are
    // built.
    std::vector<int64_t>().swap(uses);
    // Morton order gives vertices near each other on the map near numbers; the key breaks ties
    // between distinct nodes at one position, so the order does not depend on road order.
    std::sort(cut_nodes.begin(), cut_nodes.end(), [&](const auto& a, const auto& b) {
        uint64_t ma = morton(a.second), mb = morton(b.second);
        return ma != mb ? ma < mb : a.first < b.first;
    });
    net.vertices.reserve(cut_nodes.size());
    for (size_t v = 0; v < cut_nodes.size(); ++v) {
        // vertex_of now maps every cut node to its final number.
        vertex_of[cut_nodes[v].first] = int32_t(v);
        net.vertices.push_back(cut_nodes[v].second);
    }
    // A node used twice is a vertex wherever it lies, and a node used once
    // is one only at a road's end: from here the vertices say where roads
    // are cut.
    std::vector<std::pair<int64_t, Map_point>>().swap(cut_nodes);
    auto is_cut = [&](size_t road, size_t p) {
        // An inner point cuts the road only if its node became a vertex.
        return p == 0 || p + 1 == key_count(road) || vertex_of.count(key(road, p)) > 0;
    };

    for (size_t i = 0; i < roads.size(); ++i) {
        const Osm_road& road = roads[i];
        // A road without a positive way id uses its index plus one.
        uint64_t way = road.way_id > 0 ? uint64_t(road.way_id) : uint64_t(i + 1);
        uint32_t pieces = 0;
        auto add_piece = [&](size_t first, size_t count, int32_t begin, int32_t end) {
            const std::span<const Map_point> points(road.points.data() + first, count);
            Road_piece piece;
            piece.road = i;
            piece.piece = pieces++;
            // The piece index has only 16 bits in network_id.
            if (piece.piece > 0xFFFF) throw std::invalid_argument("a road cut into more than 65536 pieces");
            // The way sits in the upper bits, the piece index in the low 16: way 42, piece 3 gives
            // 42 × 65536 + 3 = 2752515.
            piece.network_id = way << 16 | piece.piece;
            piece.rules = rules[i];
            piece.length_m = length_of(points);
            // first_point and point_count reach the road's own points, which is how a piece's
            // points are found when they are not copied.
            piece.first_point = uint32_t(first);
            piece.point_count = uint32_t(count);
            if (copy_points) piece.points.assign(points.begin(), points.end());
            piece.begin_vertex = begin;
            piece.end_vertex = end;
            net.pieces.push_back(std::move(piece));
        };
        if (!rules[i].car()) {
            // A road closed to cars stays whole as one piece with no vertices.
            add_piece(0, road.points.size(), -1, -1);
            continue;
        }
        size_t start = 0;
        // Neighbouring pieces share their cut point: points 0 to 5 cut at 2 give pieces of points
        // 0–2 and 2–5, and the last point is always a cut, so no points are left over.
        for (size_t p = 1; p < road.points.size(); ++p) {
            if (!is_cut(i, p)) continue;
            add_piece(start, p - start + 1, vertex_of[key(i, start)], vertex_of[key(i, p)]);
            start = p;
        }
    }
    // Forks: a vertex where exactly three car piece ends meet (a piece
    // touching it twice counts twice) and that fork_rule.h calls a fork:
    // all three ends carry the fork flag.
    struct End {
        int32_t vertex;
        bool begin;
        uint32_t piece;
    };
    // By vertex, each vertex's ends in piece order: one list for all, a
    // fraction of the room of a list per vertex.
    std::vector<End> ends;
    size_t car_pieces = 0;
    // Only car pieces have vertices, so a begin vertex of 0 or more marks one; each gives two
    // ends.
    for (size_t p = 0; p < net.pieces.size(); ++p) car_pieces += net.pieces[p].begin_vertex >= 0;
    ends.reserve(2 * car_pieces);
    for (size_t p = 0; p < net.pieces.size(); ++p) {
        const Road_piece& piece = net.pieces[p];
        if (piece.begin_vertex < 0) continue;
        ends.push_back({piece.begin_vertex, true, uint32_t(p)});
        ends.push_back({piece.end_vertex, false, uint32_t(p)});
    }
    // Stable, so each vertex's ends stay in piece order, a piece's begin before its end.
    std::stable_sort(ends.begin(), ends.end(), [](const End& a, const End& b) { return a.vertex < b.vertex; });
    // The piece as seen from one of its ends: a probe point fork_probe_m along it, its first
    // distinct point, its road, name and class order, and whether cars can drive into the vertex
    // along it, which at the begin end means travelling against point order, so backward.
    auto junction_end = [&](const End& e) {
        const Road_piece& piece = net.pieces[e.piece];
        const std::span<const Map_point> points(roads[piece.road].points.data() + piece.first_point,
                                                piece.point_count);
        Junction_end j;
        j.probe = point_along(points, e.begin, fork_probe_m);
        j.first = next_point(points, e.begin);
        j.road = piece.road;
        j.name = roads[piece.road].names.name;
        j.class_order = class_order(piece.rules.layer);
        j.enters = e.begin ? piece.rules.backward : piece.rules.forward;
        return j;
    };
    // [first, last) holds one vertex's ends; only vertices with exactly three go on to is_fork.
    for (size_t first = 0, last = 0; first < ends.size(); first = last) {
        while (last < ends.size() && ends[last].vertex == ends[first].vertex) ++last;
        if (last - first != 3) continue;
        const End* list = &ends[first];
        if (!is_fork(net.vertices[size_t(list[0].vertex)], junction_end(list[0]), junction_end(list[1]),
                     junction_end(list[2])))
            continue;
        ++net.fork_vertices;
        // A piece that touches the fork vertex at both ends gets both flags.
        for (const End* end = list; end != list + 3; ++end) {
            Road_piece& piece = net.pieces[end->piece];
            (end->begin ? piece.begin_fork : piece.end_fork) = true;
        }
    }

    // Edges in piece order, then sorted by source (stably): the numbers the
    // graph writer gives them. The list is kept to the end of the mapping:
    // taken at its size, not at the next doubling.
    size_t edge_count = 0;
    // One edge per open car direction, counted before any is made.
    for (uint32_t p = 0; p < net.pieces.size(); ++p)
        edge_count += size_t(net.pieces[p].rules.forward) + size_t(net.pieces[p].rules.backward);
    net.edges.reserve(edge_count);
    // Pieces closed to cars have neither direction, so the casts only see vertex numbers of 0 or
    // more; a forward edge runs begin to end, a backward one end to begin.
    for (uint32_t p = 0; p < net.pieces.size(); ++p) {
        const Road_piece& piece = net.pieces[p];
        if (piece.rules.forward)
            net.edges.push_back({p, true, uint32_t(piece.begin_vertex), uint32_t(piece.end_vertex)});
        if (piece.rules.backward)
            net.edges.push_back({p, false, uint32_t(piece.end_vertex), uint32_t(piece.begin_vertex)});
    }
    // Stable, so edges of one source keep piece order, a piece's forward edge before its backward
    // one.
    std::stable_sort(net.edges.begin(), net.edges.end(),
                     [](const Road_edge& a, const Road_edge& b) { return a.source < b.source; });
    // Each piece learns its edges' final numbers; -1 stays where a direction is closed.
    for (uint32_t e = 0; e < net.edges.size(); ++e) {
        Road_piece& piece = net.pieces[net.edges[e].piece];
        (net.edges[e].forward ? piece.forward_edge : piece.backward_edge) = int32_t(e);
    }
    return net;
}

Path_spec road_path_spec(const Road_piece& piece, std::vector<Path_entry> entries) {
    Path_spec path;
    path.kind = 2;
    const Road_rules& r = piece.rules;
    // Road kind in bits 0 to 3 (masked to four bits), car directions in bits 4 and 5, forks in
    // bits 12 and 13: kind 3 open both ways gives 3 + 16 + 32 = 51.
    path.network.bits = uint64_t(r.road_kind & 0xF) | uint64_t(r.forward) << 4 | uint64_t(r.backward) << 5 |
                        uint64_t(piece.begin_fork) << 12 |
                        uint64_t(piece.end_fork) << 13;
    path.network.link_a = piece.forward_edge;
    path.network.link_b = piece.backward_edge;
    path.network.forward_value = r.speed_forward;
    path.network.backward_value = r.speed_backward;
    path.network.network_id = piece.network_id;
    path.entries = std::move(entries);
    // Only car pieces get the vertex pair, after the caller's entries.
    if (piece.begin_vertex >= 0) path.entries.push_back(Value_pair_entry{piece.begin_vertex, piece.end_vertex});
    path.parts.push_back({2, piece.points});
    return path;
}

Graph_piece graph_piece(const Road_piece& piece, const std::function<uint32_t(const std::string&)>& layer) {
    Graph_piece p;
    p.network_id = piece.network_id;
    p.length_m = piece.length_m;
    // A piece whose highway is not in the class table has no layer and is not a road.
    p.road = !piece.rules.layer.empty();
    p.car = piece.rules.car();
    // Only the pieces with edges need their layer's number.
    if (p.car) {
        const uint32_t number = layer(piece.rules.layer);
        // The layer number shares the edge flags word with edge_real and edge_direction, so it has
        // to fit within edge_layer_mask.
        if (number > navcore::edge_layer_mask) throw std::invalid_argument("more than 2048 layers");
        p.layer = uint16_t(number);
    }
    // A closed direction still gets base speed 1, from the clamp in base_speed_of.
    p.base_speed_forward = base_speed_of(piece.rules.speed_forward);
    p.base_speed_backward = base_speed_of(piece.rules.speed_backward);
    return p;
}

namespace {

// One Graph_piece per piece in the same order, so an edge's piece number indexes both lists.
std::vector<Graph_piece> graph_pieces(const Chunk_list<Road_piece>& pieces,
                                      const std::function<uint32_t(const std::string&)>& layer) {
    std::vector<Graph_piece> out;
    out.reserve(pieces.size());
    for (const Road_piece& piece : pieces) out.push_back(graph_piece(piece, layer));
    return out;
}

}  // namespace

Graph_spec road_graph_spec(const Graph_network& network, const std::function<Path_ref(uint32_t piece)>& where,
                           Graph_figures* figures) {
    // The figures first: their working lists are gone before the graph
    // takes its room.
    if (figures) {
        Graph_figures& f = *figures;
        f.vertices = uint32_t(network.vertices.size());
        f.edges = uint32_t(network.edges.size());
        for (const Graph_piece& piece : network.pieces) {
            // Pieces with no layer are not roads and count toward neither figure.
            if (!piece.road) continue;
            if (piece.car)
                f.car_network_km += piece.length_m / 1000.0;
            else
                ++f.paths_without_car_edges;
        }
        std::vector<std::pair<uint32_t, uint32_t>> arcs;
        arcs.reserve(network.edges.size());
        for (const Road_edge& e : network.edges) arcs.push_back({e.source, e.target});
        f.largest_component_share = largest_component_share(f.vertices, arcs);
        f.unparsed_maxspeeds = network.unparsed_maxspeeds;
        f.fork_vertices = network.fork_vertices;
    }
    // Room for each list at once: a large map's graph is never copied to
    // grow.
    Graph_spec g;
    g.vertices.reserve(network.vertices.size());
    g.edges.reserve(network.edges.size());
    // One vertex spec per network vertex in vertex order, so edge source and target numbers carry
    // over unchanged.
    for (const Map_point& v : network.vertices) g.vertices.push_back({v, false});
    for (const Road_edge& e : network.edges) {
        const Graph_piece& piece = network.pieces[e.piece];
        Graph_edge_spec edge;
        edge.source = e.source;
        edge.target = e.target;
        edge.source_id = piece.network_id;
        // The layer number, edge_real, and edge_direction on forward edges only.
        edge.flags = uint16_t(piece.layer | navcore::edge_real | (e.forward ? navcore::edge_direction : 0));
        // Each edge takes the speed of its own direction.
        edge.base_speed = e.forward ? piece.base_speed_forward : piece.base_speed_backward;
        edge.length = piece.length_m;
        edge.road_path = where(e.piece);
        g.edges.push_back(edge);
    }
    return g;
}

Graph_spec road_graph_spec(const Road_network& network, const std::function<uint32_t(const std::string&)>& layer,
                           const std::function<Path_ref(uint32_t piece)>& where, Graph_figures* figures) {
    Graph_network g;
    // The vertices and edges are copied, since the network is const.
    g.pieces = graph_pieces(network.pieces, layer);
    g.vertices = network.vertices;
    g.edges = network.edges;
    g.unparsed_maxspeeds = network.unparsed_maxspeeds;
    g.fork_vertices = network.fork_vertices;
    return road_graph_spec(g, where, figures);
}

double largest_component_share(uint32_t n, const std::vector<std::pair<uint32_t, uint32_t>>& edges) {
    // An empty graph gives 0 before any division.
    if (n == 0) return 0;
    std::vector<uint32_t> first(n + 1, 0), next;
    // Out-edges as a compressed list: v's targets run from next[first[v]] up to next[first[v +
    // 1]]. Edges (0,1), (0,2), (1,2) with n = 3 count first as [0,2,1,0], sum it to [0,2,3,3] and
    // fill next as [1,2,2]. Edges with an end of n or more are left out.
    for (const auto& e : edges)
        if (e.first < n && e.second < n) ++first[e.first + 1];
    for (uint32_t v = 0; v < n; ++v) first[v + 1] += first[v];
    next.resize(first[n]);
    std::vector<uint32_t> fill(first.begin(), first.end() - 1);
    for (const auto& e : edges)
        if (e.first < n && e.second < n) next[fill[e.first]++] = e.second;
    // Tarjan's algorithm without recursion.
    const uint32_t unset = UINT32_MAX;
    // index is the visit order and low the lowest index reachable through the stack; call stands
    // in for the recursion stack, and cursor lets a vertex resume its edge scan where it stopped
    // when its child returns.
    std::vector<uint32_t> index(n, unset), low(n, 0), stack, call;
    std::vector<uint32_t> cursor(n, 0);
    std::vector<bool> on_stack(n, false);
    uint32_t counter = 0, largest = 0;
    for (uint32_t root = 0; root < n; ++root) {
        if (index[root] != unset) continue;
        call.push_back(root);
        while (!call.empty()) {
            uint32_t v = call.back();
            if (index[v] == unset) {
                index[v] = low[v] = counter++;
                cursor[v] = first[v];
                stack.push_back(v);
                on_stack[v] = true;
            }
            bool descended = false;
            while (cursor[v] < first[v + 1]) {
                uint32_t w = next[cursor[v]++];
                if (index[w] == unset) {
                    call.push_back(w);
                    descended = true;
                    break;
                }
                // An edge to a vertex still on the stack lowers low; a vertex already in a
                // finished component is ignored.
                if (on_stack[w]) low[v] = std::min(low[v], index[w]);
            }
            if (descended) continue;
            call.pop_back();
            // Passes the finished vertex's low up to the vertex that descended into it.
            if (!call.empty()) low[call.back()] = std::min(low[call.back()], low[v]);
            // v roots a component: the stack is popped down to v and the popped vertices counted.
            if (low[v] == index[v]) {
                uint32_t size = 0, w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    on_stack[w] = false;
                    ++size;
                } while (w != v);
                largest = std::max(largest, size);
            }
        }
    }
    // For example, 3 of 4 vertices in one strongly connected component gives 0.75.
    return double(largest) / n;
}

}  // namespace mapbuild
