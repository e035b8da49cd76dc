#include "mapbuild/osm_reader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <osmium/area/assembler.hpp>
#include <osmium/area/multipolygon_manager.hpp>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/tags/tags_filter.hpp>
#include <osmium/visitor.hpp>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "mapbuild/node_locations.h"
#include "mapbuild/packed_buildings.h"
#include "mapbuild/plane_geometry.h"
#include "mapbuild/principal_place.h"
#include "mapbuild/road_network.h"
#include "navcore/geo_math.h"

namespace mapbuild {
namespace {

const char* tag(const osmium::OSMObject& o, const char* key) { return o.tags().get_value_by_key(key); }

std::string tag_text(const osmium::OSMObject& o, const char* key) {
    const char* v = tag(o, key);
    return v ? v : "";
}

Osm_names names_of(const osmium::OSMObject& o) {
    Osm_names n;
    n.name = tag_text(o, "name");
    for (const osmium::Tag& t : o.tags())
        if (std::strncmp(t.key(), "name:", 5) == 0 && t.key()[5] != 0) n.local[t.key() + 5] = t.value();
    return n;
}

Osm_address address_of(const osmium::OSMObject& o) { return {tag_text(o, "addr:street"), tag_text(o, "addr:housenumber")}; }

bool to_map(const osmium::Location& l, navcore::Map_point& out) {
    if (!l.valid()) return false;
    auto p = navcore::geo_to_map_point_checked(l.lon() * M_PI / 180, l.lat() * M_PI / 180);
    if (!p) return false;
    out = *p;
    return true;
}

uint64_t population_of(const char* text) {
    uint64_t n = 0;
    if (!text) return 0;
    for (const char* c = text; *c; ++c) {
        if (*c >= '0' && *c <= '9') {
            n = n * 10 + uint64_t(*c - '0');
            if (n > (uint64_t(1) << 50)) return n;
        } else if (*c != ' ' && *c != ',' && *c != '\'' && *c != '.') {
            break;
        }
    }
    return n;
}

// The roads a car or a person uses; construction sites, proposals,
// platforms and race tracks are not roads.
bool is_road(const char* highway) {
    static const std::set<std::string> roads = {
        "motorway",      "trunk",         "primary",     "secondary",      "tertiary",   "motorway_link",
        "trunk_link",    "primary_link",  "secondary_link", "tertiary_link", "unclassified", "residential",
        "living_street", "service",       "pedestrian",  "track",          "road",       "footway",
        "path",          "cycleway",      "bridleway",   "steps"};
    return highway && roads.count(highway);
}

bool is_admin_boundary(const osmium::OSMObject& o) {
    const char* b = tag(o, "boundary");
    return b && std::strcmp(b, "administrative") == 0 && tag(o, "admin_level");
}

int admin_level_of(const osmium::OSMObject& o) {
    const char* l = tag(o, "admin_level");
    if (!l) return 0;
    char* end = nullptr;
    long v = std::strtol(l, &end, 10);
    return (end != l && *end == 0 && v >= 1 && v <= 12) ? int(v) : 0;
}

bool tag_is(const osmium::OSMObject& o, const char* key, std::initializer_list<const char*> values) {
    const char* v = tag(o, key);
    if (!v) return false;
    for (const char* value : values)
        if (std::strcmp(v, value) == 0) return true;
    return false;
}

// The layer of a water, green or wooded area; null for none.
const char* landscape_area_layer(const osmium::OSMObject& o) {
    if (tag_is(o, "natural", {"water"}) || tag_is(o, "landuse", {"reservoir", "basin"}) ||
        tag_is(o, "waterway", {"riverbank"}))
        return "water:area";
    if (tag_is(o, "landuse", {"forest"}) || tag_is(o, "natural", {"wood"})) return "landuse:forest";
    if (tag_is(o, "leisure", {"park", "garden"}) ||
        tag_is(o, "landuse", {"grass", "meadow", "recreation_ground", "village_green"}))
        return "landuse:park";
    return nullptr;
}

// The layer of a waterway drawn as a line; null for none.
const char* waterway_line_layer(const osmium::OSMObject& o) {
    if (tag_is(o, "waterway", {"river", "canal"})) return "water:river";
    if (tag_is(o, "waterway", {"stream", "ditch", "drain"})) return "water:stream";
    return nullptr;
}

// The relations whose areas the assembler builds: administrative
// boundaries and the landscape areas above.
void add_area_rules(osmium::TagsFilter& filter) {
    filter.add_rule(true, "boundary", "administrative");
    for (const char* v : {"water", "wood"}) filter.add_rule(true, "natural", v);
    for (const char* v : {"reservoir", "basin", "forest", "grass", "meadow", "recreation_ground", "village_green"})
        filter.add_rule(true, "landuse", v);
    filter.add_rule(true, "waterway", "riverbank");
    for (const char* v : {"park", "garden"}) filter.add_rule(true, "leisure", v);
}

// Pass 1: the administrative relations and their centre and label nodes.
struct Relation_collector : osmium::handler::Handler {
    std::unordered_map<int64_t, std::vector<int64_t>> centres;  // relation id -> nodes
    std::unordered_map<int64_t, std::vector<int64_t>> labels;   // relation id -> label nodes
    std::unordered_set<int64_t> centre_nodes;
    std::unordered_set<int64_t> admin_relations;

