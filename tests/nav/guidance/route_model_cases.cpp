// What the guidance rules read of the route: key point records with the
// route edges in, out and around, headings, places and map markers, on
// routes computed over a scene map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "guidance_scene.h"
#include "navcore/render/render_manager.h"
#include "navcore/route_edge.h"
#include "navcore/router/route_request.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_objects.h"
#include "navcore/street_name.h"

namespace {

using namespace navcore;
using navtest::error_of;
using navtest::lisp;
using navtest::lisp_text;
using navtest::on_lisp_thread;
using navtest::printed;

// A crossing at (500, 0): a one-way street from the west, one to the east,
// a road north and a service road south; the east street goes on as a
// freeway, and that as a one-way street. (Routes are started on one-way
// roads: on a two-way road the router may start at its far end.)
const char* crossing = R"(
    {"highway": "residential", "oneway": "yes", "line": [[0, 0], [500, 0]],
     "names": {"en_US": "Main Street", "ru_RU": "Главная"}},
    {"highway": "secondary", "line": [[500, 0], [1500, 0]], "names": {"ru_RU": "Юности"}},
    {"highway": "tertiary", "line": [[500, 0], [500, 400]], "names": {"en_US": "North Road"}},
    {"highway": "service", "line": [[500, 0], [500, -400]]},
    {"highway": "motorway", "line": [[1500, 0], [2500, 0]]},
    {"highway": "residential", "oneway": "yes", "line": [[2500, 0], [3500, 0]]})";

// Roads drawn east, south, north and west, each one-way along or against
// its points.
const char* compass = R"(
    {"highway": "residential", "oneway": "yes", "line": [[0, 0], [500, 0]]},
    {"highway": "residential", "oneway": "yes", "line": [[500, 0], [500, -500]]},
    {"highway": "residential", "oneway": "-1", "line": [[3000, -500], [3000, 0]]},
    {"highway": "residential", "oneway": "-1", "line": [[2000, -500], [3000, -500]]},
    {"highway": "residential", "oneway": "yes", "line": [[2000, -500], [1500, -500]]})";

// The fields of a route edge record after its id, printed.
const char* edge_summary =
    "(defun edge-summary (e)"
    "  (list (official-name e) (route-edge-length e) (layer e) (heading-from e) (heading-to e)"
    "        (in-bifurcation-p e) (out-bifurcation-p e) (fow e) (manoeuvre-p e) (through-route-p e)"
    "        (roundabout-p e) (special-traffic-figure-p e)))";

std::string summary(const char* name, int length, const char* layer, int from, int to, int fow) {
    char text[256];
    std::snprintf(text, sizeof text, "(%s %d |%s| %d %d NIL NIL %d NIL NIL NIL NIL)", name, length, layer, from, to,
                  fow);
    return text;
}

class Route_model : public navtest::Guidance_scene_test {};

