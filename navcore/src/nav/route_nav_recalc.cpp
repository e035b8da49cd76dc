// Route_nav's recalculation: the steps of the dispatch loop, the passes of
// the rules over the key points ahead, and where a position stands among
// the key points.
#include <algorithm>
#include <optional>
#include <vector>

#include "guidance_lisp.h"
#include "navcore/assert.h"
#include "navcore/ecl.h"
#include "navcore/env.h"
#include "navcore/route_nav.h"
#include "navcore/router/route_manager.h"
#include "navcore/store2/global_dataset.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Symbols shared with the guidance rules: the starred ones are variables that are read or set
// around each pass, and the rest are rule functions called through call_lisp.
Lisp_symbol idle_cycle_variable{"*IDLE-ROUTE-RECALC-CYCLE*"},
    idle_route_recalc_timeout{"*IDLE-ROUTE-RECALC-TIMEOUT*"}, route_recalc_timeout{"*ROUTE-RECALC-TIMEOUT*"},
    route_recalc_min_advance{"*ROUTE-RECALC-MIN-ADVANCE*"}, route_recalc_idle_advance{"*ROUTE-RECALC-IDLE-ADVANCE*"},
    route_recalc_max_advance{"*ROUTE-RECALC-MAX-ADVANCE*"}, route_recalc_max_messages{"*ROUTE-RECALC-MAX-MESSAGES*"},
    route_recalc_passes{"*ROUTE-RECALC-PASSES*"}, route_recalc_dist_done{"*ROUTE-RECALC-DIST-DONE*"},
    current_pass_number{"*CURRENT-PASS-NUMBER*"}, current_key_point_index{"*CURRENT-KEY-POINT-INDEX*"},
    current_manoeuvre_name{"*CURRENT-MANOEUVRE-NAME*"},
    current_manoeuvre_min_turnoff_distance{"*CURRENT-MANOEUVRE-MIN-TURNOFF-DISTANCE*"},
    unresolved_dependencies{"UNRESOLVED-DEPENDENCIES"}, dependent_key_point_index{"DEPENDENT-KEY-POINT-INDEX"},
    required_dependent_pass{"REQUIRED-DEPENDENT-PASS"}, match_point{"MATCH-POINT"},
    process_markers{"PROCESS-MARKERS"};

// The value starts as the fallback and keeps whatever read_lisp_int leaves in it; the read's own
// result is ignored.
int32_t lisp_int(Lisp_symbol& symbol, int32_t fallback) {
    int32_t value = fallback;
    read_lisp_int(symbol, value);
    return value;
}

}  // namespace

// Nothing runs while the map is closed, when the position has not changed since the previous step,
// or when no key point lies ahead. Speed and heading are published before show_messages so that
// the rules see this fix.
void Route_nav::recalc_step() {
    if (!map_is_open() || current_route_ref == previous_route_ref) return;
    if (next_manoeuvre_index(current_route_ref) == -1) return;
    publish_fix_variables();
    show_messages();
}

void Route_nav::idle_recalc_step() {
    if (!map_is_open()) return;
    const int64_t now_ms = clock_();
    const int64_t elapsed = now_ms - last_idle_recalc_ms_;
    // The time is stored before the early returns, so elapsed always counts from the previous
    // call, even one that did no work.
    last_idle_recalc_ms_ = now_ms;
    if (!current_route_ref.valid) return;
    const int32_t k = next_manoeuvre_index(current_route_ref);
    // A recalculation runs only when more than half the idle cycle has passed. With a 1000 ms
    // cycle, 500 ms is skipped and 501 ms runs.
    if (k == -1 || elapsed <= lisp_int(idle_cycle_variable, default_idle_cycle_ms) / 2) return;
    recalc_route(k, lisp_int(idle_route_recalc_timeout, 0), lisp_int(route_recalc_max_messages, 0));
}