    void relation(const osmium::Relation& r) {
        if (!is_admin_boundary(r) || admin_level_of(r) == 0) return;
        admin_relations.insert(r.id());
        for (const osmium::RelationMember& m : r.members()) {
            if (m.type() != osmium::item_type::node) continue;
            if (std::strcmp(m.role(), "admin_centre") == 0 || std::strcmp(m.role(), "label") == 0) {
                centres[r.id()].push_back(m.ref());
                if (std::strcmp(m.role(), "label") == 0) labels[r.id()].push_back(m.ref());
                centre_nodes.insert(m.ref());
            }
        }
    }
};



struct Collector : osmium::handler::Handler {
    Osm_extract& out;
    const Relation_collector& relations;
    const Category_table& categories;
    // Where the buildings go packed instead of to the extract; null: to the
    // extract.
    Packed_buildings* packed_buildings = nullptr;
    std::unordered_set<int64_t> built_relations;

    // The newest timestamp of the objects read (seconds since 1970; 0 when
    // they were read without theirs).
    osmium::Timestamp newest;

    Collector(Osm_extract& extract, const Relation_collector& r, const Category_table& c)
        : out(extract), relations(r), categories(c) {}

    void osm_object(const osmium::OSMObject& o) {
        if (o.timestamp() > newest) newest = o.timestamp();
    }

    std::vector<uint32_t> categories_of(const osmium::OSMObject& o) const {
        if (o.tags().empty() || categories.categories.empty()) return {};
        return categories.categories_of([&](const char* key) { return o.tags().get_value_by_key(key); });
    }

    void add_poi(const std::vector<uint32_t>& found, const osmium::OSMObject& o, navcore::Map_point at) {
        Osm_poi poi;
        for (uint32_t c : found) poi.categories.push_back(categories.categories[c].name);
        poi.names = names_of(o);
        poi.at = at;
        out.pois.push_back(std::move(poi));
    }

    void node(const osmium::Node& n) {
        navcore::Map_point at;
        if (!to_map(n.location(), at)) return;
        const std::vector<uint32_t> found = categories_of(n);
        if (!found.empty()) add_poi(found, n, at);
        const char* place = tag(n, "place");
        if ((place && tag(n, "name")) || relations.centre_nodes.count(n.id())) {
            Osm_place p;
            p.node_id = n.id();
            p.place = place ? place : "";
            p.capital_level = capital_level_of(tag(n, "capital"));
            p.population = population_of(tag(n, "population"));
            p.names = names_of(n);
            p.at = at;
            out.places.push_back(std::move(p));
        }
        if (tag(n, "addr:housenumber")) {
            out.address_points.push_back({names_of(n), address_of(n), at});
        } else if (found.empty() && tag(n, "amenity") && tag(n, "name")) {
            out.features.push_back({"poi:amenity", Osm_feature::point, names_of(n), {at}});
        }
    }

    static bool points_of(const osmium::Way& w, std::vector<navcore::Map_point>& points,
                          std::vector<int64_t>* node_ids = nullptr) {
        for (const osmium::NodeRef& r : w.nodes()) {
            navcore::Map_point p;
            if (!to_map(r.location(), p)) return false;
            if (points.empty() || !(points.back().x == p.x && points.back().y == p.y)) {
                points.push_back(p);
                if (node_ids) node_ids->push_back(r.ref());
            }
        }
        return points.size() >= 2;
    }