TEST_F(Route_model, KeyPointsOfARouteThroughACrossing) {
    open(crossing);
    guide({{100, 0}, {2400, 0}});
    ASSERT_EQ(nav_->manoeuvres.size(), 4u);
    // The other roads at the crossing, in the junction's order.
    std::vector<std::string> others;
    for (const Junction_road& r : nav_->manoeuvres[0].adjacent_roads)
        if (r.road != nav_->manoeuvres[0].path_id && r.road != nav_->manoeuvres[1].path_id)
            others.push_back(std::to_string(int64_t(r.road)));
    ASSERT_EQ(others.size(), 2u);
    const std::string north_summary = summary("\"North Road\"", 0, "road local connecting", 0, 0, 3);
    const std::string south_summary = summary("NIL", 0, "road service & parking", 180, 180, 11);
    const bool north_first = std::string(street_name(obj_id(std::stoll(others[0]))).c_str()) == "North Road";
    const std::string around = "(" + (north_first ? north_summary + " " + south_summary
                                                   : south_summary + " " + north_summary) + ")";
    on_lisp_thread([&] {
        lisp(edge_summary);
        EXPECT_EQ(printed("(list (retrieve-key-point -1) (retrieve-key-point 4) (retrieve-key-point 'x))"),
                  "(NIL NIL NIL)");
        lisp("(defparameter *kp* (retrieve-key-point 1))");
        EXPECT_EQ(printed("(list (key-point-p *kp*) (index *kp*) (key-point-type *kp*))"), "(T 1 :INSIDE)");
        EXPECT_EQ(printed("(db-tid (route-in *kp*))"), "\"" + tid(0) + "\"");
        EXPECT_EQ(printed("(db-tid (route-out *kp*))"), "\"" + tid(1) + "\"");
        EXPECT_EQ(printed("(edge-summary (route-in *kp*))"),
                  summary("\"Main Street\"", length(0), "road local MI", 90, 90, 3));
        EXPECT_EQ(printed("(edge-summary (route-out *kp*))"),
                  summary("\"Юности\"", length(1), "road major other", 90, 90, 3));
        // A Cyrillic name arrives as characters, an ASCII one as a base
        // string.
        EXPECT_EQ(printed("(list (typep (official-name (route-out *kp*)) 'base-string)"
                          "      (length (official-name (route-out *kp*)))"
                          "      (typep (official-name (route-in *kp*)) 'base-string))"),
                  "(NIL 6 T)");
        // The layer is the symbol the rules' layer lists hold.
        EXPECT_EQ(printed("(eq (layer (route-out *kp*)) '|road major other|)"), "T");
        // The crossing's two other roads, in the junction's order, each
        // with its own fields and no length.
        EXPECT_EQ(printed("(list (vectorp (others-out *kp*)) (length (others-out *kp*)))"), "(T 2)");
        EXPECT_EQ(printed("(map 'list #'db-tid (others-out *kp*))"),
                  "(\"" + others[0] + "\" \"" + others[1] + "\")");
        EXPECT_EQ(printed("(map 'list #'edge-summary (others-out *kp*))"), around);

        // Index 0: no road in, nothing around.
        lisp("(setq *kp* (retrieve-key-point 0))");
        EXPECT_EQ(printed("(list (others-out *kp*) (db-tid (route-in *kp*)) (edge-summary (route-in *kp*)))"),
                  "(NIL (0 . 0) (NIL 0 |No layer| 0 0 NIL NIL 0 NIL NIL NIL NIL))");
        // Where the street becomes the freeway only the roads in and out
        // meet: an empty vector.
        lisp("(setq *kp* (retrieve-key-point 2))");
        EXPECT_EQ(printed("(list (others-out *kp*) (edge-summary (route-out *kp*)))"),
                  "(#() " + summary("NIL", length(2), "road freeway", 90, 90, 1) + ")");
        // The finish: no road out.
        lisp("(setq *kp* (retrieve-key-point 3))");
        EXPECT_EQ(printed("(list (key-point-type *kp*) (db-tid (route-out *kp*)) (db-tid (route-in *kp*)))"),
                  "(:FINISH (0 . 0) \"" + tid(2) + "\")");
    });
}

