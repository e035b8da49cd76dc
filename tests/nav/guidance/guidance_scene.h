#pragma once
// Guidance's functions for Lisp on scene routes: a scene map with English
// and Russian names, a route computed by the router and handed to the
// Route_nav of the environment, whose functions are registered on the
// Lisp thread (with the stand-in message engine loaded over the real
// records).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "guidance_fixture.h"
#include "nav/nav_scene_fixture.h"

namespace navtest {

inline std::string named_scene(const std::string& features) {
    return R"({"origin": [9.5, 47.1], "databases": [{"map-id": "roads", "block-size": 300,
        "languages": ["en_US", "ru_RU"], "layers": [{"name": "road local MI", "type": 2}], "features": [)" +
           features + "]}]}";
}

class Guidance_scene_test : public Nav_scene_test {
protected:
    void open(const std::string& features) {
        set_up(named_scene(features));
        props_.system.language.get() = "en_US";
        props_.system.fallback_language.get() = "ru_RU";
        on_lisp_thread([&] { nav_->boot_lisp(); });
    }
    // The route through the points (metres east and north), handed to
    // guidance.
    void guide(const std::vector<std::pair<double, double>>& points) {
        route_ = route_through(points);
        ASSERT_TRUE(route_);
        nav_->update_route(route_);
    }
    // The text of a key point's road, as the tests compare it.
    std::string tid(size_t kp) const { return std::to_string(int64_t(nav_->manoeuvres.at(kp).path_id)); }
    int length(size_t kp) const { return int(nav_->manoeuvres.at(kp).length); }

    navcore::Shared_ptr<navcore::Route> route_;
};

// The printed form (prin1, one line) of evaluating `form`.
inline std::string printed(const std::string& form) {
    const std::string wrapped = "(let ((*print-pretty* nil)) (prin1-to-string " + form + "))";
    return lisp_text(wrapped.c_str());
}

// A Lisp error's text, or "no error".
inline std::string error_of(const std::string& form) {
    const std::string wrapped = "(handler-case (progn " + form + " \"no error\") (error (c) (princ-to-string c)))";
    return lisp_text(wrapped.c_str());
}

}  // namespace navtest
