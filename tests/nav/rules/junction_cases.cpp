// What the rule base makes of real junctions: scenes built by the map
// writer, routed by the router, every key point recalculated by guidance.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "rules_scene.h"

namespace {

using navtest::rules_scene;
using Names = std::vector<std::string>;
using namespace navtest::scenes;

// The point (x + dx, dy) in a scene's JSON.
std::string point(int x, int dx, int dy) { return "[" + std::to_string(x + dx) + ", " + std::to_string(dy) + "]"; }

// A secondary road forks at (x, 0): right by 20 degrees, left by 30 (too
// far apart for mapgen's fork flags).
std::string near_u_turn(int x) {
    return R"({"highway": "secondary", "oneway": "yes", "line": [)" + point(x, -500, 0) + ", " + point(x, 0, 0) +
           R"(]}, {"highway": "secondary", "line": [)" + point(x, 0, 0) + ", " + point(x, 470, -171) +
           R"(]}, {"highway": "secondary", "line": [)" + point(x, 0, 0) + ", " + point(x, 433, 250) + "]}";
}

// A smooth right turn at (x, 0) from "Юности 12" onto "Юности", a street
// going north beside it.
std::string yunosti(int x) {
    return R"({"highway": "residential", "oneway": "yes", "line": [)" + point(x, -500, 0) + ", " + point(x, 0, 0) +
           R"(], "names": {"en_US": "Юности 12"}}, {"highway": "residential", "line": [)" + point(x, 0, 0) + ", " +
           point(x, 433, -250) + R"(], "names": {"en_US": "Юности"}}, {"highway": "residential", "line": [)" +
           point(x, 0, 0) + ", " + point(x, 0, 500) + "]}";
}

struct Junction_case {
    const char* what;
    std::string scene;
    std::vector<std::pair<double, double>> points;  // metres east and north
    Names expected;                                 // "-": no manoeuvre
    double lon = 9.5, lat = 47.1;                   // the scene's origin
};

std::ostream& operator<<(std::ostream& out, const Junction_case& c) { return out << c.what; }

class Junctions : public navtest::Rules_scene_test, public testing::WithParamInterface<Junction_case> {};

TEST_P(Junctions, EveryKeyPointEndsItsPassesWithItsManoeuvre) {
    const Junction_case& c = GetParam();
    open(rules_scene(c.scene, c.lon, c.lat), c.lon, c.lat);
    guide(c.points);
    EXPECT_EQ(manoeuvres(), c.expected);
    for (const navcore::Manoeuvre& m : nav_->manoeuvres) {
        EXPECT_TRUE(m.pass_final);
        EXPECT_EQ(m.pass_done, 2);  // the rules' three passes
    }
}

// The place of a U-turn of the rules' place lists (radius 40 m), and the
// place of the exception of a street named "Юности" (2,000 m).
constexpr double u_turn_lon = 37.568283, u_turn_lat = 55.682961;
constexpr double yunosti_lon = 37.810169, yunosti_lat = 55.731613;

INSTANTIATE_TEST_SUITE_P(
    Scenes, Junctions,
    testing::Values(
        Junction_case{"TJunctionRight", t_junction, {{0, -900}, {400, 0}}, {"-", "Normal Turn Right", "Finish"}},
        Junction_case{"TJunctionLeft", t_junction, {{0, -900}, {-400, 0}}, {"-", "Normal Turn Left", "Finish"}},
        Junction_case{"Crossing",
                      crossing,
                      {{0, -400}, {0, 400}},
                      {"-", "Straight Passage 1 with Right and Left options silent", "Finish"}},
        // mapgen's fork flags make it a bifurcation.
        Junction_case{"ForkRightBranch", y_fork, {{100, 0}, {990, -98}}, {"-", "Bifurcation Right", "Finish"}},
        Junction_case{"ForkLeftBranch", y_fork, {{100, 0}, {990, 98}}, {"-", "Bifurcation Left", "Finish"}},
        Junction_case{"FreewayExit",
                      freeway_exit,
                      {{100, 0}, {2000, -700}},
                      {"-", "Exit Right Freeway", "Normal Turn Right", "Finish"}},
        // Entered, passed at the east exit, left at the north one.
        Junction_case{"RoundaboutSecondExit",
                      roundabout,
                      {{0, -400}, {0, 400}},
                      {"-", "Roundabout Entrance Right then N Exit Right", "Roundabout Straight Passage Right",
                       "Roundabout Exit Right", "Finish"}},
        // The street's junctions in between have nothing to say.
        Junction_case{"ViaAndFinish", straight, {{100, 0}, {1500, 0}, {2900, 0}}, {"-", "-", "Via", "-", "Finish"}},
        // Places through KEY-POINT-PLACE-P: the junction 39 m from the
        // U-turn place is at it, 41 m away it is not.
        Junction_case{"NearAUTurnPlace",
                      near_u_turn(39),
                      {{-361, 0}, {499, -168}},
                      {"-", "Straight Passage near U-turn silent", "Finish"},
                      u_turn_lon,
                      u_turn_lat},
        Junction_case{"JustOutsideAUTurnPlace",
                      near_u_turn(41),
                      {{-359, 0}, {501, -168}},
                      {"-", "Bifurcation Right 2", "Finish"},
                      u_turn_lon,
                      u_turn_lat},
        // A smooth right turn between two parts of one street, passed in
        // silence near its place and announced farther away.
        Junction_case{"StreetExceptionNearItsPlace",
                      yunosti(1000),
                      {{600, 0}, {1420, -243}},
                      {"-", "Straight Passage Exceptions 1", "Finish"},
                      yunosti_lon,
                      yunosti_lat},
        Junction_case{"StreetExceptionFarFromItsPlace",
                      yunosti(2500),
                      {{2100, 0}, {2920, -243}},
                      {"-", "Smooth Turn Right", "Finish"},
                      yunosti_lon,
                      yunosti_lat}),
    [](const testing::TestParamInfo<Junction_case>& info) { return std::string(info.param.what); });

}  // namespace