TEST_F(Route_model, MadeWithTheConstructorsAndKeywordsInOrder) {
    open(crossing);
    guide({{100, 0}, {2400, 0}});
    on_lisp_thread([&] {
        lisp("(defparameter *saved-makers* (list #'make-key-point #'make-route-edge))");
        lisp("(setf (symbol-function 'make-key-point) #'list (symbol-function 'make-route-edge) #'list)");
        const std::string made = printed("(retrieve-key-point 0)");
        lisp("(setf (symbol-function 'make-key-point) (first *saved-makers*)"
             "      (symbol-function 'make-route-edge) (second *saved-makers*))");
        EXPECT_EQ(made,
                  "(:INDEX 0 :ROUTE-IN (:DB-TID (0 . 0) :OFFICIAL-NAME NIL :VOICE-CLIP-NAME NIL :ROUTE-EDGE-LENGTH 0 "
                  ":LAYER |No layer| :HEADING-FROM 0 :HEADING-TO 0 :IN-BIFURCATION-P NIL :OUT-BIFURCATION-P NIL "
                  ":FOW 0 :MANOEUVRE-P NIL :THROUGH-ROUTE-P NIL :ROUNDABOUT-P NIL :SPECIAL-TRAFFIC-FIGURE-P NIL) "
                  ":ROUTE-OUT (:DB-TID \"" +
                      tid(0) + "\" :OFFICIAL-NAME \"Main Street\" :VOICE-CLIP-NAME NIL :ROUTE-EDGE-LENGTH " +
                      std::to_string(length(0)) +
                      " :LAYER |road local MI| :HEADING-FROM 90 :HEADING-TO 90 :IN-BIFURCATION-P NIL "
                      ":OUT-BIFURCATION-P NIL :FOW 3 :MANOEUVRE-P NIL :THROUGH-ROUTE-P NIL :ROUNDABOUT-P NIL "
                      ":SPECIAL-TRAFFIC-FIGURE-P NIL) :OTHERS-OUT NIL :KEY-POINT-TYPE :INSIDE)");
        EXPECT_EQ(printed("(key-point-p (retrieve-key-point 0))"), "T");
    });
}

TEST_F(Route_model, ViaAndFinishAndRecordsOfAnotherKind) {
    open(crossing);
    guide({{100, 0}, {2000, 0}, {3400, 0}});
    ASSERT_EQ(nav_->manoeuvres.size(), 6u);
    on_lisp_thread([&] {
        EXPECT_EQ(printed("(loop for i below 6 collect (key-point-type (retrieve-key-point i)))"),
                  "(:INSIDE :INSIDE :INSIDE :VIA :INSIDE :FINISH)");
        // Right after the via record nothing is around.
        EXPECT_EQ(printed("(others-out (retrieve-key-point 4))"), "NIL");
        nav_->manoeuvres[1].kind = 7;
        EXPECT_NE(error_of("(retrieve-key-point 1)").find("false"), std::string::npos);
        nav_->manoeuvres[1].kind = Manoeuvre::start;
        EXPECT_EQ(printed("(key-point-type (retrieve-key-point 1))"), ":START");
    });
}