    void way(const osmium::Way& w) {
        const char* highway = tag(w, "highway");
        const char* building = tag(w, "building");
        const bool closed = w.nodes().size() >= 4 && w.ends_have_same_location();
        const char* waterway = waterway_line_layer(w);
        const char* landscape = closed ? landscape_area_layer(w) : nullptr;
        const std::vector<uint32_t> found = closed ? categories_of(w) : std::vector<uint32_t>{};
        const char* housenumber = tag(w, "addr:street") ? tag(w, "addr:housenumber") : nullptr;
        if (!is_road(highway) && !building && !waterway && !landscape && !housenumber && found.empty()) return;
        std::vector<navcore::Map_point> points;
        std::vector<int64_t> node_ids;
        if (!points_of(w, points, &node_ids)) return;
        if (!found.empty()) add_poi(found, w, Area_shape({points}, {}).interior_point());
        if (is_road(highway)) {
            const char* area = tag(w, "area");
            if (area && std::strcmp(area, "yes") == 0) return;
            Osm_road road{highway, names_of(w), points, w.id(), std::move(node_ids), {}};
            for (const char* key : road_rule_keys())
                if (const char* value = tag(w, key)) road.tags[key] = value;
            out.roads.push_back(std::move(road));
            return;
        }
        const bool is_building = building && closed && std::strcmp(building, "no") != 0;
        // An address (street and number) on a way that is no building (a
        // plot, a site) is an address point inside it, or on the middle of
        // an open way.
        if (housenumber && !is_building)
            out.address_points.push_back({names_of(w), address_of(w),
                                          closed ? Area_shape({points}, {}).interior_point() : points[points.size() / 2]});
        if (is_building) {
            if (packed_buildings)
                packed_buildings->add(building, names_of(w), address_of(w), points);
            else
                out.buildings.push_back({building, names_of(w), address_of(w), points});
        } else if (waterway) {
            out.features.push_back({waterway, Osm_feature::line, names_of(w), points});
        } else if (landscape) {
            out.features.push_back({landscape, Osm_feature::area, names_of(w), points});
        }
    }

    static Ring ring_of(const osmium::NodeRefList& nodes) {
        Ring r;
        for (const osmium::NodeRef& n : nodes) {
            navcore::Map_point p;
            if (to_map(n.location(), p) && (r.empty() || !(r.back().x == p.x && r.back().y == p.y))) r.push_back(p);
        }
        return r;
    }

    // A multipolygon of water, green or wood: one area per outer ring, with
    // its holes. Closed ways were taken as ways.
    void landscape_area(const osmium::Area& a, const char* layer) {
        for (const osmium::OuterRing& outer : a.outer_rings()) {
            Osm_feature f{layer, Osm_feature::area, names_of(a), ring_of(outer)};
            if (f.points.size() < 3) continue;
            for (const osmium::InnerRing& inner : a.inner_rings(outer)) {
                Ring hole = ring_of(inner);
                if (hole.size() >= 3) f.holes.push_back(std::move(hole));
            }
            out.features.push_back(std::move(f));
        }
    }

    void area(const osmium::Area& a) {
        if (a.from_way()) return;
        if (!is_admin_boundary(a)) {
            if (const char* layer = landscape_area_layer(a)) landscape_area(a, layer);
            return;
        }
        int level = admin_level_of(a);
        if (level == 0) return;
        Osm_boundary b;
        b.id = a.orig_id();
        b.admin_level = level;
        b.names = names_of(a);
        auto ring = [](const osmium::NodeRefList& nodes) { return ring_of(nodes); };
        for (const osmium::OuterRing& outer : a.outer_rings()) {
            Ring r = ring(outer);
            if (r.size() >= 3) b.outers.push_back(std::move(r));
            for (const osmium::InnerRing& inner : a.inner_rings(outer)) {
                Ring i = ring(inner);
                if (i.size() >= 3) b.inners.push_back(std::move(i));
            }
        }
        if (b.outers.empty()) return;
        auto c = relations.centres.find(b.id);
        if (c != relations.centres.end()) b.centre_nodes = c->second;
        if (auto l = relations.labels.find(b.id); l != relations.labels.end()) b.label_nodes = l->second;
        built_relations.insert(b.id);
        out.boundaries.push_back(std::move(b));
    }
};

// Readies the node locations for the lookups of a way, ahead of libosmium's
// handler, which looks them up.
struct Locations_ready : osmium::handler::Handler {
    Node_locations& nodes;
    explicit Locations_ready(Node_locations& n) : nodes(n) {}
    void way(const osmium::Way&) { nodes.prepare_lookups(); }
};

// libosmium's area handler, whose areas go to `take` at the end of every
// buffer read straight from the manager's output buffer, which is then
// emptied for the next. libosmium's own end of buffer hands them over in the
// output buffer and makes a new one of 1 MiB for every buffer that built an
// area, a block the system maps and unmaps each time.
template <class Manager, class Passed, class Take>
struct Areas_in_place : osmium::handler::Handler {
    Manager& areas;
    Passed& passed;  // the manager's handler
    Take take;

