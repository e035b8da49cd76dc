#pragma once
// ROUTE-EDGE records for the guidance rules: the keyword arguments of
// MAKE-ROUTE-EDGE for a road (or for no road), and the call that makes the
// record from them. Only on the Lisp thread.
#include <ecl/ecl.h>

#include "navcore/route_edge.h"

namespace navcore {

// The keyword arguments of a road's record, in the rules' order; logs the
// layer. Lisp allocation only: nothing here signals a Lisp error.
cl_object route_edge_arguments(const Route_edge_fields& f);
// Those of the edge where there is no road: id (0 . 0), the layer
// |No layer|, everything else NIL or 0.
cl_object null_route_edge_arguments();
// The fields of an adjacent road at the junction ahead of `prev`: a record
// with prev's offset, kind and route point, the road's id and direction,
// and length 0.
Route_edge_fields other_route_edge_fields(const Manoeuvre& prev, const Junction_road& road);
// (apply MAKE-ROUTE-EDGE arguments): runs Lisp, which may exit non-locally;
// call it with no C++ object alive in the calling frames that needs its
// destructor.
cl_object make_route_edge(cl_object arguments);
// (apply MAKE-KEY-POINT arguments), on the same terms.
cl_object make_key_point(cl_object arguments);
// Finds MAKE-ROUTE-EDGE, MAKE-KEY-POINT and |No layer| (once per process):
// a missing one fails "symbol != Cnil" as a C++ exception, so call it
// where engine failures are caught, before the two calls above.
void find_record_makers();

// A keyword, found by evaluating its printed name once and kept.
struct Lisp_keyword {
    const char* printed;
    cl_object cached = nullptr;
    cl_object get();
};

}  // namespace navcore
