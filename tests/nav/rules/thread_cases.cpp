// Guidance on its real "route_nav" thread with the program's own rules,
// each case in a child process of its own whose program folder holds what
// the run time loads at boot: a route handed over as the route requests do
// while a stand-in GPS thread drives it, and a rule that fails.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "navcore/lisp_runtime.h"
#include "navcore/nav_route_guidance.h"
#include "platform/paths.h"
#include "platform/wait.h"
#include "rules_scene.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;
using navtest::ChildChecks;
using navtest::rules_scene;
using namespace navtest::scenes;

class Guidance_thread_with_rules : public navtest::Rules_scene_test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        Rules_scene_test::SetUp();
    }
    // The run time started with `library` as the program's Lisp library
    // file, the scene open, guidance's thread allowed and the route
    // requests handing their routes to guidance.
    void start(const std::string& library) {
        std::ofstream(folder_.path() / "navcore-lib.lisp") << library;
        platform::set_app_directory(folder_.path().string());
        checks_.expect(start_lisp_runtime(), "the run time starts");
        set_up(rules_scene(t_junction));
        navtest::connect_journal(*nav_, &journal_);
        manager_->set_guidance(Shared_ptr<Route_guidance>(new Nav_route_guidance));
        Env_write_lock lock;
        lock.env().guidance_thread_enabled = true;
    }
    void stop() {
        nav_->stop_dispatch_thread();
        checks_.expect(nav_->state() == Route_nav::state_stopped, "stopped");
        checks_.expect(platform::wait_for_all_threads(0), "the thread ended");
    }
    bool journal_has(const std::string& call) const {
        for (const std::string& c : journal_.calls)
            if (c == call) return true;
        return false;
    }

    [[noreturn]] void drive_the_route();
    [[noreturn]] void command_a_booted_thread();
    [[noreturn]] void fail_a_rule();

    navtest::TempDir folder_;
    ChildChecks checks_;
};

void Guidance_thread_with_rules::drive_the_route() {
    start("");
    checks_.expect(bool(route_through({{0, -900}, {400, 0}})), "routed");
    nav_->send_command(Route_nav::cmd_step, 60000);  // once the boot is done
    checks_.expect(nav_->lisp_booted(), "Lisp booted on route_nav");
    // The stand-in GPS thread: north to the junction at 12 m/s, then east
    // towards the finish, each fix followed by a step of guidance.
    std::thread gps([&] {
        for (int north = -880; north < 0; north += 40) {
            fix_at(0, north, 0, 12);
            now += 3300;
            nav_->send_command(Route_nav::cmd_step, 10000);
        }
        for (int east = 20; east < 380; east += 40) {
            fix_at(east, 0, navtest::compass_east, 12);
            now += 3300;
            nav_->send_command(Route_nav::cmd_step, 10000);
        }
    });
    gps.join();
    stop();
    checks_.expect(manoeuvres() == std::vector<std::string>{"-", "Normal Turn Right", "Finish"},
                   "the key points' manoeuvres");
    for (const char* call : {"bitmap push BAN_TURN_90 223", "audio push in200.ogg", "audio push turn_right_1.ogg",
                             "text hide", "bitmap push BAN_FINISH 223", "audio push destination_0.ogg"})
        checks_.expect(journal_has(call), std::string("the sinks were told: ") + call);
    // The turn's call comes once, before the finish's banner.
    size_t turn_calls = 0, first_finish = journal_.calls.size(), last_turn = 0;
    for (size_t i = 0; i < journal_.calls.size(); ++i) {
        if (journal_.calls[i] == "audio push turn_right_1.ogg") ++turn_calls;
        if (journal_.calls[i] == "bitmap push BAN_TURN_90 223") last_turn = i;
        if (journal_.calls[i] == "bitmap push BAN_FINISH 223" && first_finish == journal_.calls.size())
            first_finish = i;
    }
    checks_.expect(turn_calls == 1, "the turn spoken once: " + std::to_string(turn_calls));
    checks_.expect(last_turn < first_finish, "the turn's banner before the finish's");
    checks_.exit();
}

TEST_F(Guidance_thread_with_rules, ATurnAndTheFinishAreAnnouncedAlongTheRoute) {
    EXPECT_EXIT(drive_the_route(), testing::ExitedWithCode(0), "");
}

void Guidance_thread_with_rules::fail_a_rule() {
    // The library file's definitions replace the compiled ones.
    start("(defun no-fork-turn-p () (error \"a broken test rule\"))\n");
    navtest::LogCapture log;
    checks_.expect(bool(route_through({{0, -900}, {400, 0}})), "routed");
    checks_.expect(!nav_->send_command(Route_nav::cmd_recalc_all, 60000), "recalculated");
    stop();
    checks_.expect(log.contains(";;; Error: a broken test rule in"), "the rule's error in the log");
    checks_.expect(manoeuvres() == std::vector<std::string>{"-", "Normal Turn Right", "Finish"},
                   "the other rules classified the key points");
    checks_.exit();
}

