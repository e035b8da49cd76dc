#pragma once
// Turns an extract of OpenStreetMap data into a map database for the
// writer (docs/map-format.md, "OpenStreetMap mapping"): administrative
// areas and settlements become the hierarchy country -> region ->
// settlement -> street by containment, roads become street objects (one
// per name and settlement), addresses become house-number items of their
// streets, and points of interest become points of their categories' layers
// (named ones also objects under their settlement). Objects get the tag of
// their kind and category; the category table gives the tags' display
// names.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mapbuild/category_table.h"
#include "mapbuild/complete_db.h"
#include "mapbuild/osm_extract.h"
#include "mapbuild/road_network.h"

namespace mapbuild {

struct Mapping_options {
    std::string map_id = "osm";
    // Languages whose `name:xx` tags become name records, as "xx" tags
    // (database language names are these strings); none by default.
    std::vector<std::string> languages;
    // The language of the `name` tags in the language table; empty: ru_RU
    // when most street names are written in Cyrillic, else en_US.
    std::string default_language;
    // Categories of points of interest and display names of object kinds;
    // an empty table gives no categories and no tags.
    Category_table categories;
    double block_size_metres = 2000;
    // Stored in the metadata ("copyright" and "dataset:copyright") and
    // shown with the map.
    std::string attribution;
    // The build date (d.m.yyyy) as "dataset:build-date"; left out when
    // empty. The release ("dataset:release-date") is the data's own date.
    std::string build_date;
    // The scale of "dataset:default-position".
    int default_scale = 20000;
};

struct Map_summary {
    std::map<std::string, uint32_t> paths_per_layer;
    std::map<std::string, uint32_t> pois_per_category;  // categories with at least one
    uint32_t pois = 0;          // points of interest (an object of two categories counts once)
    uint32_t named_pois = 0;    // those that are hierarchy objects
    uint32_t tags = 0;          // the tag vocabulary
    std::string default_language;
    std::vector<std::string> languages;  // the language table
    uint32_t hierarchy_objects = 0;
    uint32_t streets = 0;
    uint32_t names = 0;  // name records of paths and hierarchy objects
    uint32_t addresses_attached = 0;
    uint32_t addresses_not_attached = 0;  // a street name without a word to search it by
    uint32_t streets_without_road = 0;    // street objects named by addresses only
    uint32_t addresses_above_settlements = 0;  // attached, outside every settlement
    uint32_t numbers_without_street = 0;  // house numbers without "addr:street"
    uint32_t skipped_relations = 0;
    Graph_figures graph;
};

Database_spec map_osm_extract(const Osm_extract& extract, const Mapping_options& options, Map_summary& summary);
// The same, letting each part of the extract go once it is mapped (the
// extract is empty afterwards): the same database, with less memory.
Database_spec map_osm_extract(Osm_extract&& extract, const Mapping_options& options, Map_summary& summary);

}  // namespace mapbuild
