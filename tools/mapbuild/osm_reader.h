#pragma once
// Reads OpenStreetMap data (PBF or XML, also compressed) with libosmium
// into an extract. Boundary relations are assembled into areas; relations
// with members outside the file are skipped and counted.
#include <cstdint>
#include <functional>
#include <string>

#include "mapbuild/category_table.h"
#include "mapbuild/osm_extract.h"

namespace mapbuild {

// Called now and then with the pass (1 relations, 2 everything else) and
// the fraction of the file read in that pass.
using Osm_progress = std::function<void(int pass, double fraction)>;

// Nodes and closed ways whose tags match a category of `categories` become
// points of interest (a closed way at an interior point); with an empty
// table there are none. Throws std::runtime_error (libosmium's errors
// derive from it) for a file that cannot be read.
// "2013-08-03T19:00:02Z" -> "3.8.2013"; "" for a text that is no date.
std::string dotted_date(const std::string& iso_timestamp);

// The extract's source date is its header's replication timestamp (or its
// timestamp) as a dotted date.
// Inputs of `node_file_from_bytes` and more keep their node locations in
// a file of the temporary folder rather than in memory. With
// `pack_buildings` the buildings are held packed, out of the extract's list,
// and the extract's unpack_buildings hands them over one by one.
constexpr uint64_t default_node_file_from_bytes = uint64_t(1) << 20;
Osm_extract read_osm_file(const std::string& path, const Osm_progress& progress = {},
                          const Category_table& categories = {},
                          uint64_t node_file_from_bytes = default_node_file_from_bytes, bool pack_buildings = false);

}  // namespace mapbuild
