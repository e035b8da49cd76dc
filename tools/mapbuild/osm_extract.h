#pragma once
// What the map builder takes from OpenStreetMap data (or from a town plan,
// which describes the same things): administrative areas, places, roads,
// buildings, address points and a few landscape features, with positions
// already in map units. osm_mapping.h turns an extract into a database.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "navcore/store2/map_rect.h"

namespace mapbuild {

using Ring = std::vector<navcore::Map_point>;

struct Osm_names {
    std::string name;                          // the `name` tag
    std::map<std::string, std::string> local;  // `name:xx` by xx
};

struct Osm_address {
    std::string street;       // addr:street
    std::string housenumber;  // addr:housenumber
    bool empty() const { return housenumber.empty(); }
};

// A boundary relation assembled into rings.
struct Osm_boundary {
    int64_t id = 0;
    int admin_level = 0;
    Osm_names names;
    std::vector<Ring> outers;
    std::vector<Ring> inners;
    std::vector<int64_t> centre_nodes;  // admin_centre and label members
    std::vector<int64_t> label_nodes;   // label members: where the area's name is drawn
};

struct Osm_place {
    int64_t node_id = 0;
    std::string place;  // city, town, village, hamlet, ...
    // The administrative level it is the capital of (the `capital` tag;
    // "yes" is 2, the country's); 0 for none.
    int capital_level = 0;
    uint64_t population = 0;
    Osm_names names;
    navcore::Map_point at;
};

struct Osm_road {
    std::string highway;
    Osm_names names;
    std::vector<navcore::Map_point> points;
    int64_t way_id = 0;  // 0: none (town plans, scenes)
    // The node of every point; empty when the source has no node ids, and
    // points at the same position are then the same node.
    std::vector<int64_t> node_ids;
    // The tags the road rules read (oneway, access, maxspeed, junction,
    // surface, ...; road_network.h).
    std::map<std::string, std::string> tags;
};

struct Osm_building {
    std::string building;  // the building tag's value
    Osm_names names;
    Osm_address address;
    Ring ring;
};

struct Osm_address_point {
    Osm_names names;
    Osm_address address;
    navcore::Map_point at;
};

// A point of interest: a node, or the interior point of a closed way, of
// one or more categories of the category table (their names, in table
// order).
struct Osm_poi {
    std::vector<std::string> categories;
    Osm_names names;
    navcore::Map_point at;
};

// Waterways, water, green and wooded areas and named amenities of no
// category: drawn, not part of the hierarchy.
struct Osm_feature {
    std::string layer;
    enum Kind { line, area, point } kind = line;
    Osm_names names;
    std::vector<navcore::Map_point> points;  // an area's outer ring
    std::vector<Ring> holes{};               // an area's inner rings
};

// The extract's lists grow a chunk at a time: a large input's objects are
// never copied to grow, and no list holds twice the room it needs.
template <class T>
using Extract_list = std::deque<T>;

struct Osm_extract {
    Extract_list<Osm_boundary> boundaries;
    Extract_list<Osm_place> places;
    Extract_list<Osm_road> roads;
    Extract_list<Osm_building> buildings;
    // Set when the reader holds the buildings packed (`buildings` then stays
    // empty): hands each building, in the order of the file, to the function
    // given, which maps it there and then, so that a large input's buildings
    // are never held unpacked all at once. It may be called more than once.
    std::function<void(const std::function<void(Osm_building&&)>&)> unpack_buildings;
    // The same, once: the packed form goes as it is unpacked, a chunk at a
    // time, so that it and the buildings' paths are not held whole side by
    // side. Nothing is left to unpack afterwards.
    std::function<void(const std::function<void(Osm_building&&)>&)> take_buildings;
    Extract_list<Osm_address_point> address_points;
    Extract_list<Osm_feature> features;
    Extract_list<Osm_poi> pois;
    // Administrative boundary relations that gave no area: members outside
    // the extract, or rings that do not close.
    uint32_t skipped_relations = 0;
    // What the catalogue shows of the data: who supplied it, its date
    // (d.m.yyyy: the day the data was taken; empty when unknown) and the
    // area it names (empty: the largest administrative area).
    std::string supplier;
    std::string source_date;
    Osm_names title;
};

}  // namespace mapbuild
