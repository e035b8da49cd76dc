#pragma once
// The address evaluation of ndb-check: every address of an OpenStreetMap
// file asked of the program's address search, as a remote client asks it,
// and the answers judged against the address's own position.
#include <cstdio>
#include <string>
#include <vector>

#include "navcore/geo_math.h"

namespace ndbcheck {

// An address of the data: "addr:street", "addr:housenumber" and where it
// is (a node's position, a point inside a closed way, a middle vertex of
// an open one).
struct Osm_address_at {
    std::string street;
    std::string housenumber;
    navcore::Map_point at;
};

// Every node and way of the file with both tags, in file order. Throws
// std::runtime_error naming the file when it cannot be read.
std::vector<Osm_address_at> read_osm_addresses(const std::string& osm_file);

struct Address_evaluation {
    size_t asked = 0;
    size_t answered = 0;       // a reply with at least one entry
    size_t first_right = 0;    // the first entry within 30 m of the address
    size_t anywhere_right = 0;  // some entry within 30 m
    double median_ms = 0;
    double p95_ms = 0;
    // Misses by cause, with up to five examples each.
    struct Cause {
        const char* name;
        size_t count = 0;
        std::vector<std::string> examples;
    };
    std::vector<Cause> misses;

    double first_right_percent() const { return asked ? 100.0 * double(first_right) / double(asked) : 0; }
};

// Asks "zozodi.api.geocoding.findAddress" for "street number" of every
// address; the map must be open in the engine host.
Address_evaluation evaluate_addresses(const std::vector<Osm_address_at>& addresses);

void print_address_evaluation(const Address_evaluation& e, std::FILE* out);

}  // namespace ndbcheck
