// The message engine behind guidance's commit, with the program's rule
// base: what the sinks are told as the car drives towards a junction, past
// it and on to the finish, and what the map's markers show after every key
// point was recalculated.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "navcore/render/render_manager.h"
#include "rules_scene.h"

namespace {

using namespace navcore;
using navtest::LispThread;
using navtest::rules_scene;
using namespace navtest::scenes;

class Commits : public navtest::Rules_scene_test {};

const std::string turn_banner = "bitmap clear; bitmap push BAN_TURN_90 223; bitmap show";
const std::string finish_banner = "bitmap clear; bitmap push BAN_FINISH 223; bitmap show";

TEST_F(Commits, ATurnIsShownSpokenOnceAndHiddenOncePassedThenTheFinishFollows) {
    open(rules_scene(t_junction));
    guide({{0, -900}, {400, 0}});  // the turn 900 m ahead, the finish 400 m after it
    ASSERT_EQ(manoeuvres(), (std::vector<std::string>{"-", "Normal Turn Right", "Finish"}));
    const double turn = nav_->manoeuvres[1].route_offset;
    struct Step {
        double before;  // metres before the turn (negative: after it)
        std::string calls;
        int32_t committed_kp, shown;
    } steps[] = {
        // At 12 m/s the banner is due 900 m out, with the street's text.
        {900, "text set_edge; " + turn_banner, 1, 2},
        // While they stay up each commit draws the banner anew and counts
        // both again.
        {500, turn_banner, 1, 2 + 2},
        // The voice message once it is due, 200 m out...
        {200, turn_banner + "; audio clear; audio push in200.ogg; audio push turn_right_1.ogg; audio play", 1, 4 + 3},
        // ...and not again.
        {150, turn_banner, 1, 7 + 3},
        // Right at the turn the short call takes its place.
        {5, turn_banner + "; audio clear; audio push turn_right_2.ogg; audio play", 1, 10 + 3},
        // Passed: its banner and text are hidden, the finish's banner
        // comes, 400 m out, and its voice message at 200 m.
        {-5, "text hide; bitmap hide; " + finish_banner, 2, 1},
        {-200, finish_banner + "; audio clear; audio push in200.ogg; audio push destination_0.ogg; audio play", 2,
         1 + 2},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(commit_at(turn - s.before, 12), s.calls) << s.before << " m before the turn";
        EXPECT_EQ(nav_->last_commited_kp(), s.committed_kp) << s.before;
        EXPECT_EQ(nav_->last_commited_kp_messages(), s.shown) << s.before;
    }
}

TEST_F(Commits, KeyPointsWithoutAManoeuvreCommitNothing) {
    open(rules_scene(straight));
    guide({{100, 0}, {1500, 0}, {2900, 0}});
    ASSERT_EQ(manoeuvres(), (std::vector<std::string>{"-", "-", "Via", "-", "Finish"}));
    // Before the street's first joint: the via point's messages, 500 m on.
    const double via = nav_->manoeuvres[2].route_offset;
    EXPECT_EQ(commit_at(via - 600, 12), "bitmap clear; bitmap push BAN_MIDDLE_1 223; bitmap show");
    EXPECT_EQ(nav_->last_commited_kp(), 2);
    // Asked for directly, a key point without a manoeuvre shows nothing.
    journal_.calls.clear();
    const std::string shown = LispThread::instance().get<std::string>([] {
        return navtest::eval_to_string("(list (commit-messages 1 10) (commit-messages 3 10))");
    });
    EXPECT_EQ(shown, "(0 0)");
    EXPECT_EQ(journal_.text(), "");
}

TEST_F(Commits, TheRoundaboutsBannerCountsTheExits) {
    open(rules_scene(roundabout));
    guide({{0, -400}, {0, 400}});
    ASSERT_EQ(manoeuvres()[1], "Roundabout Entrance Right then N Exit Right");
    const std::string calls = commit_at(nav_->manoeuvres[1].route_offset - 150, 12);
    EXPECT_NE(calls.find("bitmap push BAN_ROUND_RIGHT_2 "), std::string::npos) << calls;
}

// A roundabout is one manoeuvre, announced once: the exit taken is named
// before the entrance, and leaving the ring is shown but not said again;
// the first exit, which the entrance does not name, is announced by the
// exit.
struct Roundabout_case {
    const char* what;
    std::pair<double, double> to;
    std::vector<std::string> spoken;  // every clip pushed, in order
};

std::ostream& operator<<(std::ostream& out, const Roundabout_case& c) { return out << c.what; }

class Roundabout_commits : public Commits, public testing::WithParamInterface<Roundabout_case> {};

TEST_P(Roundabout_commits, TheManoeuvreIsSaidOnceAndTheExitShown) {
    const Roundabout_case& c = GetParam();
    open(rules_scene(roundabout));
    guide({{0, -400}, c.to});
    const size_t exit_kp = nav_->manoeuvres.size() - 2;
    ASSERT_EQ(std::string(nav_->manoeuvres[exit_kp].manoeuvre_name.c_str()), "Roundabout Exit Right");
    // At 8 m/s, every metre from 250 m before the entrance to the exit.
    const double entrance = nav_->manoeuvres[1].route_offset, exit = nav_->manoeuvres[exit_kp].route_offset;
    std::vector<std::string> spoken;
    bool exit_shown = false;
    for (double at = entrance - 250; at < exit; at += 1) {
        const std::string calls = commit_at(at, 8);
        exit_shown = exit_shown || (at > entrance && calls.find("bitmap push BAN_TURN_90 ") != std::string::npos);
        for (size_t from = calls.find("audio push "); from != std::string::npos;
             from = calls.find("audio push ", from + 1)) {
            const size_t begin = from + 11;
            spoken.push_back(calls.substr(begin, calls.find(';', begin) - begin));
        }
    }
    EXPECT_EQ(spoken, c.spoken);
    EXPECT_TRUE(exit_shown) << "the exit's banner in the ring";
}

INSTANTIATE_TEST_SUITE_P(
    Exits, Roundabout_commits,
    testing::Values(Roundabout_case{"Second",
                                    {0, 400},
                                    {"in250.ogg", "ring_1.ogg", "2_1.ogg", "exit_1.ogg", "right_1.ogg", "ring_1.ogg",
                                     "2_1.ogg", "exit_1.ogg", "right_1.ogg"}},
                    Roundabout_case{"First", {400, 0}, {"exit_1.ogg", "from_ring_2.ogg", "right_1.ogg"}}),
    [](const testing::TestParamInfo<Roundabout_case>& info) { return std::string(info.param.what); });

TEST_F(Commits, MarkersOfEveryManoeuvreReachTheMapAfterRecalculatingAll) {
    open(rules_scene(t_junction));
    guide({{0, -900}, {400, 0}});  // recalculates all
    // Key point 0, the start, is never given to the rules.
    const Map_point turn = nav_->manoeuvres[1].entry_point(), finish = nav_->manoeuvres[2].entry_point();
    const auto shown = renderer_->highlight_markers_list.copy();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], (Highlight_marker{turn.x, turn.y, "(P1) Normal Turn Right"}));
    EXPECT_EQ(shown[1], (Highlight_marker{finish.x, finish.y, "(P2) Finish"}));
}

}  // namespace