    Areas_in_place(Manager& a, Passed& p, Take t) : areas(a), passed(p), take(std::move(t)) {}
    void node(const osmium::Node& n) { passed.node(n); }
    void way(const osmium::Way& w) { passed.way(w); }
    void relation(const osmium::Relation& r) { passed.relation(r); }
    void flush() {
        osmium::memory::Buffer& built = areas.buffer();
        if (built.committed() == 0) return;
        take(built);
        built.clear();
    }
};

// The second pass: nodes, ways and the areas of the boundary relations.
void read_features(const osmium::io::File& file, Node_locations& nodes, Collector& collector,
                   osmium::area::MultipolygonManager<osmium::area::Assembler>& areas, const Osm_progress& progress,
                   double size, osmium::io::read_meta meta) {
    nodes.with_index([&](auto& index) {
        osmium::handler::NodeLocationsForWays<std::remove_reference_t<decltype(index)>> locations(index);
        locations.ignore_errors();
        Locations_ready ready(nodes);
        osmium::io::Reader reader(file, osmium::osm_entity_bits::nwr, meta);
        // A buffer of areas larger than libosmium hands over by itself
        // (800 KiB) goes through the callback as before.
        auto deliver = [&](osmium::memory::Buffer& built) { osmium::apply(built, collector); };
        auto& passed = areas.handler([&](osmium::memory::Buffer&& built) { deliver(built); });
        Areas_in_place<std::remove_reference_t<decltype(areas)>, std::remove_reference_t<decltype(passed)>,
                       decltype(deliver)>
            area_handler(areas, passed, deliver);
        // Every so many buffers the node locations' pages leave memory; the
        // next ways bring back the ones they need.
        const int drop_every = 16;
        int buffers = 0;
        while (osmium::memory::Buffer buffer = reader.read()) {
            osmium::apply(buffer, ready, locations, collector, area_handler);
            if (++buffers % drop_every == 0) nodes.drop_pages();
            if (progress) progress(2, std::min(1.0, double(reader.offset()) / size));
        }
        reader.close();
    });
}

}  // namespace

std::string dotted_date(const std::string& iso_timestamp) {
    int year = 0, month = 0, day = 0;
    if (std::sscanf(iso_timestamp.c_str(), "%4d-%2d-%2d", &year, &month, &day) != 3 || month < 1 || month > 12 ||
        day < 1 || day > 31)
        return "";
    return std::to_string(day) + "." + std::to_string(month) + "." + std::to_string(year);
}

Osm_extract read_osm_file(const std::string& path, const Osm_progress& progress, const Category_table& categories,
                          uint64_t node_file_from_bytes, bool pack_buildings) {
    // libosmium decodes ahead of the handlers, by default up to 20 buffers
    // in each of its queues; the handlers are the slower side, so the
    // queues stay full and hold tens of megabytes for no gain in speed. A
    // setting in the environment wins.
    for (const char* queue : {"OSMIUM_MAX_INPUT_QUEUE_SIZE", "OSMIUM_MAX_OSMDATA_QUEUE_SIZE", "OSMIUM_MAX_WORK_QUEUE_SIZE"})
        ::setenv(queue, "2", 0);
    osmium::io::File file(path);
    osmium::area::Assembler::config_type config;
    osmium::TagsFilter filter(false);
    add_area_rules(filter);
    osmium::area::MultipolygonManager<osmium::area::Assembler> areas(config, filter);
    Relation_collector relations;

    const double size = double(file.size() ? file.size() : 1);
    std::string header_timestamp;
    {
        osmium::io::Reader reader(file, osmium::osm_entity_bits::relation, osmium::io::read_meta::no);
        header_timestamp = reader.header().get("osmosis_replication_timestamp", reader.header().get("timestamp"));
        while (osmium::memory::Buffer buffer = reader.read()) {
            osmium::apply(buffer, areas, relations);
            if (progress) progress(1, std::min(1.0, double(reader.offset()) / size));
        }
        reader.close();
        areas.prepare_for_lookup();
    }

    Osm_extract extract;
    Collector collector(extract, relations, categories);
    auto packed = std::make_shared<Packed_buildings>();
    if (pack_buildings) collector.packed_buildings = packed.get();
    {
        std::error_code ec;
        const uintmax_t bytes = std::filesystem::file_size(path, ec);
        Node_locations nodes(!ec && bytes >= node_file_from_bytes);
        // Without a date in the header the data's date is that of its
        // newest object, which only the objects' metadata tells.
        read_features(file, nodes, collector, areas, progress, size,
                      dotted_date(header_timestamp).empty() ? osmium::io::read_meta::yes : osmium::io::read_meta::no);
    }
    if (pack_buildings) {
        extract.unpack_buildings = [packed](const std::function<void(Osm_building&&)>& take) {
            packed->for_each(take);
        };
        extract.take_buildings = [packed](const std::function<void(Osm_building&&)>& take) {
            packed->take_each(take);
        };
    }
    for (int64_t id : relations.admin_relations)
        if (!collector.built_relations.count(id)) ++extract.skipped_relations;
    extract.supplier = "OpenStreetMap contributors";
    extract.source_date = dotted_date(header_timestamp);
    if (extract.source_date.empty() && collector.newest.valid() && collector.newest.seconds_since_epoch() > 0)
        extract.source_date = dotted_date(collector.newest.to_iso());
    return extract;
}

}  // namespace mapbuild
