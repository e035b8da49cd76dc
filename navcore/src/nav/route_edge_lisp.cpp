/*
 * Builds argument lists for the rules' MAKE-ROUTE-EDGE and MAKE-KEY-POINT and applies those
 * functions. Keywords and function symbols live in globals, resolved on first use and cached for
 * the process. A road's Route_edge_fields become a 28-element list of 14 keyword/value pairs in a
 * fixed order, with booleans as T or NIL and the layer interned as a symbol. find_record_makers
 * resolves the three symbols early, so a missing one fails there rather than inside a later apply.
 */
#include "route_edge_lisp.h"

#include <cstring>

#include "guidance_lisp.h"
#include "navcore/assert.h"
#include "navcore/ecl.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Namespace-scope globals, but each keyword is evaluated only when its get is first called.
Lisp_keyword db_tid{":db-tid"}, official_name{":official-name"}, voice_clip_name{":voice-clip-name"},
    route_edge_length{":route-edge-length"}, layer{":layer"}, heading_from{":heading-from"},
    heading_to{":heading-to"}, in_bifurcation_p{":in-bifurcation-p"}, out_bifurcation_p{":out-bifurcation-p"},
    fow{":fow"}, manoeuvre_p{":manoeuvre-p"}, through_route_p{":through-route-p"}, roundabout_p{":roundabout-p"},
    special_traffic_figure_p{":special-traffic-figure-p"};

// Found in the current package on first get; "No layer" is a symbol name that contains a space.
Lisp_symbol make_route_edge_function{"MAKE-ROUTE-EDGE"}, make_key_point_function{"MAKE-KEY-POINT"},
    no_layer{"No layer"};

cl_object truth(bool b) { return b ? ECL_T : ECL_NIL; }

// Interned into whichever package is current at call time; the status written to flags is ignored.
cl_object intern_here(const String& name) {
    int flags = 0;
    return ecl_intern(make_lisp_string(std::string_view(name.data(), name.size())), ecl_current_package(), &flags);
}

cl_object edge_arguments(cl_object tid, cl_object name, cl_object length, cl_object layer_symbol, cl_object from,
                         cl_object to, cl_object in_fork, cl_object out_fork, cl_object form, cl_object manoeuvre,
                         cl_object through, cl_object roundabout, cl_object special) {
    // 28 elements for 14 pairs; the voice clip name is always NIL.
    return cl_list(28, db_tid.get(), tid, official_name.get(), name, voice_clip_name.get(), ECL_NIL,
                   route_edge_length.get(), length, layer.get(), layer_symbol, heading_from.get(), from,
                   heading_to.get(), to, in_bifurcation_p.get(), in_fork, out_bifurcation_p.get(), out_fork,
                   fow.get(), form, manoeuvre_p.get(), manoeuvre, through_route_p.get(), through,
                   roundabout_p.get(), roundabout, special_traffic_figure_p.get(), special);
}

}  // namespace

cl_object Lisp_keyword::get() {
    if (!cached) {
        // A keyword evaluates to itself. A result that is not a symbol, or is NIL, fails the
        // assertion, and only a result that passes is cached.
        cl_object k = Ecl::instance().eval(printed);
        if (!ECL_SYMBOLP(k) || k == ECL_NIL) navcore_assertion_failed("symbol != Cnil", __FILE__, __LINE__);
        cached = k;
    }
    return cached;
}

cl_object route_edge_arguments(const Route_edge_fields& f) {
    platform::log_printf("make_route_edge(): layer %s", f.layer.c_str());
    // A road without an official name gets NIL.
    cl_object name = f.official_name
                         ? make_lisp_string(std::string_view(f.official_name->data(), f.official_name->size()))
                         : ECL_NIL;
    // The path id goes in as the string form of its 64-bit value.
    return edge_arguments(Ecl::int64_to_string(int64_t(f.path_id)), name, ecl_make_fixnum(f.length),
                          intern_here(f.layer), ecl_make_fixnum(f.heading_from), ecl_make_fixnum(f.heading_to),
                          truth(f.in_bifurcation), truth(f.out_bifurcation), ecl_make_fixnum(f.fow),
                          truth(f.manoeuvre), truth(f.through_route), truth(f.roundabout),
                          truth(f.special_traffic_figure));
}

cl_object null_route_edge_arguments() {
    cl_object zero = ecl_make_fixnum(0);
    // Here the id is the cons (0 . 0) instead of a string.
    return edge_arguments(ecl_cons(zero, zero), ECL_NIL, zero, no_layer.get(), zero, zero, ECL_NIL, ECL_NIL, zero,
                          ECL_NIL, ECL_NIL, ECL_NIL, ECL_NIL);
}

// Describes an adjacent road through a throwaway manoeuvre. Offset, kind and route point index
// come from prev, the id and direction from the road, and the recorded length is 0.
Route_edge_fields other_route_edge_fields(const Manoeuvre& prev, const Junction_road& road) {
    Manoeuvre other;
    other.route_offset = prev.route_offset;
    other.kind = prev.kind;
    other.route_point_index = prev.route_point_index;
    other.path_id = road.road;
    other.direction = road.direction;
    other.length = 0;
    // A path object is needed because the heading calls that describe_route_edge makes assert that
    // path is non-null.
    other.path = Shared_ptr<Edge_geometry>(new Edge_geometry);
    other.path->id = road.road;
    return describe_route_edge(other);
}

void find_record_makers() {
    // Called only for the caching each get does.
    make_route_edge_function.get();
    make_key_point_function.get();
    no_layer.get();
}

// cl_apply spreads the argument list into the call, so the plist arrives as keyword arguments.
cl_object make_route_edge(cl_object arguments) { return cl_apply(2, make_route_edge_function.get(), arguments); }

cl_object make_key_point(cl_object arguments) { return cl_apply(2, make_key_point_function.get(), arguments); }

}  // namespace navcore
