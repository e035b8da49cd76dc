/*
 * Measures how well the geocoder finds the addresses in an OpenStreetMap file. read_osm_addresses
 * collects every node or way that has both a street and a house number, placing a way at its
 * middle vertex, or at an interior point when it is a closed ring. evaluate_addresses asks
 * findAddress for "street number" on each one and times the call. It counts how often the first
 * entry, or any entry, lies within 30 metres, and sorts each miss into one cause with up to five
 * examples. print_address_evaluation reports these counts as shares of the addresses asked.
 */
#include "ndb_check/address_evaluation.h"

#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include <json/value.h>

#include "mapbuild/plane_geometry.h"
#include "navcore/env.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/status_words.h"
#include "zozodi/api/CApiDispatcher.h"

namespace ndbcheck {
namespace {

using navcore::Map_point;

// An entry counts as the address when its box lies within this distance.
constexpr double right_within_metres = 30;

// Degrees are turned into radians for the checked conversion. An invalid location, or one the
// conversion refuses, gives false and leaves out untouched.
bool to_map(const osmium::Location& l, Map_point& out) {
    if (!l.valid()) return false;
    auto p = navcore::geo_to_map_point_checked(l.lon() * M_PI / 180, l.lat() * M_PI / 180);
    if (!p) return false;
    out = *p;
    return true;
}

struct Address_collector : osmium::handler::Handler {
    std::vector<Osm_address_at>& out;
    explicit Address_collector(std::vector<Osm_address_at>& o) : out(o) {}

