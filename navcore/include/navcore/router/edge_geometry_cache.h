#pragma once
// The road pieces of computed routes, one per road path, shared by every
// route over that road for as long as the router lives. Routes are built
// under the cache's lock, since other threads hold routes sharing them.
#include <unordered_map>
#include <vector>

#include "navcore/mutex.h"
#include "navcore/router/edge_geometry.h"
#include "navcore/router/key_point.h"
#include "navcore/router/path_edge.h"
#include "navcore/router/route.h"
#include "navcore/shared_ptr.h"

namespace navcore {

class Edge_geometry_cache {
public:
    // A route over the path records with copies of `hints` as its key
    // points; its pieces are taken from the cache or made (box and length
    // along its points from the map path; the record's length where the
    // path has no single line). Fails "start != finish" for no
    // records, "!hints.empty()" for no hints, and the length check when a
    // record's length differs from the one its cached piece was made with by more than the
    // double epsilon.
    Shared_ptr<Route> build_route(const Path_records& records, const std::vector<Key_point>& hints);

    // The cached piece of a road; empty when none.
    Shared_ptr<Edge_geometry> find(obj_id road) const;
    size_t size() const;

private:
    mutable CMutex mutex_;
    std::unordered_map<obj_id, Shared_ptr<Edge_geometry>, Obj_id_hash> pieces_;
};

}  // namespace navcore