TEST_F(Route_model, NamesByClassAndLanguage) {
    open(crossing);
    const Shared_ptr<Global_dataset>& dataset = scene_->f.dataset;
    const obj_id en = dataset->find_id_by_name("en_US"), ru = dataset->find_id_by_name("ru_RU");
    Map_path path;
    path.names = {{0, 0, 0, en, 0, "Main"}, {0, 0, 0, ru, 0, "Главная"}, {1, 0, 0, en, 0, "Alt"}};
    struct Case {
        const char *language, *fallback;
        size_t kind0, kind1;  // names of each class kept
        const char* expected;
    } cases[] = {
        {"ru_RU", "en_US", 2, 1, "Главная"},
        {"de_DE", "en_US", 2, 1, "Main"},
        {"de_DE", "fr_FR", 2, 1, "Главная"},  // the last of its class
        {"ru_RU", "en_US", 0, 1, "Alt"},      // class 1 only without class 0
        {"ru_RU", "en_US", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        props_.system.language.get() = c.language;
        props_.system.fallback_language.get() = c.fallback;
        Map_path p;
        for (size_t i = 0; i < c.kind0; ++i) p.names.push_back(path.names[i]);
        if (c.kind1) p.names.push_back(path.names[2]);
        const Map_name* name = guidance_road_name(p);
        if (!c.expected) {
            EXPECT_EQ(name, nullptr);
            continue;
        }
        ASSERT_NE(name, nullptr) << c.language;
        EXPECT_EQ(std::string(name->text.c_str()), c.expected) << c.language << " " << c.fallback;
    }
    // On a route: the class-0 name wins over a class-1 name in the
    // language asked for.
    props_.system.language.get() = "ru_RU";
    guide({{100, 0}, {2400, 0}});
    on_lisp_thread([&] { EXPECT_EQ(printed("(official-name (route-out (retrieve-key-point 0)))"), "\"Main Street\""); });
}

TEST_F(Route_model, HeadingsAlongAndAgainstTheStoredDirection) {
    open(compass);
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> points;
        int kp, entry, exit;
    } cases[] = {
        {"east along", {{100, 0}, {500, -400}}, 0, 90, 90},
        {"south along", {{100, 0}, {500, -400}}, 1, 180, 180},
        {"south against a road drawn north", {{3000, -100}, {1600, -500}}, 0, 180, 180},
        {"west against a road drawn east", {{3000, -100}, {1600, -500}}, 1, 270, 270},
        {"west along", {{3000, -100}, {1600, -500}}, 2, 270, 270},
    };
    for (const Case& c : cases) {
        guide(c.points);
        on_lisp_thread([&] {
            char form[96];
            std::snprintf(form, sizeof form, "(list (ext-heading %d t 0 0) (ext-heading %d nil 0 0))", c.kp, c.kp);
            EXPECT_EQ(printed(form), "(" + std::to_string(c.entry) + " " + std::to_string(c.exit) + ")") << c.what;
        });
    }
    on_lisp_thread([&] {
        // Four arguments, the last two unread; an index beyond the route
        // is an error that names it.
        EXPECT_NE(error_of("(ext-heading 0 t)"), "no error");
        EXPECT_EQ(error_of("(ext-heading 0 t 0 0)"), "no error");
        EXPECT_NE(error_of("(ext-heading 9 t 0 0)").find("no key point 9"), std::string::npos);
        EXPECT_NE(error_of("(ext-heading -1 t 0 0)").find("no key point -1"), std::string::npos);
        // The rules' clause wrapper reports it and goes on: the error stays
        // in Lisp.
        EXPECT_EQ(lisp_text("(handler-case (ext-heading 9 t 0 0) (error () :failed))"), "FAILED");
    });
}

TEST_F(Route_model, PlacesNearAKeyPoint) {
    open(crossing);
    guide({{100, 0}, {2400, 0}});
    const Map_point entry = nav_->manoeuvres[1].entry_point();
    const Map_point near = scene_->at(560, 45);
    const Geo_point geo = map_point_to_geo(near.x, near.y);
    const double lat = geo.lat * 180 / M_PI, lon = geo.lon * 180 / M_PI;
    // As the function computes it: single floats throughout.
    const Map_point place =
        geo_to_map_point(double(float(lon) * 0.017453292f), double(float(lat) * 0.017453292f));
    const float distance = float(map_point_distance(place.x, place.y, entry.x, entry.y));
    ASSERT_GT(distance, 50);
    auto form = [&](const char* index, float max) {
        char text[160];
        std::snprintf(text, sizeof text, "(key-point-place-p %s %.17gd0 %.17gd0 %.9gf0)", index, lat, lon,
                      double(max));
        return std::string(text);
    };
    on_lisp_thread([&] {
        EXPECT_EQ(printed(form("1", distance)), "NIL");  // strictly less is needed
        EXPECT_EQ(printed(form("1", std::nextafter(distance, 1e9f))), "T");
        EXPECT_EQ(printed(form("1", distance + 1)), "T");
        // Any index beyond the route is at no place; the latitude and
        // longitude may be any real, another object is refused.
        EXPECT_EQ(printed(form("9", 1e6f)), "NIL");
        EXPECT_EQ(printed(form("-1", 1e6f)), "NIL");
        // Integers too: (47, 9) lies some 40 km from the scene.
        EXPECT_EQ(printed("(list (key-point-place-p 1 47 9 1000) (key-point-place-p 1 47 9 100000))"), "(NIL T)");
        EXPECT_NE(error_of("(key-point-place-p 1 \"47\" 9.5 100)").find("false"), std::string::npos);
        EXPECT_NE(error_of("(key-point-place-p 1 47.1 'east 100)").find("false"), std::string::npos);
    });
}

