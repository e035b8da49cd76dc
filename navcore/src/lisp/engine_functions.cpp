// The engine functions that Lisp code calls like any Lisp function:
// integer text, wildcard match, whole-degree angle arithmetic, logging, the
// performance counter and the error hook. Every one runs its body through
// run_engine_function, so that an engine failure reaches the engine caller
// and never unwinds C++ frames by a Lisp exit or Lisp frames by a C++ throw.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "navcore/assert.h"
#include "navcore/ecl.h"
#include "navcore/engine_functions.h"
#include "platform/log.h"
#include "platform/log_sinks.h"
#include "platform/performance_counter.h"

namespace navcore {

namespace {

// Whole degrees: a fixnum argument as an int (a non-integer argument gives
// a meaningless value, as the Lisp side is trusted with these).
cl_fixnum degrees(cl_object x) { return ecl_fixnum(x); }

cl_object lisp_itoa(cl_object n) {
    return run_engine_function("ITOA", [&] {
        char text[32];
        int length = std::snprintf(text, sizeof text, "%ld", static_cast<long>(ecl_fixnum(n)));
        return ecl_make_simple_base_string(text, length);
    });
}

// The characters of a Lisp string; false when `x` is not a string.
bool code_points_of(cl_object x, std::u32string& out) {
    if (x == OBJNULL || x == ECL_NIL || !ECL_STRINGP(x)) return false;
    out.clear();
    if (ECL_BASE_STRING_P(x)) {
        for (cl_index i = 0; i < x->base_string.fillp; ++i) out.push_back(x->base_string.self[i]);
    } else {
        for (cl_index i = 0; i < x->string.fillp; ++i) out.push_back(static_cast<char32_t>(x->string.self[i]));
    }
    return true;
}

cl_object lisp_wild_equalp(cl_object text, cl_object pattern) {
    return run_engine_function("WILD-EQUALP", [&] {
        std::u32string t, p;
        if (!code_points_of(text, t) || !code_points_of(pattern, p)) return ECL_NIL;
        return wild_match(t, p) ? ECL_T : ECL_NIL;
    });
}

cl_object lisp_map_id(cl_object) {
    return run_engine_function("MAP-ID", []() -> cl_object {
        // What a map id of a Lisp value would be was never settled.
        NAVCORE_ASSERT(false);
        return ECL_NIL;
    });
}

cl_object lisp_normalize(cl_object low, cl_object high, cl_object a) {
    return ecl_make_fixnum(normalize_degrees(degrees(low), degrees(high), degrees(a)));
}

cl_object lisp_normalize_0_360(cl_object a) { return ecl_make_fixnum(normalize_degrees(0, 360, degrees(a))); }

cl_object lisp_normalize_pm_180(cl_object a) { return ecl_make_fixnum(normalize_degrees(-180, 180, degrees(a))); }

cl_object lisp_angle_to_heading(cl_object a) {
    return ecl_make_fixnum(normalize_degrees(0, 360, 90 - degrees(a)));
}

cl_object lisp_heading_to_angle(cl_object h) {
    return ecl_make_fixnum(normalize_degrees(-180, 180, 90 - degrees(h)));
}

cl_object lisp_se_log(cl_object level, cl_object message) {
    return run_engine_function("SE-LOG", [&] {
        NAVCORE_ASSERT(message != OBJNULL && message != Cnil);
        String text = ecl_base_string_to_string(message);
        platform::log_printf("se-log %ld: %s", static_cast<long>(ecl_fixnum(level)), text.c_str());
        return ECL_T;
    });
}

cl_object lisp_query_perf_counter() {
    return ecl_make_double_float(static_cast<double>(platform::query_performance_counter()));
}

cl_object lisp_query_perf_counter_frequency() {
    return ecl_make_double_float(static_cast<double>(platform::query_performance_frequency()));
}

cl_object lisp_navcore_error_hook(cl_object, cl_object, cl_object message) {
    return run_engine_function("NAVCORE-ERROR-HOOK", [&] {
        String text = ecl_base_string_to_string(message);
        platform::log_printf("Ecl::navcore_error_hook(): exception %s", text.c_str());
        platform::flush_log_sinks();
        return ECL_NIL;
    });
}

struct Engine_function {
    const char* name;
    cl_objectfn_fixed function;
    int arguments;
};

// The run time calls each function with the count of arguments it was
// defined with; the table keeps them under its one pointer type.
template <class F>
cl_objectfn_fixed as_fixed(F* f) {
    return reinterpret_cast<cl_objectfn_fixed>(reinterpret_cast<void (*)()>(f));
}

}  // namespace

bool wild_match(std::u32string_view text, std::u32string_view pattern) {
    if (pattern == U"*") return true;
    // "?" is any one character but ".", never the end of the text.
    auto matches_at = [&](size_t pos, std::u32string_view segment) {
        if (pos + segment.size() > text.size()) return false;
        for (size_t k = 0; k < segment.size(); ++k) {
            char32_t c = segment[k], t = text[pos + k];
            if (c == U'?' ? t == U'.' : c != t) return false;
        }
        return true;
    };
    size_t star = pattern.find(U'*');
    if (star == std::u32string_view::npos) return text.size() == pattern.size() && matches_at(0, pattern);
    // The segment before the first star is anchored at the start.
    std::u32string_view head = pattern.substr(0, star);
    if (!matches_at(0, head)) return false;
    size_t pos = head.size();
    std::u32string_view rest = pattern.substr(star + 1);
    for (;;) {
        size_t next = rest.find(U'*');
        if (next == std::u32string_view::npos) break;
        // A segment between stars: its leftmost match from here.
        std::u32string_view segment = rest.substr(0, next);
        while (!matches_at(pos, segment)) {
            if (pos + segment.size() >= text.size()) return false;
            ++pos;
        }
        pos += segment.size();
        rest = rest.substr(next + 1);
    }
    // The last segment follows a star: it ends exactly at the end of the
    // text (an empty one, a trailing star, takes the rest).
    if (rest.empty()) return true;
    if (text.size() < pos + rest.size()) return false;
    return matches_at(text.size() - rest.size(), rest);
}

cl_fixnum normalize_degrees(cl_fixnum low, cl_fixnum high, cl_fixnum a) {
    if (a < low) return a + 360;
    if (a < high) return a;
    return a - 360;
}

void register_engine_functions() {
    static const Engine_function table[] = {
        {"ITOA", as_fixed(lisp_itoa), 1},
        {"WILD-EQUALP", as_fixed(lisp_wild_equalp), 2},
        {"MAP-ID", as_fixed(lisp_map_id), 1},
        {"NORMALIZE", as_fixed(lisp_normalize), 3},
        {"NORMALIZE0-360", as_fixed(lisp_normalize_0_360), 1},
        {"NORMALIZE+-180", as_fixed(lisp_normalize_pm_180), 1},
        {"ANGLE-TO-HEADING", as_fixed(lisp_angle_to_heading), 1},
        {"HEADING-TO-ANGLE", as_fixed(lisp_heading_to_angle), 1},
        {"SE-LOG", as_fixed(lisp_se_log), 2},
        {"QUERY-PERF-COUNTER", as_fixed(lisp_query_perf_counter), 0},
        {"QUERY-PERF-COUNTER-FREQUENCY", as_fixed(lisp_query_perf_counter_frequency), 0},
        {"NAVCORE-ERROR-HOOK", as_fixed(lisp_navcore_error_hook), 3},
    };
    for (const Engine_function& f : table) define_engine_function(f.name, f.function, f.arguments);
}

void define_engine_function(const char* name, cl_objectfn_fixed function, int arguments) {
    int flags = 0;
    cl_object symbol = ecl_intern(ecl_make_simple_base_string(name, static_cast<cl_fixnum>(std::strlen(name))), ecl_current_package(), &flags);
    ecl_def_c_function(symbol, function, arguments);
}

namespace {

// The text of the kept failure, copied into `out`; every C++ object used on
// the way is gone when this returns.
void describe_failure(std::exception_ptr failure, char* out, size_t size) {
    std::snprintf(out, size, "%s", "unknown exception");
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        std::snprintf(out, size, "%s", e.what() ? e.what() : "");
    } catch (...) {
    }
}

}  // namespace

void signal_engine_function_failure(const char* function) {
    char text[1024];
    describe_failure(Ecl::instance().kept_failure(), text, sizeof text);
    cl_object name = make_lisp_string(function);
    cl_object message = make_lisp_string(text);
    FEerror("~A failed: ~A", 2, name, message);
}

}  // namespace navcore