TEST_F(Guidance_thread_with_rules, AFailingRuleIsReportedInTheEngineLogAndTheOthersStillHold) {
    EXPECT_EXIT(fail_a_rule(), testing::ExitedWithCode(0), "");
}

// Waits (bounded) until `done` holds under the route lock.
template <class Done>
bool soon(Route_nav& nav, Done done) {
    for (int i = 0; i < 2000; ++i) {
        {
            Mutex_guard guard(nav.route_lock);
            if (done()) return true;
        }
        platform::sleep_ms(10);
    }
    return false;
}

void Guidance_thread_with_rules::command_a_booted_thread() {
    start("");
    route_ = route_through({{0, -900}, {400, 0}});
    checks_.expect(bool(route_), "routed");
    nav_->update_route(route_);
    checks_.expect(nav_->start_dispatch_thread(), "started");
    checks_.expect(!nav_->send_command(Route_nav::cmd_idle, 60000), "booted and idle");
    checks_.expect(nav_->lisp_booted(), "Lisp booted on route_nav");
    auto mark_passes = [&] {
        Mutex_guard guard(nav_->route_lock);
        for (Manoeuvre& m : nav_->manoeuvres) m.pass_done = 2;
    };
    auto passes_reset = [&] {
        Mutex_guard guard(nav_->route_lock);
        for (const Manoeuvre& m : nav_->manoeuvres)
            if (m.pass_done != -1) return false;
        return true;
    };

    // reset: the rules were reloaded by the time it returns; then idle.
    mark_passes();
    nav_->reset();
    checks_.expect(passes_reset(), "reset waited for the reload");
    checks_.expect(nav_->command() == Route_nav::cmd_idle, "reset leaves the thread idle");

    // reset_for_new_route: the thread idles at once; the rules are not
    // reloaded for the route about to go (start_guidance does it for the
    // new one). A step first (no position yet: it changes no pass), so
    // that a reload would not merely redo the last one.
    checks_.expect(!nav_->send_command(Route_nav::cmd_step, 60000), "a step ran");
    mark_passes();
    nav_->reset_for_new_route();
    checks_.expect(nav_->command() == Route_nav::cmd_idle, "reset for a new route leaves the thread idle");
    checks_.expect(!nav_->send_command(Route_nav::cmd_idle, 60000), "acknowledged");
    {
        Mutex_guard guard(nav_->route_lock);
        checks_.expect(nav_->manoeuvres[1].pass_done == 2, "no reload for the route about to go");
    }

    // start_guidance: reloaded, then the thread steps by itself: with a
    // position on the route the key points ahead get recalculated without
    // any further command.
    fix_at(0, -880, 0, 12);
    mark_passes();
    nav_->start_guidance();
    checks_.expect(nav_->command() == Route_nav::cmd_step, "guidance steps");
    checks_.expect(soon(*nav_, [&] { return nav_->manoeuvres[1].pass_final; }), "the thread stepped by itself");
    checks_.expect(soon(*nav_, [&] { return nav_->manoeuvres[1].manoeuvre_name == "Normal Turn Right"; }),
                   "the turn ahead classified");

    // A command sent while the thread is in the middle of a step is
    // acknowledged once it has run, not by the end of the step under way
    // (a later command would otherwise replace it unrun).
    int early = 0;
    for (int i = 0; i < 30; ++i) {
        nav_->start_guidance();  // reloaded, then stepping by itself
        for (int spin = 0; spin < 1000000 && nav_->state() != Route_nav::state_busy; ++spin) std::this_thread::yield();
        mark_passes();
        const bool timed_out = nav_->send_command(Route_nav::cmd_reload_rules, 60000);
        if (timed_out || !passes_reset()) ++early;
    }
    checks_.expect(early == 0, "every reload ran before its acknowledgement (" + std::to_string(early) + " of 30 did not)");

    // drop_route: the thread idles, the model is emptied.
    nav_->drop_route(7);
    checks_.expect(nav_->command() == Route_nav::cmd_idle, "dropped: idle");
    {
        Mutex_guard guard(nav_->route_lock);
        checks_.expect(nav_->manoeuvres.empty() && nav_->route_points.empty() && nav_->debug_banner.empty(),
                       "the model emptied");
    }
    checks_.expect(nav_->last_commited_kp() == 0 && nav_->last_commited_kp_messages() == 0, "the counters zeroed");
    checks_.expect(nav_->current_db_slot() == 7, "the database guidance reads");
    stop();
    checks_.exit();
}

TEST_F(Guidance_thread_with_rules, ResetStartGuidanceAndDropRouteOnABootedThread) {
    EXPECT_EXIT(command_a_booted_thread(), testing::ExitedWithCode(0), "");
}

}  // namespace
