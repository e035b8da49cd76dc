#include "mapbuild/fork_rule.h"

#include <algorithm>
#include <cmath>

namespace mapbuild {

using navcore::Map_point;

namespace {

// A branch that leaves the stem's line by more than this is a turn, not
// one side of a split (the rule base's own bound between a smooth turn and
// a turn).
constexpr double max_branch_deviation = 45;
// Branches further apart than this do not split "ahead" of the stem.
constexpr double max_branch_spread = 45;
// A road that goes on from the stem within this many degrees goes straight
// on.
constexpr double straight_on_degrees = 20;

// Map units are conformal (Mercator): angles between directions are those
// on the ground.
double angle_between(Map_point at, Map_point a, Map_point b) {
    double ax = double(a.x) - at.x, ay = double(a.y) - at.y, bx = double(b.x) - at.x, by = double(b.y) - at.y;
    double d = std::atan2(ay, ax) - std::atan2(by, bx);
    d = std::fabs(std::remainder(d, 2 * M_PI));
    return d * 180 / M_PI;
}

bool same_road(const Junction_end& a, const Junction_end& b) {
    return a.road == b.road || (!a.name.empty() && a.name == b.name);
}

// The stem's line goes on into the branch: 20 m out, and on the first
// pieces, where guidance measures the turn a driver makes (a road that
// leaves in a curve is a turn to guidance however it runs on).
bool ahead(Map_point at, const Junction_end& stem, const Junction_end& branch) {
    return angle_between(at, stem.probe, branch.probe) >= 180 - max_branch_deviation &&
           angle_between(at, stem.first, branch.first) >= 180 - max_branch_deviation;
}

bool splits(Map_point at, const Junction_end& stem, const Junction_end& a, const Junction_end& b) {
    if (!ahead(at, stem, a) || !ahead(at, stem, b)) return false;
    if (angle_between(at, a.probe, b.probe) >= max_branch_spread) return false;
    // A lesser road leaving a road that goes straight on is a side road:
    // the road does not split there.
    auto side_road = [&](const Junction_end& on, const Junction_end& off) {
        return angle_between(at, stem.probe, on.probe) >= 180 - straight_on_degrees &&
               off.class_order > std::max(stem.class_order, on.class_order);
    };
    if (side_road(a, b) || side_road(b, a)) return false;
    // Branches that only lead away (a one-way split) are driven from the
    // stem alone: no turn between them, or from one into the stem, can
    // hear the "keep" that guidance makes of the flag.
    if (!a.enters && !b.enters) return true;
    // Otherwise a driver may come out of a branch, and every bend and
    // hairpin through the vertex would be a "keep". A lesser road meeting a
    // greater one where the greater one bends: the greater road goes on
    // from one branch into the other.
    if (stem.class_order > std::max(a.class_order, b.class_order)) return false;
    // A road that goes on through the vertex (one way, or one name, on two
    // of its ends): it bends, or turns back on itself (a hairpin), and the
    // third road joins it.
    return !same_road(stem, a) && !same_road(stem, b) && !same_road(a, b);
}

}  // namespace

bool is_fork(Map_point at, const Junction_end& e0, const Junction_end& e1, const Junction_end& e2) {
    return splits(at, e0, e1, e2) || splits(at, e1, e2, e0) || splits(at, e2, e0, e1);
}

}  // namespace mapbuild
