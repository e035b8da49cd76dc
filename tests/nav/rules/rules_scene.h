#pragma once
// Guidance with the program's own Lisp modules (the message engine and the
// compiled rule base, no stand-in): junction scenes built by the map
// writer's scene front end, routed by the router and handed to the
// Route_nav of the environment, whose rules run on the test program's Lisp
// thread; the message sinks record every call.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "lisp/lisp_thread.h"
#include "nav/nav_scene_fixture.h"
#include "navcore/audio_sink.h"
#include "navcore/bitmap_sink.h"
#include "navcore/text_sink.h"

namespace navtest {

// A scene of one database with English names at `origin` (longitude,
// latitude).
inline std::string rules_scene(const std::string& features, double lon = 9.5, double lat = 47.1) {
    return R"({"origin": [)" + std::to_string(lon) + ", " + std::to_string(lat) +
           R"(], "databases": [{"map-id": "roads", "block-size": 300,
        "languages": ["en_US"], "layers": [{"name": "road local MI", "type": 2}], "features": [)" +
           features + "]}]}";
}

// Every sink call, in order, as text.
struct Sink_journal {
    std::vector<std::string> calls;
    std::string text() const {
        std::string out;
        for (const std::string& c : calls) out += (out.empty() ? "" : "; ") + c;
        return out;
    }
    size_t count(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
};

struct Journal_text_sink : navcore::Text_sink {
    Sink_journal* j;
    explicit Journal_text_sink(Sink_journal* journal) : j(journal) {}
    void set_edge(navcore::obj_id) override { j->calls.push_back("text set_edge"); }
    void show(const navcore::String& text) override { j->calls.push_back("text show " + std::string(text.c_str())); }
    void hide() override { j->calls.push_back("text hide"); }
};

struct Journal_bitmap_sink : navcore::Bitmap_sink {
    Sink_journal* j;
    explicit Journal_bitmap_sink(Sink_journal* journal) : j(journal) {}
    void clear() override { j->calls.push_back("bitmap clear"); }
    void push_id(int32_t id, double, bool, uint8_t) override { j->calls.push_back("bitmap push_id " + std::to_string(id)); }
    void push_id_text(int32_t, const navcore::String&, bool, uint8_t) override {}
    void push_named(const navcore::String& name, double, uint8_t opacity) override {
        j->calls.push_back("bitmap push " + std::string(name.c_str()) + " " + std::to_string(opacity));
    }
    void push_to_route(const navcore::String&, double) override { j->calls.push_back("bitmap push_to_route"); }
    void show() override { j->calls.push_back("bitmap show"); }
    void hide() override { j->calls.push_back("bitmap hide"); }
};

struct Journal_audio_sink : navcore::Audio_sink {
    Sink_journal* j;
    explicit Journal_audio_sink(Sink_journal* journal) : j(journal) {}
    // Every clip plays for a second.
    int32_t length(const navcore::String&) override { return 1000; }
    void push(const navcore::String& path) override {
        const std::string p = path.c_str();
        j->calls.push_back("audio push " + p.substr(p.find_last_of('/') + 1));
    }
    void push_pause(int32_t ms) override { j->calls.push_back("audio pause " + std::to_string(ms)); }
    void pop() override { j->calls.push_back("audio pop"); }
    void clear() override { j->calls.push_back("audio clear"); }
    void play() override { j->calls.push_back("audio play"); }
    void stop() override { j->calls.push_back("audio stop"); }
};

inline void connect_journal(navcore::Route_nav& nav, Sink_journal* journal) {
    nav.audio_sink = navcore::Shared_ptr<navcore::Audio_sink>(new Journal_audio_sink(journal));
    nav.bitmap_sink = navcore::Shared_ptr<navcore::Bitmap_sink>(new Journal_bitmap_sink(journal));
    nav.text_sink = navcore::Shared_ptr<navcore::Text_sink>(new Journal_text_sink(journal));
}

// On the route at `offset` metres, moving at `speed` m/s.
inline navcore::Route_hint on_route_at(double offset, double speed) {
    navcore::Route_hint h;
    h.valid = 1;
    h.start_offset = h.end_offset = offset;
    h.on_route = 1;
    h.location.flags = navcore::Location_data::reliable;
    h.location.speed = float(speed);
    return h;
}

// The junction scenes, in metres east and north of the origin.
namespace scenes {

// A street from the south ends at a road running east and west.
inline constexpr const char* t_junction = R"(
    {"highway": "residential", "oneway": "yes", "line": [[0, -1000], [0, 0]]},
    {"highway": "residential", "line": [[0, 0], [500, 0]]},
    {"highway": "residential", "line": [[0, 0], [-500, 0]]})";

// The same street crosses that road and goes on north.
inline constexpr const char* crossing = R"(
    {"highway": "residential", "oneway": "yes", "line": [[0, -500], [0, 0]]},
    {"highway": "residential", "line": [[0, 0], [0, 500]]},
    {"highway": "residential", "line": [[0, 0], [500, 0]]},
    {"highway": "residential", "line": [[0, 0], [-500, 0]]})";

// A street forks in two branches 22 degrees apart.
inline constexpr const char* y_fork = R"(
    {"highway": "residential", "oneway": "yes", "line": [[0, 0], [500, 0]]},
    {"highway": "residential", "line": [[500, 0], [1000, 100]]},
    {"highway": "residential", "line": [[500, 0], [1000, -100]]})";