// Before committing, the key points ahead are recalculated if needs_immediate_recalc finds no
// finished point with messages within the maximum advance. That recalculation stops at the first
// point with messages (required 1).
void Route_nav::show_messages() {
    if (!current_route_ref.valid) return;
    const int32_t k = next_manoeuvre_index(current_route_ref);
    Mutex_guard guard(route_lock);
    if (needs_immediate_recalc(lisp_int(route_recalc_max_advance, 0)))
        recalc_route(k, lisp_int(route_recalc_timeout, 0), 1);
    int32_t off_route_threshold;
    {
        Mutex_guard parameters_guard(parameters_lock);
        off_route_threshold = parameters.off_route_threshold;
    }
    // Messages are committed only for a valid position within the off-route threshold with a
    // reliable fix. In every other case all sinks are hidden.
    if (current_route_ref.valid && current_route_ref.norm_distance <= off_route_threshold &&
        (current_route_ref.location.flags & Location_data::reliable))
        commit_messages();
    else
        hide_all_sinks();
}

// Every key point is recalculated with an empty deadline, whose zero limit recalc_point treats as
// unlimited. The markers are then rebuilt from the results.
void Route_nav::recalc_all() {
    if (!map_is_open()) return;
    publish_fix_variables();
    {
        Mutex_guard guard(route_lock);
        for (int32_t i = 0; i < int32_t(manoeuvres.size()); ++i) recalc_point(i, Recalc_deadline{});
    }
    update_markers();
}

void Route_nav::update_markers() {
    // The marker lock is taken before the route lock, in the same order as update_route, so the
    // two cannot wait on each other.
    Mutex_guard markers_guard(marker_lock);
    Mutex_guard guard(route_lock);
    markers.clear();
    if (!manoeuvres.empty()) call_lisp(process_markers.get());
    Shared_ptr<Route_manager> manager = Env_ref::get().route_manager;
    // The display receives the list even when it is empty, so markers from an earlier route do not
    // stay shown.
    if (Shared_ptr<Route_display> display = manager ? manager->display() : Shared_ptr<Route_display>())
        display->set_guidance_markers(markers);
}

void Route_nav::recalc_route(int32_t k, int32_t timeout_ms, int32_t required) {
    Mutex_guard guard(route_lock);
    try {
        if (functions_pending_) {
            functions_pending_ = false;
            register_lisp_functions();
        }
        route_recalc_passes.get();
        route_recalc_dist_done.get();
        const uint32_t start = now();
        // Both deadlines share one start time. A non-zero timeout_ms replaces both limits, and a
        // limit of zero means no limit.
        const Recalc_deadline normal{start, uint32_t(timeout_ms ? timeout_ms : lisp_int(route_recalc_timeout, 0))};
        const Recalc_deadline idle{start,
                                   uint32_t(timeout_ms ? timeout_ms : lisp_int(idle_route_recalc_timeout, 0))};
        const int32_t min_advance = lisp_int(route_recalc_min_advance, 0);
        const int32_t idle_advance = lisp_int(route_recalc_idle_advance, 0);
        const int32_t max_advance = lisp_int(route_recalc_max_advance, 0);
        int32_t advance = 0, kpwm = 0;
        bool use_idle = false;
        // The check i >= 0 makes k = -1 do nothing.
        for (int32_t i = k; i >= 0 && i < int32_t(manoeuvres.size()); ++i) {
            if (!recalc_point(i, use_idle ? idle : normal)) break;
            if (manoeuvres[size_t(i)].has_messages) ++kpwm;
            if (i >= 1) {
                // Advance grows by the length of the manoeuvre before i, starting with the one
                // before k. With a minimum advance of 500, a message already found and lengths of
                // 300 and 300, the sum reaches 600 and later points use the idle deadline.
                advance = int32_t(advance + manoeuvres[size_t(i) - 1].length);
                if ((advance > min_advance && kpwm > 0) || advance > idle_advance) use_idle = true;
            }
            // If *ROUTE-RECALC-MAX-MESSAGES* reads as 0, this test holds at once and only the
            // first point is done.
            if (kpwm >= lisp_int(route_recalc_max_messages, 0)) break;
            // When required is 0, there is no limit on the number of points with messages.
            if (required != 0 && kpwm >= required) break;
            if (advance >= max_advance) break;
        }
        Ecl::instance().gc(false);
    } catch (const std::exception& e) {
        platform::log_printf("recalc_route(%d): %s", k, e.what());
        // The failure is logged with the key point and rethrown to the caller.
        throw;
    }
}

