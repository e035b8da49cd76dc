#pragma once
// Whether the three road ends that meet at a vertex make a fork: one road
// splitting into two of similar direction, where guidance tells a driver
// to keep left or right. Guidance reads the flag at both ends of a road
// it drives through the vertex, whichever way it drives, so a flag also
// turns a sharp turn between the two branches and a bend from a branch
// into the stem into a "keep": only a real split carries it
// (docs/map-format.md, "Road network").
#include <cstddef>
#include <string>

#include "navcore/geo_math.h"

namespace mapbuild {

// How far along a road its direction at a junction is taken.
inline constexpr double fork_probe_m = 20;

// One road end at a junction, as the fork rule sees it.
struct Junction_end {
    // The point fork_probe_m along the road from the junction (its far end
    // when the road is shorter).
    navcore::Map_point probe;
    // The road's next point after the junction: guidance measures its
    // turns on this first piece.
    navcore::Map_point first;
    // The road (an OpenStreetMap way, a scene road) the end belongs to.
    size_t road = 0;
    // The road's name; empty for none.
    std::string name;
    // The importance of the road's class, 0 the most (road_network.cpp).
    size_t class_order = 0;
    // Cars may drive along the road into the junction.
    bool enters = true;
};

bool is_fork(navcore::Map_point at, const Junction_end& e0, const Junction_end& e1, const Junction_end& e2);

}  // namespace mapbuild
