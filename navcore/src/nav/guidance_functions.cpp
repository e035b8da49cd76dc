// Guidance's functions for Lisp over the route model: key point records,
// headings, places, map markers and street names, and the table that
// defines them with the sink functions.
//
// Each reads the model under the route lock inside run_engine_function, so
// that a C++ failure becomes a Lisp error only once the lock and every C++
// object are gone. The Lisp records are made after that, from Lisp data
// only: a Lisp error in a record's constructor leaves nothing behind.
#include "navcore/guidance_functions.h"

#include <optional>
#include <string>
#include <vector>

#include "navcore/assert.h"
#include "navcore/ecl.h"
#include "navcore/engine_functions.h"
#include "navcore/env.h"
#include "navcore/errors.h"
#include "navcore/route_edge.h"
#include "navcore/route_nav.h"
#include "route_edge_lisp.h"
#include "sink_functions.h"

namespace navcore {
namespace {

// Lisp_keyword objects are only fetched through get(). key_point_plan calls get() on the five
// record keywords, inside run_engine_function, before key_point_from_plan reads their cached field
// outside it. A change to either function must keep that order.
Lisp_keyword index_key{":index"}, route_in_key{":route-in"}, route_out_key{":route-out"},
    others_out_key{":others-out"}, key_point_type_key{":key-point-type"}, inside_key{":inside"},
    start_key{":start"}, via_key{":via"}, finish_key{":finish"}, key_point_marker{":key-point"};

// Shares ownership of the environment's route model, so it stays alive while the caller holds the
// lock. A missing model fails the assertion; lisp_lookaround_name_internal checks for null itself
// and answers NIL instead.
Shared_ptr<Route_nav> guidance() {
    Shared_ptr<Route_nav> nav = Env_ref::get().route_nav;
    NAVCORE_ASSERT(nav);
    return nav;
}

// A key point index of `nav`, or -1 for anything else.
int32_t key_point_index(cl_object index, const Route_nav& nav) {
    // Anything but a fixnum, such as a bignum, float or NIL, gives -1. With three manoeuvres, 2
    // gives 2, while 3 and -1 both give -1. Each caller shown holds the route lock, so the size
    // cannot change before the index is used.
    if (!ECL_FIXNUMP(index)) return -1;
    const cl_fixnum i = ecl_fixnum(index);
    return i >= 0 && i < cl_fixnum(nav.manoeuvres.size()) ? int32_t(i) : -1;
}

// Text for error messages: fixnums are printed directly, anything else through princ_to_string.
// The copy goes through c_str, so it stops at the first NUL.
std::string printed(cl_object x) {
    if (ECL_FIXNUMP(x)) return std::to_string(ecl_fixnum(x));
    String text = Ecl::instance().princ_to_string(x);
    return std::string(text.c_str());
}

// Only the four listed kinds have keywords; any other kind fails the assertion.
cl_object kind_keyword(int32_t kind) {
    switch (kind) {
        case Manoeuvre::inside: return inside_key.get();
        case Manoeuvre::start: return start_key.get();
        case Manoeuvre::via: return via_key.get();
        case Manoeuvre::finish: return finish_key.get();
        default: navcore_assertion_failed("false", __FILE__, __LINE__);
    }
}

// A plain C++ copy of what is read under the lock. others_made tells apart NIL (no other roads
// considered) from a vector that may be empty.
struct Key_point_facts {
    int32_t kind = 0;
    std::optional<Route_edge_fields> route_in, route_out;
    bool others_made = false;
    std::vector<Route_edge_fields> others_out;
};

// The key point's record as Lisp data: (index type out-arguments
// in-arguments others), others a vector of argument lists or NIL; NIL for
// an index that is no key point.
cl_object key_point_plan(cl_object index) {
    // Every Lisp lookup that can fail is done here, inside run_engine_function and before the lock
    // is taken.
    find_record_makers();
    for (Lisp_keyword* k : {&index_key, &route_in_key, &route_out_key, &others_out_key, &key_point_type_key})
        k->get();
    Shared_ptr<Route_nav> nav = guidance();
    Key_point_facts facts;
    {
        Mutex_guard guard(nav->route_lock);
        const int32_t i = key_point_index(index, *nav);
        if (i < 0) return ECL_NIL;
        const Manoeuvre& cur = nav->manoeuvres[size_t(i)];
        const Manoeuvre* prev = i >= 1 ? &nav->manoeuvres[size_t(i) - 1] : nullptr;
        // The last manoeuvre has no route out, and the first has no route in (prev is null).
        const bool last = size_t(i) + 1 >= nav->manoeuvres.size();
        // The other roads at the junction where the road in ends; none
        // right after a via record, which shares its road with the record
        // before it.
        if (prev && prev->kind != Manoeuvre::via && prev->adjacent_roads.size() > 1) {
            // This flag is set even if the filter keeps nothing. For example, with two adjacent
            // roads that are cur's and prev's own paths, the result is a zero-length vector, not
            // NIL.
            facts.others_made = true;
            for (const Junction_road& road : prev->adjacent_roads)
                if (road.road != cur.path_id && road.road != prev->path_id)
                    facts.others_out.push_back(other_route_edge_fields(*prev, road));
        }
        facts.kind = cur.kind;
        if (!last) facts.route_out = describe_route_edge(cur);
        if (prev) facts.route_in = describe_route_edge(*prev);
    }
    // From here the lock is released, and only Lisp objects are built from the copied facts.
    cl_object type = kind_keyword(facts.kind);
    cl_object others = ECL_NIL;
    if (facts.others_made) {
        // A simple general vector with one slot per other road; its slots hold argument lists
        // until key_point_from_plan replaces them.
        others = si_make_vector(ECL_T, ecl_make_fixnum(cl_fixnum(facts.others_out.size())), ECL_NIL, ECL_NIL,
                                ECL_NIL, ECL_NIL);
        for (size_t j = 0; j < facts.others_out.size(); ++j)
            ecl_aset1(others, cl_index(j), route_edge_arguments(facts.others_out[j]));
    }
    // A missing road in or out still gets an argument list, from null_route_edge_arguments, so
    // make_route_edge always receives one.
    cl_object out = facts.route_out ? route_edge_arguments(*facts.route_out) : null_route_edge_arguments();
    cl_object in = facts.route_in ? route_edge_arguments(*facts.route_in) : null_route_edge_arguments();
    // The plan layout that key_point_from_plan reads back by position: first through fifth.
    return cl_list(5, index, type, out, in, others);
}

// Lisp only, from here on.
cl_object key_point_from_plan(cl_object plan) {
    // The others vector is overwritten in place: each argument list is replaced by the route edge
    // made from it.
    cl_object index = cl_first(plan), type = cl_second(plan), others = cl_fifth(plan);
    if (others != ECL_NIL)
        for (cl_index j = 0; j < cl_index(ecl_length(others)); ++j) ecl_aset1(others, j, make_route_edge(ecl_aref1(others, j)));
    cl_object out = make_route_edge(cl_third(plan));
    cl_object in = make_route_edge(cl_fourth(plan));
    // Five keyword and value pairs, so ten elements in the list.
    return make_key_point(cl_list(10, index_key.cached, index, route_in_key.cached, in, route_out_key.cached, out,
                                  others_out_key.cached, others, key_point_type_key.cached, type));
}

cl_object lisp_retrieve_key_point(cl_object index) {
    // The plan is made inside run_engine_function, and the record outside it, so a Lisp error
    // while building the record crosses no C++ frame. A NIL plan means the index is no key point.
    cl_object plan = run_engine_function("RETRIEVE-KEY-POINT", [&] { return key_point_plan(index); });
    return one_lisp_value(plan == ECL_NIL ? ECL_NIL : key_point_from_plan(plan));
}

// The second argument is ignored. Any kind other than the key-point keyword marks nothing; every
// path answers the index unchanged.
cl_object lisp_add_marker(cl_object index, cl_object, cl_object kind, cl_object object) {
    return one_lisp_value(run_engine_function("ADD-MARKER", [&] {
        if (kind != key_point_marker.get()) return index;
        Shared_ptr<Route_nav> nav = guidance();
        Mutex_guard guard(nav->route_lock);
        const int32_t i = key_point_index(index, *nav);
        if (i < 0) return index;  // a rule's index beyond the route marks nothing
        const Map_point at = nav->manoeuvres[size_t(i)].entry_point();
        // The marker sits at the manoeuvre's entry point and carries the object's princ text.
        nav->markers.push_back(Guidance_marker{at.x, at.y, Ecl::instance().princ_to_string(object)});
        return index;
    }));
}

// The last two arguments are ignored. Any non-NIL at_entry picks the heading at entry. A bad index
// throws E_fail, which run_engine_function turns into a Lisp error after the lock is released.
cl_object lisp_ext_heading(cl_object index, cl_object at_entry, cl_object, cl_object) {
    return one_lisp_value(run_engine_function("EXT-HEADING", [&] {
        Shared_ptr<Route_nav> nav = guidance();
        Mutex_guard guard(nav->route_lock);
        const int32_t i = key_point_index(index, *nav);
        if (i < 0) throw E_fail("EXT-HEADING: no key point " + printed(index));
        return ecl_make_fixnum(heading_degrees(nav->manoeuvres[size_t(i)].heading(at_entry != ECL_NIL)));
    }));
}

cl_object lisp_key_point_place_p(cl_object index, cl_object latitude, cl_object longitude, cl_object max_distance) {
    return one_lisp_value(run_engine_function("KEY-POINT-PLACE-P", [&] {
        // The coordinates and the limit are converted before the lock is taken; a non-real
        // max_distance fails the assertion.
        const float lat = ecl_number_to_float(latitude);
        const float lon = ecl_number_to_float(longitude);
        if (max_distance == OBJNULL || cl_realp(max_distance) == ECL_NIL)
            navcore_assertion_failed("false", __FILE__, __LINE__);
        const float limit = ecl_to_float(max_distance);
        Shared_ptr<Route_nav> nav = guidance();
        Mutex_guard guard(nav->route_lock);
        const int32_t i = key_point_index(index, *nav);
        if (i < 0) return ECL_NIL;
        // Degrees are converted to radians, and longitude is passed first. The comparison is
        // strict, so a distance equal to the limit gives NIL.
        constexpr float radians_per_degree = 0.017453292f;
        const Map_point place = geo_to_map_point(double(lon * radians_per_degree), double(lat * radians_per_degree));
        const Map_point entry = nav->manoeuvres[size_t(i)].entry_point();
        const float distance = float(map_point_distance(place.x, place.y, entry.x, entry.y));
        return distance < limit ? ECL_T : ECL_NIL;
    }));
}

cl_object lisp_lookaround_name_internal(cl_object kp, cl_object distance) {
    cl_object tid = ECL_NIL;
    cl_object name = run_engine_function("LOOKAROUND-NAME-INTERNAL", [&]() -> cl_object {
        Shared_ptr<Route_nav> nav = Env_ref::get().route_nav;
        if (!nav) return ECL_NIL;
        // A non-fixnum key point becomes -1. A non-real distance gives a budget of 0; a real one
        // is truncated, so 12.9 gives 12.
        const int32_t k = ECL_FIXNUMP(kp) ? int32_t(ecl_fixnum(kp)) : -1;
        int32_t budget = 0;
        if (distance != OBJNULL && cl_realp(distance) != ECL_NIL) budget = int32_t(ecl_to_double(distance));
        const auto [text, id] = nav->find_next_street_name(k, budget);
        // The id is returned as decimal text, so 42 becomes "42". tid stays NIL only when there is
        // no route model.
        tid = Ecl::int64_to_string(int64_t(id));
        return make_lisp_string(std::string_view(text.data(), text.size()));
    });
    if (tid == ECL_NIL) return one_lisp_value(ECL_NIL);
    // Two values, the name and the id text, are set only after run_engine_function has returned,
    // so nothing it runs can overwrite them.
    const cl_env_ptr env = ecl_process_env();
    env->nvalues = 2;
    env->values[0] = name;
    env->values[1] = tid;
    return name;
}

// Pairs the name and argument count shown by guidance_function_table with the entry point that
// gets registered.
struct Guidance_entry {
    Guidance_function function;
    cl_objectfn_fixed entry;
};

// Casts through a plain function pointer to the table's single pointer type. The run time calls
// each entry with the argument count listed beside it.
template <class F>
cl_objectfn_fixed as_fixed(F* f) {
    return reinterpret_cast<cl_objectfn_fixed>(reinterpret_cast<void (*)()>(f));
}

const std::vector<Guidance_entry>& entries() {
    // Each count must equal the parameter count of its function; for example, ADD-MARKER takes 4.
    static const std::vector<Guidance_entry> table = {
        {{"RETRIEVE-KEY-POINT", 1}, as_fixed(lisp_retrieve_key_point)},
        {{"ADD-MARKER", 4}, as_fixed(lisp_add_marker)},
        {{"EXT-HEADING", 4}, as_fixed(lisp_ext_heading)},
        {{"KEY-POINT-PLACE-P", 4}, as_fixed(lisp_key_point_place_p)},
        {{"TEXT-SINK-SHOW", 1}, as_fixed(lisp_text_sink_show)},
        {{"TEXT-SINK-HIDE", 0}, as_fixed(lisp_text_sink_hide)},
        {{"BITMAP-SINK-SHOW", 0}, as_fixed(lisp_bitmap_sink_show)},
        {{"BITMAP-SINK-HIDE", 0}, as_fixed(lisp_bitmap_sink_hide)},
        {{"BITMAP-SINK-CLEAR", 0}, as_fixed(lisp_bitmap_sink_clear)},
        {{"BITMAP-SINK-PUSH", 4}, as_fixed(lisp_bitmap_sink_push)},
        {{"AUDIO-SINK-PLAY", 0}, as_fixed(lisp_audio_sink_play)},
        {{"AUDIO-SINK-STOP", 0}, as_fixed(lisp_audio_sink_stop)},
        {{"AUDIO-SINK-CLEAR", 0}, as_fixed(lisp_audio_sink_clear)},
        {{"AUDIO-SINK-PUSH", 1}, as_fixed(lisp_audio_sink_push)},
        {{"AUDIO-SINK-PUSH-PAUSE", 1}, as_fixed(lisp_audio_sink_push_pause)},
        {{"AUDIO-SINK-POP", 0}, as_fixed(lisp_audio_sink_pop)},
        {{"AUDIO-SINK-LENGTH", 1}, as_fixed(lisp_audio_sink_length)},
        {{"UPDATE-DEBUG-BANNER", 1}, as_fixed(lisp_update_debug_banner)},
        {{"SET-VIEW-CONTROL-VALUES", 2}, as_fixed(lisp_set_view_control_values)},
        {{"LOOKAROUND-NAME-INTERNAL", 2}, as_fixed(lisp_lookaround_name_internal)},
    };
    return table;
}

}  // namespace

// Sets the value count to one, so a caller that takes multiple values sees none left over from
// earlier calls.
cl_object one_lisp_value(cl_object x) {
    const cl_env_ptr env = ecl_process_env();
    env->nvalues = 1;
    env->values[0] = x;
    return x;
}

// Built once from entries(), in the same order, without the entry pointers.
const std::vector<Guidance_function>& guidance_function_table() {
    static const std::vector<Guidance_function> table = [] {
        std::vector<Guidance_function> out;
        for (const Guidance_entry& e : entries()) out.push_back(e.function);
        return out;
    }();
    return table;
}

// Defines every entry in the current package under its name and argument count.
void register_guidance_functions() {
    for (const Guidance_entry& e : entries()) define_engine_function(e.function.name, e.entry, e.function.arguments);
}

}  // namespace navcore