// The return is false only when the deadline expires. It is checked after each pass, so at least
// one pass always runs. The unsigned difference stays correct when now() wraps. If the pass count
// cannot be read, it stays 0 and the call returns true without doing anything.
bool Route_nav::recalc_point(int32_t kp, const Recalc_deadline& deadline) {
    int32_t passes = 0;
    read_lisp_int(route_recalc_passes, passes);
    for (int32_t pass = 0; pass < passes; ++pass) {
        set_lisp_value(current_pass_number.get(), ecl_make_fixnum(pass));
        recalc_one_point(kp, pass, passes);
        if (deadline.limit != 0 && uint32_t(now() - deadline.start) >= deadline.limit) {
            platform::log_printf("recalc_point(%d): timer expired", kp);
            return false;
        }
    }
    return true;
}

int32_t Route_nav::recalc_one_point(int32_t kp, int32_t pass, int32_t passes) {
    Manoeuvre& m = manoeuvres.at(size_t(kp));
    // A point already brought to this pass, or given its final pass, is not computed again.
    if (m.pass_done >= pass || m.pass_final) return kp;
    set_lisp_value(current_key_point_index.get(), ecl_make_fixnum(kp));
    const bool final = pass == passes - 1;
    // The key points of this chain of dependencies, while it runs.
    struct Chain_entry {
        std::vector<int32_t>& chain;
        Chain_entry(std::vector<int32_t>& c, int32_t kp) : chain(c) { chain.push_back(kp); }
        ~Chain_entry() { chain.pop_back(); }
    };
    // The point stays on recalc_chain_ while its dependencies are worked on. A dependency that
    // leads back into the chain is skipped instead of recursing without end. The optional lets the
    // entry be popped before matching.
    std::optional<Chain_entry> in_chain(std::in_place, recalc_chain_, kp);
    cl_object deps = ECL_NIL;
    Lisp_call found = call_lisp(unresolved_dependencies.get(), ecl_make_fixnum(pass));
    if (found.completed) {
        deps = found.value;
        for (cl_object rest = deps; ECL_CONSP(rest); rest = cl_cdr(rest)) {
            cl_object d = cl_car(rest);
            Lisp_call index = call_lisp(dependent_key_point_index.get(), d);
            // A rule call that fails stops the walk through the list. A value that will not
            // convert skips only that one dependency.
            if (!index.completed) break;
            Lisp_call required = call_lisp(required_dependent_pass.get(), d);
            if (!required.completed) break;
            int32_t i = -1, r = -1;
            if (!lisp_to_int(index.value, "DEPENDENT-KEY-POINT-INDEX", i) ||
                !lisp_to_int(required.value, "REQUIRED-DEPENDENT-PASS", r))
                continue;
            platform::log_printf("recalc_one_point(kp %d, pass %d): dependent key point %d (req pass %d)", kp, pass, i,
                                 r);
            if (i < 0 || i >= int32_t(manoeuvres.size())) continue;
            if (std::find(recalc_chain_.begin(), recalc_chain_.end(), i) != recalc_chain_.end()) {
                platform::log_printf("recalc_one_point(kp %d, pass %d): dependency cycle through key point %d, skipped",
                                     kp, pass, i);
                continue;
            }
            // The recursion overwrites the current pass and key point variables, so they are set
            // again below before MATCH-POINT runs.
            recalc_one_point(i, r, passes);
        }
    }
    in_chain.reset();
    set_lisp_value(current_pass_number.get(), ecl_make_fixnum(pass));
    set_lisp_value(current_key_point_index.get(), ecl_make_fixnum(kp));
    set_lisp_value(current_manoeuvre_name.get(), ECL_NIL);
    Lisp_call matched = call_lisp(match_point.get(), deps);
    Manoeuvre& point = manoeuvres.at(size_t(kp));
    if (matched.completed) {
        // A point has messages when MATCH-POINT returns anything other than NIL.
        point.has_messages = matched.value != ECL_NIL;
        cl_object name = lisp_value(current_manoeuvre_name.get());
        if (name != OBJNULL && name != ECL_NIL) {
            if (ECL_SYMBOLP(name)) {
                point.manoeuvre_name = ecl_base_string_to_string(ecl_symbol_name(name));
                lisp_to_int(lisp_value(current_manoeuvre_min_turnoff_distance.get()),
                            "*CURRENT-MANOEUVRE-MIN-TURNOFF-DISTANCE*", point.min_turnoff_distance);
            } else {
                platform::log_printf("recalc_one_point(kp %d): *CURRENT-MANOEUVRE-NAME* holds no symbol", kp);
            }
        }
    }
    Ecl::instance().gc(false);
    platform::log_printf("recalc_one_point(kp %d, pass %d): pass-done %d, name '%s', min_turnoff_distance %d", kp,
                         pass, point.pass_done, point.manoeuvre_name.c_str(), point.min_turnoff_distance);
    // The pass is recorded even if MATCH-POINT failed.
    point.pass_done = pass;
    point.pass_final = final;
    return kp;
}