// A Y junction: the stem ends at the fork, one branch is drawn away from
// it and the other towards it (driven away from it all the same).
const char* fork = R"(
    {"highway": "residential", "oneway": "yes", "line": [[0, 0], [500, 0]]},
    {"highway": "residential", "oneway": "yes", "line": [[500, 0], [1000, 100]]},
    {"highway": "residential", "oneway": "-1", "line": [[1000, -100], [500, 0]]})";

TEST_F(Route_model, ForkFlagsOfTheMapAtEntryAndExit) {
    open(fork);
    struct Case {
        const char* what;
        std::pair<double, double> to;
        const char* flags;  // (in out) of the stem, then of the branch
    } cases[] = {
        {"the branch drawn away from the fork", {990, 98}, "((NIL T) (T NIL))"},
        {"the branch drawn towards the fork", {990, -98}, "((NIL T) (T NIL))"},
    };
    for (const Case& c : cases) {
        guide({{100, 0}, c.to});
        on_lisp_thread([&] {
            EXPECT_EQ(printed("(let ((kp (retrieve-key-point 1)))"
                              "  (list (list (in-bifurcation-p (route-in kp)) (out-bifurcation-p (route-in kp)))"
                              "        (list (in-bifurcation-p (route-out kp)) (out-bifurcation-p (route-out kp)))))"),
                      c.flags)
                << c.what;
        });
    }
    EXPECT_EQ(nav_->manoeuvres[1].direction, 0);  // the second case drove against the points
}

TEST_F(Route_model, MarkersOfTheRulesReachTheMap) {
    open(crossing);
    guide({{100, 0}, {2400, 0}});
    const Map_point first = nav_->manoeuvres[1].entry_point();
    on_lisp_thread([&] {
        EXPECT_EQ(printed("(list (add-marker 1 0 :key-point \"(P1) turn\") (add-marker 1 0 :message \"m\")"
                          "      (add-marker 9 0 :key-point 'x) (add-marker -2 0 :key-point 'x)"
                          "      (add-marker 2 0 :key-point '|road major|))"),
                  "(1 1 9 -2 2)");
    });
    ASSERT_EQ(nav_->markers.size(), 2u);
    EXPECT_EQ(nav_->markers[0], (Guidance_marker{first.x, first.y, "(P1) turn"}));
    EXPECT_EQ(std::string(nav_->markers[1].text.c_str()), "road major");

    // The marker update after recalculating everything hands the markers
    // of PROCESS-MARKERS, and those only, to the map.
    on_lisp_thread([&] {
        lisp("(defun process-markers () (stub-record 'markers)"
             "  (add-marker 0 0 :key-point \"(P0) start\") (add-marker 3 0 :message \"m\"))");
        nav_->recalc_all();
    });
    const Map_point start = nav_->manoeuvres[0].entry_point();
    auto shown = renderer_->highlight_markers_list.copy();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (Highlight_marker{start.x, start.y, "(P0) start"}));

    // A route removal empties it.
    manager_->send(Shared_ptr<Work_item>(new Remove_route_request));
    EXPECT_TRUE(manager_->step(false));
    EXPECT_TRUE(renderer_->highlight_markers_list.copy().empty());
    // So does a new route for guidance's own list.
    nav_->update_route(Shared_ptr<Route>());
    EXPECT_TRUE(nav_->markers.empty());

    // With no key points the rules are not asked and the map gets none.
    renderer_->highlight_markers_list.append(Highlight_marker{1, 2, "old"});
    on_lisp_thread([&] {
        lisp("(setq *stub-calls* nil)");
        nav_->update_markers();
        EXPECT_EQ(navtest::stub_calls(), "");
        lisp("(defun process-markers () (stub-record 'markers))");
    });
    EXPECT_TRUE(renderer_->highlight_markers_list.copy().empty());
}

}  // namespace