    static bool address_of(const osmium::OSMObject& o, Osm_address_at& a) {
        const char* street = o.tags().get_value_by_key("addr:street");
        const char* number = o.tags().get_value_by_key("addr:housenumber");
        // Both tags must be present and non-empty; an object with only one of them is not
        // collected.
        if (!street || !number || !*street || !*number) return false;
        a.street = street;
        a.housenumber = number;
        return true;
    }
    void node(const osmium::Node& n) {
        Osm_address_at a;
        if (address_of(n, a) && to_map(n.location(), a.at)) out.push_back(std::move(a));
    }
    void way(const osmium::Way& w) {
        Osm_address_at a;
        if (!address_of(w, a)) return;
        std::vector<Map_point> points;
        for (const osmium::NodeRef& r : w.nodes()) {
            Map_point p;
            // One node that has no usable location drops the whole way; repeated consecutive nodes
            // are kept only once.
            if (!to_map(r.location(), p)) return;
            if (points.empty() || !(points.back().x == p.x && points.back().y == p.y)) points.push_back(p);
        }
        if (points.empty()) return;
        // A ring needs at least four points with the last repeating the first, which is a
        // triangle. For a ring the area's interior point is used; for anything else the middle
        // vertex is used, which is index 2 of five points.
        const bool closed = points.size() >= 4 && points.front().x == points.back().x && points.front().y == points.back().y;
        a.at = closed ? mapbuild::Area_shape({points}, {}).interior_point() : points[points.size() / 2];
        out.push_back(std::move(a));
    }
};

// Metres from the address to an entry's box ("bbox" in degrees).
double distance_to_entry(const Json::Value& entry, Map_point at) {
    const Json::Value& b = entry["bbox"];
    // An entry without a bbox object is infinitely far, so it can never count as right.
    if (!b.isObject()) return INFINITY;
    navcore::Geo_bbox box;
    box.min_lon = b["lon1"].asDouble() * M_PI / 180;
    box.max_lon = b["lon2"].asDouble() * M_PI / 180;
    box.min_lat = b["lat1"].asDouble() * M_PI / 180;
    box.max_lat = b["lat2"].asDouble() * M_PI / 180;
    // The map point goes back to geographic radians so that it is measured in the same units as
    // the box.
    const navcore::Geo_point g = navcore::map_point_to_geo(at.x, at.y);
    return navcore::point_box_distance(g.lon, g.lat, box);
}

std::string lowered(std::string s) {
    // Only ASCII letters are lowered; the bytes of multibyte UTF-8 characters pass unchanged.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The form in which spellings of one street are equal ("ул. Лесная",
// "Улица Лесная"); text that is no UTF-8 in plain lower case.
std::string street_key(const std::string& name) {
    try {
        return navcore::street_name_key(name);
    } catch (const std::exception&) {
        return lowered(name);
    }
}

// rfind at position 0 is a prefix test: a layer of "poi:fuel" matches, "street" does not.
bool is_point_of_interest(const Json::Value& entry) { return entry["layer"].asString().rfind("poi:", 0) == 0; }

// Whether the street object of an entry holds a house of this number as the
// data writes it.
bool street_holds(const Json::Value& entry, const std::string& number) {
    navcore::Shared_ptr<navcore::Global_dataset> dataset = navcore::Env_ref::get().dataset;
    // No dataset, an id that is not an unsigned 64-bit integer, or a lookup that throws all give
    // false.
    if (!dataset || !entry["id"].isUInt64()) return false;
    navcore::Map_readers_guard readers;
    try {
        // The lookup runs under a readers guard. Each item's name is compared with the number
        // exactly as it is spelled.
        const navcore::Map_hier_obj& street = dataset->objects().get_hier_obj(navcore::obj_id(entry["id"].asUInt64()));
        for (const navcore::Map_hier_obj_item& item : street.items)
            if (std::string_view(item.name) == number) return true;
    } catch (const std::exception&) {
    }
    return false;
}

Json::Value find_address(const std::string& query) {
    Json::Value args, reply;
    args["query"] = query;
    // A failed call or a reply that is not an array becomes an empty array, so callers can loop
    // over it without checking.
    if (!zozodi::CApiDispatcher::instance().call("zozodi.api.geocoding.findAddress", args, reply) || !reply.isArray())
        return Json::Value(Json::arrayValue);
    return reply;
}

// The name of the component at `index` of an entry's address; empty when
// there is none.
std::string component_name(const Json::Value& entry, Json::ArrayIndex index) {
    const Json::Value& components = entry["address"]["components"];
    if (!components.isArray() || components.size() <= index) return {};
    return components[index]["name"].asString();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // The index is rounded to the nearest rank. For 20 values and p = 0.95, 0.95 * 19 + 0.5 =
    // 18.55, which gives index 18. The min keeps p = 1 inside the vector.
    const size_t i = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[i];
}

}  // namespace

std::vector<Osm_address_at> read_osm_addresses(const std::string& osm_file) {
    std::vector<Osm_address_at> out;
    try {
        using Index = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
        Index index;
        osmium::handler::NodeLocationsForWays<Index> locations(index);
        // With errors ignored, a way whose nodes are missing from the index still arrives, with
        // invalid locations, and to_map then rejects it.
        locations.ignore_errors();
        Address_collector collector(out);
        osmium::io::Reader reader(osmium::io::File(osm_file), osmium::osm_entity_bits::node | osmium::osm_entity_bits::way);
        // The locations handler comes before the collector, so each way's node references already
        // carry locations when the collector sees them.
        osmium::apply(reader, locations, collector);
        reader.close();
    } catch (const std::exception& e) {
        // Any reader error is thrown again with the file's name in front of it.
        throw std::runtime_error("cannot read " + osm_file + ": " + e.what());
    }
    return out;
}

Address_evaluation evaluate_addresses(const std::vector<Osm_address_at>& addresses) {
    Address_evaluation e;
    // The enumerators index e.misses, so the cause names below must stay in the same order.
    enum { no_answer, other_house_first, no_street, position_off, shadowed, not_attached };
    for (const char* cause : {"no answer", "another house first", "no street of that name",
                              "position off by more than 30 m", "shadowed by a point of interest",
                              "not attached at build"})
        e.misses.push_back({cause, 0, {}});
    std::vector<double> times;
    times.reserve(addresses.size());
    zozodi::CApiDispatcher& dispatcher = zozodi::CApiDispatcher::instance();
    for (const Osm_address_at& a : addresses) {
        const std::string query = a.street + " " + a.housenumber;
        Json::Value args, reply;
        args["query"] = query;
        const auto started = std::chrono::steady_clock::now();
        const bool ok = dispatcher.call("zozodi.api.geocoding.findAddress", args, reply);
        // Only the main findAddress call is timed; the street-only lookups further down are not.
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        ++e.asked;
        auto miss = [&](int cause, const std::string& detail) {
            Address_evaluation::Cause& c = e.misses[size_t(cause)];
            ++c.count;
            // The count always grows, but each cause keeps at most five examples.
            if (c.examples.size() < 5) c.examples.push_back("\"" + query + "\"" + (detail.empty() ? "" : ": " + detail));
        };
        const bool answered = ok && reply.isArray() && !reply.empty();
        const double first = answered ? distance_to_entry(reply[0], a.at) : INFINITY;
        bool anywhere = first <= right_within_metres;
        if (answered) {
            ++e.answered;
            for (const Json::Value& entry : reply)
                anywhere = anywhere || distance_to_entry(entry, a.at) <= right_within_metres;
        }
        if (first <= right_within_metres) ++e.first_right;
        if (anywhere) ++e.anywhere_right;
        // A right first entry is a hit and needs no further analysis. A right entry further down
        // the reply is the "another house first" miss.
        if (first <= right_within_metres) continue;
        if (anywhere) {
            miss(other_house_first, "first " + reply[0]["formattedAddress"].asString());
            continue;
        }
        // The street's name alone tells whether the map holds a street of
        // that name at all, and whether a point of interest named like it
        // is what the search finds instead.
        const std::string key = street_key(a.street);
        bool street_in_map = false, house_in_map = false;
        std::string point;
        // Only entries whose first component has the same key as the asked street count; other
        // streets in this reply are ignored.
        for (const Json::Value& entry : find_address(a.street)) {
            if (street_key(component_name(entry, 0)) != key) continue;
            if (!is_point_of_interest(entry)) {
                street_in_map = true;
                house_in_map = house_in_map || street_holds(entry, a.housenumber);
            } else if (point.empty()) {
                point = entry["formattedAddress"].asString() + " (" + entry["layer"].asString() + ")";
            }
        }
        // The causes found in the map data win over the reply. A point of interest is blamed only
        // when no street entry matched at all.
        if (!street_in_map && !point.empty()) {
            miss(shadowed, "found " + point);
            continue;
        }
        if (!house_in_map) {
            // This covers both a street that is missing and a street without the number; the
            // detail tells the two apart.
            miss(not_attached, street_in_map ? "the street holds no house " + a.housenumber : "no street of the name");
            continue;
        }
        if (!answered) {
            // This is reached only when the map holds the house. If the call succeeded the detail
            // is empty; if it failed the detail is the reply's message.
            miss(no_answer, ok ? "" : reply["message"].asString());
            continue;
        }
        // A house entry names its street second, a street entry first.
        bool street = false, number_off = false;
        double off = INFINITY;
        for (const Json::Value& entry : reply) {
            // An entry is a house when the second tag of its first component is "building".
            const bool house = entry["address"]["components"][0]["tags"].isArray() &&
                               entry["address"]["components"][0]["tags"][1].asString() == "building";
            if (street_key(component_name(entry, house ? 1 : 0)) != key) continue;
            street = true;
            // Numbers are compared in ASCII lower case, so "12A" matches "12a". off keeps the
            // distance of the nearest such house entry.
            if (house && lowered(component_name(entry, 0)) == lowered(a.housenumber)) {
                number_off = true;
                off = std::min(off, distance_to_entry(entry, a.at));
            }
        }
        // No matching street gives no_street. A house with the right number but more than 30 m off
        // gives position_off, with the distance truncated so that 41.7 reads "41 m away". Anything
        // else is another house first.
        if (!street) miss(no_street, "first " + reply[0]["formattedAddress"].asString());
        else if (number_off) miss(position_off, std::to_string(long(off)) + " m away");
        else miss(other_house_first, "first " + reply[0]["formattedAddress"].asString());
    }
    // The median and 95th percentile of the timed calls, in milliseconds.
    e.median_ms = percentile(times, 0.5);
    e.p95_ms = percentile(times, 0.95);
    return e;
}

void print_address_evaluation(const Address_evaluation& e, std::FILE* out) {
    // When no address was asked, every share is 0 instead of a division by zero.
    auto percent = [&](size_t n) { return e.asked ? 100.0 * double(n) / double(e.asked) : 0.0; };
    std::fprintf(out, "addresses asked: %zu\n", e.asked);
    std::fprintf(out, "answered: %zu (%.1f %%)\n", e.answered, percent(e.answered));
    std::fprintf(out, "right house first (within 30 m): %zu (%.1f %%)\n", e.first_right, percent(e.first_right));
    std::fprintf(out, "right house anywhere in the reply: %zu (%.1f %%)\n", e.anywhere_right, percent(e.anywhere_right));
    std::fprintf(out, "time per query: median %.2f ms, 95th percentile %.2f ms\n", e.median_ms, e.p95_ms);
    // Causes print in enum order, and each prints its count even when that count is zero.
    for (const Address_evaluation::Cause& c : e.misses) {
        std::fprintf(out, "miss: %s: %zu\n", c.name, c.count);
        for (const std::string& example : c.examples) std::fprintf(out, "  %s\n", example.c_str());
    }
}

}  // namespace ndbcheck