// The search is linear and returns the first manoeuvre strictly beyond the mean offset. With
// offsets 0, 120 and 400 and a mean of 120, it returns 2 with a distance of 280.
int32_t Route_nav::next_manoeuvre_index(const Route_hint& position, double* distance) const {
    const double mean = position.mean_offset();
    for (size_t j = 0; j < manoeuvres.size(); ++j)
        if (manoeuvres[j].route_offset > mean) {
            if (distance) *distance = manoeuvres[j].route_offset - mean;
            return int32_t(j);
        }
    return -1;
}

// Returns the manoeuvre just before the next one. With the offsets above, this gives 1 with a
// distance of 0. When no manoeuvre lies at or before the position, the assertion fails.
int32_t Route_nav::current_manoeuvre_index(const Route_hint& position, double* distance) const {
    const double mean = position.mean_offset();
    const int32_t j = next_manoeuvre_index(position);
    if (j == -1) return -1;
    if (!(j > 0 && manoeuvres[size_t(j) - 1].route_offset <= mean))
        navcore_assertion_failed("j > 0 && manoeuvres[j - 1].route_offset <= route_ref.mean_offset()", __FILE__,
                                 __LINE__);
    if (distance) *distance = mean - manoeuvres[size_t(j) - 1].route_offset;
    return j - 1;
}

// Returns false only when a point ahead has its final pass and has messages, and it is reached
// while the length of the manoeuvres walked so far stays within max_advance. Having no current
// manoeuvre, being on the last one, or finding an unfinished point all return true.
bool Route_nav::needs_immediate_recalc(int32_t max_advance) const {
    int32_t i = current_manoeuvre_index(current_route_ref);
    const int32_t n = int32_t(manoeuvres.size());
    if (i < 0 || i >= n - 1) return true;
    int32_t dist = 0;
    for (;;) {
        if (dist > max_advance) return true;
        const Manoeuvre& next = manoeuvres[size_t(i) + 1];
        if (!next.pass_final) return true;
        if (next.has_messages) return false;
        dist = int32_t(double(dist) + manoeuvres[size_t(i)].length);
        ++i;
        if (i >= n - 1) return true;
    }
}

}  // namespace navcore
