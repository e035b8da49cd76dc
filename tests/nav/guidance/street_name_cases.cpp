// The next street name along the route that the rules announce: unnamed
// roads are passed over, and so is the name of the road into the key point
// unless nothing else lies within reach.
#include <gtest/gtest.h>

#include <string>

#include "guidance_scene.h"
#include "navcore/street_name.h"

namespace {

using namespace navcore;
using navtest::lisp;
using navtest::on_lisp_thread;
using navtest::printed;

// Roads east, 200 m each after the first: Alpha (300 m), two unnamed
// roads, Beta, then Alpha three times more, then Gamma.
const char* chain = R"(
    {"highway": "residential", "oneway": "yes", "line": [[0, 0], [300, 0]], "names": {"en_US": "Alpha"}},
    {"highway": "residential", "oneway": "yes", "line": [[300, 0], [500, 0]]},
    {"highway": "residential", "oneway": "yes", "line": [[500, 0], [700, 0]]},
    {"highway": "residential", "oneway": "yes", "line": [[700, 0], [900, 0]], "names": {"en_US": "Beta"}},
    {"highway": "residential", "oneway": "yes", "line": [[900, 0], [1100, 0]], "names": {"en_US": "Alpha"}},
    {"highway": "residential", "oneway": "yes", "line": [[1100, 0], [1300, 0]], "names": {"en_US": "Alpha"}},
    {"highway": "residential", "oneway": "yes", "line": [[1300, 0], [1500, 0]], "names": {"en_US": "Alpha"}},
    {"highway": "residential", "oneway": "yes", "line": [[1500, 0], [3000, 0]], "names": {"ru_RU": "Гамма"}})";

class Street_names : public navtest::Guidance_scene_test {
protected:
    obj_id road(size_t kp) const { return nav_->manoeuvres.at(kp).path_id; }
    std::string name_of(obj_id id) const { return std::string(street_name(id).c_str()); }
};

TEST_F(Street_names, NextNamedRoadWithinTheDistance) {
    open(chain);
    guide({{0, 0}, {2900, 0}});
    ASSERT_EQ(nav_->manoeuvres.size(), 9u);
    ASSERT_EQ(name_of(road(0)), "Alpha");
    ASSERT_EQ(name_of(road(1)), "");
    struct Case {
        const char* what;
        int32_t kp, budget;
        std::string name;
        obj_id expected;
    } cases[] = {
        {"Alpha into the key point, two unnamed roads, then Beta", 1, 500, "Beta", road(3)},
        {"Beta out of reach", 1, 300, "", 0},
        // Into key point 5 comes Alpha: the Alphas ahead are passed over
        // for Gamma when it lies within reach, else the last Alpha within
        // reach is the answer.
        {"every named road within reach named as the road in", 5, 350, "Alpha", road(6)},
        {"a further name within reach", 5, 450, "Гамма", road(7)},
        // The road into key point 1 is 300 m long: a shorter distance
        // still finds its name to pass over, and Alpha is all there is.
        {"a distance shorter than the road in", 1, 10, "", 0},
        {"key point 0: nothing behind, the first road itself ahead", 0, 100, "Alpha", road(0)},
    };
    for (const Case& c : cases) {
        const auto [name, id] = nav_->find_next_street_name(c.kp, c.budget);
        EXPECT_EQ(std::string(name.c_str()), c.name) << c.what;
        EXPECT_EQ(id, c.expected) << c.what;
    }
    EXPECT_EQ(nav_->find_prev_named_edge(1, 10), road(0));  // examined before the budget shrinks
    EXPECT_EQ(nav_->find_prev_named_edge(1, -1), 0u);
    EXPECT_EQ(nav_->find_prev_named_edge(0, 1000), 0u);
    EXPECT_EQ(nav_->find_prev_named_edge(3, 1000), road(3));  // the unnamed road in is passed
    EXPECT_EQ(nav_->find_next_named_edge(-1, 0, 1000, ""), 0u);
    EXPECT_EQ(nav_->find_next_named_edge(1, 100, -101, ""), 0u);
    EXPECT_EQ(nav_->find_next_named_edge(3, 100, -50, ""), road(3));  // reach 50: the first road is looked at

    on_lisp_thread([&] {
        EXPECT_EQ(printed("(multiple-value-list (lookaround-name-internal 1 500))"),
                  "(\"Beta\" \"" + std::to_string(int64_t(road(3))) + "\")");
        EXPECT_EQ(printed("(multiple-value-list (lookaround-name-internal 1 300))"), "(\"\" \"0\")");
        EXPECT_EQ(printed("(let ((name (lookaround-name-internal 1 500))) name)"), "\"Beta\"");
        EXPECT_EQ(printed("(typep (lookaround-name-internal 5 450) 'base-string)"), "NIL");
    });
    {
        Env_write_lock lock;
        lock.env().route_nav = Shared_ptr<Route_nav>();
    }
    on_lisp_thread([&] {
        EXPECT_EQ(printed("(multiple-value-list (lookaround-name-internal 1 500))"), "(NIL)");
    });
}

}  // namespace
