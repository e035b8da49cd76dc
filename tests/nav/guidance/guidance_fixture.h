#pragma once
// Guidance on the test program's Lisp thread: the run time is booted there
// once, with the stand-in message engine (guidance_stub.lisp) loaded over
// the compiled modules and STUB-ADVANCE-CLOCK defined to move the clock
// that every Route_nav of the tests reads.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "lisp/lisp_thread.h"
#include "navcore/ecl.h"
#include "navcore/engine_functions.h"
#include "navcore/env.h"
#include "navcore/route_nav.h"

namespace navtest {

inline std::atomic<int64_t>& guidance_clock() {
    static std::atomic<int64_t> now{1'000'000};
    return now;
}

inline cl_object stub_advance_clock(cl_object ms) {
    guidance_clock() += ecl_fixnum(ms);
    return ECL_T;
}

// Runs `work` on the Lisp thread, with the stub loaded and reset first.
inline void on_lisp_thread(const std::function<void()>& work) {
    static bool loaded = [] {
        LispThread::instance().run([] {
            navcore::define_engine_function("STUB-ADVANCE-CLOCK", reinterpret_cast<cl_objectfn_fixed>(&stub_advance_clock), 1);
            const std::string form = std::string("(load \"") + NAV_SOURCE_DIR + "/tests/nav/guidance_stub.lisp\")";
            navcore::Ecl::instance().eval(form.c_str());
        });
        return true;
    }();
    (void)loaded;
    LispThread::instance().run([&] {
        navcore::Ecl::instance().eval("(stub-reset)");
        work();
    });
}

inline std::string lisp_text(const char* form) { return eval_to_string(form); }
inline void lisp(const char* form) { navcore::Ecl::instance().eval(form); }
inline std::string stub_calls() { return eval_to_string("(stub-calls-text)"); }

// A Route_nav on the guidance clock, booted on the Lisp thread.
inline std::unique_ptr<navcore::Route_nav> booted_route_nav() {
    auto nav = std::make_unique<navcore::Route_nav>([] { return guidance_clock().load(); });
    nav->boot_lisp();
    return nav;
}

// Key points at the given route offsets, each `length` metres long up to
// the next.
inline void set_manoeuvres(navcore::Route_nav& nav, const std::vector<double>& offsets) {
    nav.manoeuvres.clear();
    for (size_t i = 0; i < offsets.size(); ++i) {
        navcore::Manoeuvre m;
        m.route_offset = offsets[i];
        m.length = i + 1 < offsets.size() ? offsets[i + 1] - offsets[i] : 100;
        m.route_point_index = int32_t(i);
        nav.manoeuvres.push_back(m);
    }
}

inline navcore::Route_hint position_at(double offset, double norm_distance = 0, bool reliable = true) {
    navcore::Route_hint h;
    h.valid = 1;
    h.start_offset = h.end_offset = offset;
    h.norm_distance = norm_distance;
    h.on_route = 1;
    h.location.flags = reliable ? navcore::Location_data::reliable : 0;
    return h;
}

}  // namespace navtest