// A freeway east with a slip road leaving it to the right onto a street.
inline constexpr const char* freeway_exit = R"(
    {"highway": "motorway", "line": [[0, 0], [1500, 0]]},
    {"highway": "motorway", "line": [[1500, 0], [3000, 0]]},
    {"highway": "motorway_link", "line": [[1500, 0], [1800, -100], [2000, -300]]},
    {"highway": "residential", "line": [[2000, -300], [2000, -800]]})";

// A one-way roundabout driven counter-clockwise, entered from the south,
// its exits east, north and west.
inline constexpr const char* roundabout = R"(
    {"highway": "residential", "oneway": "yes", "line": [[0, -500], [0, -50]]},
    {"highway": "residential", "junction": "roundabout", "line": [[0, -50], [35, -35], [50, 0]]},
    {"highway": "residential", "junction": "roundabout", "line": [[50, 0], [35, 35], [0, 50]]},
    {"highway": "residential", "junction": "roundabout", "line": [[0, 50], [-35, 35], [-50, 0]]},
    {"highway": "residential", "junction": "roundabout", "line": [[-50, 0], [-35, -35], [0, -50]]},
    {"highway": "residential", "line": [[50, 0], [500, 0]]},
    {"highway": "residential", "line": [[0, 50], [0, 500]]},
    {"highway": "residential", "line": [[-50, 0], [-500, 0]]})";

// A straight street in pieces.
inline constexpr const char* straight = R"(
    {"highway": "residential", "oneway": "yes", "line": [[0, 0], [1000, 0]]},
    {"highway": "residential", "line": [[1000, 0], [2000, 0]]},
    {"highway": "residential", "line": [[2000, 0], [3000, 0]]})";

}  // namespace scenes

class Rules_scene_test : public Nav_scene_test {
protected:
    // The scene, with its origin (degrees) when that is not 9.5 E, 47.1 N.
    void open(const std::string& scene_json, double lon = 9.5, double lat = 47.1) {
        lon_ = lon;
        lat_ = lat;
        set_up(scene_json);
        connect_journal(*nav_, &journal_);
        LispThread::instance().run([&] { nav_->boot_lisp(); });
    }
    // The route through the points (metres east and north), handed to
    // guidance as a route request does, and every key point recalculated.
    void guide(const std::vector<std::pair<double, double>>& points) {
        std::vector<navcore::Geo_point> geo;
        const navcore::Map_point o = *navcore::geo_to_map_point_checked(lon_ * M_PI / 180, lat_ * M_PI / 180);
        for (auto [e, n] : points) {
            const navcore::Geo_point g =
                navcore::map_point_to_geo(int32_t(std::lround(o.x + e * scene_->units_per_metre)),
                                          int32_t(std::lround(o.y + n * scene_->units_per_metre)));
            geo.push_back({g.lon * 180 / M_PI, g.lat * 180 / M_PI});
        }
        manager_->send(navcore::Shared_ptr<navcore::Work_item>(
            navcore::make_new_route_request(navcore::new_route_key_points(geo))));
        EXPECT_TRUE(manager_->step(false));
        route_ = manager_->get_route();
        ASSERT_TRUE(route_);
        nav_->update_route(route_);
        LispThread::instance().run([&] {
            nav_->reload_rules();
            nav_->recalc_all();
        });
    }
    // Each key point's manoeuvre ("-" for none).
    std::vector<std::string> manoeuvres() const {
        std::vector<std::string> out;
        for (const navcore::Manoeuvre& m : nav_->manoeuvres)
            out.push_back(m.manoeuvre_name.empty() ? "-" : m.manoeuvre_name.c_str());
        return out;
    }
    // The messages committed at `offset` metres along the route.
    std::string commit_at(double offset, double speed) {
        journal_.calls.clear();
        LispThread::instance().run([&] {
            nav_->current_route_ref = on_route_at(offset, speed);
            nav_->publish_fix_variables();
            nav_->commit_messages();
        });
        return journal_.text();
    }

    double lon_ = 9.5, lat_ = 47.1;
    Sink_journal journal_;
    navcore::Shared_ptr<navcore::Route> route_;
};

}  // namespace navtest
