// Key point recalculation against the stand-in message engine, on the
// test program's Lisp thread: the passes of one key point, dependencies,
// the recalculation budget, where a position stands among the key points,
// and the values taken from the rules.
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "guidance_fixture.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;
using navtest::lisp;
using navtest::lisp_text;
using navtest::on_lisp_thread;
using navtest::stub_calls;

TEST(Guidance_passes, ThreePassesWithoutDeadlineThenNothing) {
    on_lisp_thread([] {
        auto nav = navtest::booted_route_nav();
        navtest::set_manoeuvres(*nav, {0, 100, 200});
        EXPECT_TRUE(nav->recalc_point(1, Recalc_deadline{}));
        EXPECT_EQ(stub_calls(), "DEPS:1:0 MATCH:1:0:0 DEPS:1:1 MATCH:1:1:0 DEPS:1:2 MATCH:1:2:0");
        EXPECT_EQ(nav->manoeuvres[1].pass_done, 2);
        EXPECT_TRUE(nav->manoeuvres[1].pass_final);
        lisp("(stub-reset)");
        EXPECT_TRUE(nav->recalc_point(1, Recalc_deadline{}));
        EXPECT_EQ(stub_calls(), "");
    });
}

TEST(Guidance_passes, Deadlines) {
    on_lisp_thread([] {
        auto nav = navtest::booted_route_nav();
        navtest::set_manoeuvres(*nav, {0, 100});
        lisp("(setq *stub-pass-ms* 5)");
        const uint32_t start = uint32_t(navtest::guidance_clock().load());
        EXPECT_FALSE(nav->recalc_point(0, Recalc_deadline{start, 1}));
        EXPECT_EQ(nav->manoeuvres[0].pass_done, 0);
        EXPECT_FALSE(nav->manoeuvres[0].pass_final);
        // The next call resumes at pass 1.
        lisp("(stub-reset)");
        EXPECT_TRUE(nav->recalc_point(0, Recalc_deadline{}));
        EXPECT_EQ(stub_calls(), "DEPS:0:1 MATCH:0:1:0 DEPS:0:2 MATCH:0:2:0");
        // A deadline that runs out in the last pass: false, all passes done.
        lisp("(setq *stub-pass-ms* 10)");
        const uint32_t later = uint32_t(navtest::guidance_clock().load());
        EXPECT_FALSE(nav->recalc_point(1, Recalc_deadline{later, 25}));
        EXPECT_EQ(nav->manoeuvres[1].pass_done, 2);
        EXPECT_TRUE(nav->manoeuvres[1].pass_final);
    });
}

TEST(Guidance_passes, Dependencies) {
    on_lisp_thread([] {
        auto nav = navtest::booted_route_nav();
        navtest::set_manoeuvres(*nav, {0, 100, 200, 300, 400, 500, 600});
        navtest::LogCapture log;
        // Out of range (-1 and the number of key points) is skipped; pass 2
        // of key point 5 runs alone there and is final.
        lisp("(setq *stub-dependencies* '(((1 . 0) (-1 . 0) (7 . 0) (5 . 2))))");
        nav->recalc_one_point(1, 0, 3);
        EXPECT_EQ(stub_calls(), "DEPS:1:0 DEPS:5:2 MATCH:5:2:0 MATCH:1:0:3");
        EXPECT_TRUE(log.contains("recalc_one_point(kp 1, pass 0): dependent key point -1 (req pass 0)"));
        EXPECT_TRUE(log.contains("recalc_one_point(kp 1, pass 0): dependent key point 7 (req pass 0)"));
        EXPECT_EQ(nav->manoeuvres[5].pass_done, 2);
        EXPECT_TRUE(nav->manoeuvres[5].pass_final);
        // The rules' variables are those of key point 1 again.
        EXPECT_EQ(lisp_text("*current-key-point-index*"), "1");
        EXPECT_EQ(lisp_text("*current-pass-number*"), "0");

        // A cycle 3 -> 4 -> 3 at one pass: logged, skipped, both end it.
        lisp("(stub-reset)");
        lisp("(setq *stub-dependencies* '(((3 . 1) (4 . 1)) ((4 . 1) (3 . 1))))");
        nav->recalc_one_point(3, 1, 3);
        EXPECT_EQ(stub_calls(), "DEPS:3:1 DEPS:4:1 MATCH:4:1:1 MATCH:3:1:1");
        EXPECT_TRUE(log.contains("dependency cycle through key point 3"));
        EXPECT_EQ(nav->manoeuvres[3].pass_done, 1);
        EXPECT_EQ(nav->manoeuvres[4].pass_done, 1);
    });
}

TEST(Guidance_passes, WhatMatchPointLeaves) {
    on_lisp_thread([] {
        auto nav = navtest::booted_route_nav();
        navtest::set_manoeuvres(*nav, {0, 100});
        lisp("(setq *stub-messages* '(0) *stub-names* '((0 . |Turn Right|)) *stub-turnoff* 35)");
        nav->recalc_one_point(0, 0, 3);
        EXPECT_TRUE(nav->manoeuvres[0].has_messages);
        EXPECT_EQ(std::string(nav->manoeuvres[0].manoeuvre_name.c_str()), "Turn Right");
        EXPECT_EQ(nav->manoeuvres[0].min_turnoff_distance, 35);
        // NIL without a name: the earlier name and distance stay.
        lisp("(setq *stub-messages* nil *stub-names* nil)");
        nav->recalc_one_point(0, 1, 3);
        EXPECT_FALSE(nav->manoeuvres[0].has_messages);
        EXPECT_EQ(std::string(nav->manoeuvres[0].manoeuvre_name.c_str()), "Turn Right");
        EXPECT_EQ(nav->manoeuvres[0].min_turnoff_distance, 35);
        // A throw in MATCH-POINT leaves all three as they were.
        lisp("(setq *stub-messages* '(0) *stub-throwing* '(match-point))");
        nav->recalc_one_point(0, 2, 3);
        EXPECT_FALSE(nav->manoeuvres[0].has_messages);
        EXPECT_EQ(nav->manoeuvres[0].pass_done, 2);
        // A throw in UNRESOLVED-DEPENDENCIES hands MATCH-POINT NIL.
        lisp("(stub-reset)");
        lisp("(setq *stub-dependencies* '(((1 . 0) (0 . 0))) *stub-throwing* '(unresolved-dependencies))");
        nav->recalc_one_point(1, 0, 3);
        EXPECT_EQ(stub_calls(), "DEPS:1:0 MATCH:1:0:0");
        // A name that is no symbol is logged and ignored; a distance that is
        // no fixnum is truncated.
        lisp("(stub-reset)");
        lisp("(setq *stub-names* '((1 . |Keep Left|)) *stub-turnoff* 12.7)");
        nav->recalc_one_point(1, 1, 3);
        EXPECT_EQ(nav->manoeuvres[1].min_turnoff_distance, 12);
    });
}

TEST(Guidance_positions, KeyPointsAroundAPosition) {
    on_lisp_thread([] {
        auto nav = navtest::booted_route_nav();
        navtest::set_manoeuvres(*nav, {0, 100, 250});
        double d = 0;
        EXPECT_EQ(nav->next_manoeuvre_index(navtest::position_at(100), &d), 2);  // strictly beyond
        EXPECT_EQ(d, 150);
        EXPECT_EQ(nav->next_manoeuvre_index(navtest::position_at(99), &d), 1);
        EXPECT_EQ(nav->next_manoeuvre_index(navtest::position_at(300)), -1);
        EXPECT_EQ(nav->current_manoeuvre_index(navtest::position_at(120), &d), 1);
        EXPECT_EQ(d, 20);
        EXPECT_THROW(nav->current_manoeuvre_index(navtest::position_at(-5)), std::exception);

        // Immediate recalculation: false only with final key points up to
        // one with messages within the advance.
        nav->current_route_ref = navtest::position_at(10);
        EXPECT_TRUE(nav->needs_immediate_recalc(1000));  // nothing final
        nav->manoeuvres[1].pass_final = 1;
        EXPECT_TRUE(nav->needs_immediate_recalc(1000));  // final, no messages, then the last
        nav->manoeuvres[1].has_messages = 1;
        EXPECT_FALSE(nav->needs_immediate_recalc(1000));
        EXPECT_TRUE(nav->needs_immediate_recalc(-1));
        nav->current_route_ref = navtest::position_at(260);  // beyond the last key point
        EXPECT_TRUE(nav->needs_immediate_recalc(1000));
    });
}

TEST(Guidance_recalc_route, BudgetsOfMessagesAdvanceAndTime) {
    on_lisp_thread([] {
        auto nav = navtest::booted_route_nav();
        // Key points 200 m apart.
        navtest::set_manoeuvres(*nav, {0, 200, 400, 600, 800, 1000, 1200, 1400});
        lisp("(setq *route-recalc-passes* 1 *stub-messages* '(2 3 4 5 6))");
        nav->recalc_route(1, 0, 1);  // required 1: stops after key point 2
        EXPECT_EQ(stub_calls(), "DEPS:1:0 MATCH:1:0:0 DEPS:2:0 MATCH:2:0:0");

        for (Manoeuvre& m : nav->manoeuvres) m.reset_passes();
        lisp("(stub-reset)");
        lisp("(setq *route-recalc-passes* 1 *stub-messages* '(2 3 4 5 6) *route-recalc-max-messages* 2)");
        nav->recalc_route(1, 0, 0);
        EXPECT_EQ(stub_calls(), "DEPS:1:0 MATCH:1:0:0 DEPS:2:0 MATCH:2:0:0 DEPS:3:0 MATCH:3:0:0");

        // The advance: from key point 1 the length of key point 0 counts
        // already, so a maximum of 400 m stops after key point 2.
        for (Manoeuvre& m : nav->manoeuvres) m.reset_passes();
        lisp("(stub-reset)");
        lisp("(setq *route-recalc-passes* 1 *route-recalc-max-advance* 400)");
        nav->recalc_route(1, 0, 0);
        EXPECT_EQ(stub_calls(), "DEPS:1:0 MATCH:1:0:0 DEPS:2:0 MATCH:2:0:0");
        for (Manoeuvre& m : nav->manoeuvres) m.reset_passes();
        lisp("(stub-reset)");
        lisp("(setq *route-recalc-passes* 1 *route-recalc-max-advance* 200)");
        nav->recalc_route(0, 0, 0);  // from 0 the advance starts at 0
        EXPECT_EQ(stub_calls(), "DEPS:0:0 MATCH:0:0:0 DEPS:1:0 MATCH:1:0:0");

        // The idle deadline (40 ms) takes over once 300 m with messages
        // lie behind; the normal one (60 ms) before.
        for (Manoeuvre& m : nav->manoeuvres) m.reset_passes();
        lisp("(stub-reset)");
        lisp("(setq *route-recalc-passes* 1 *stub-messages* '(0 1 2 3 4 5 6 7) *stub-pass-ms* 15)");
        nav->recalc_route(0, 0, 0);
        // 0 (15 ms), 1 (30), 2 (45: 400 m done, idle from here), 3 (60 >= 40: stop)
        EXPECT_EQ(stub_calls(), "DEPS:0:0 MATCH:0:0:0 DEPS:1:0 MATCH:1:0:0 DEPS:2:0 MATCH:2:0:0 DEPS:3:0 MATCH:3:0:0");
    });
}

uint64_t allocated_for_test = 0;
uint64_t allocation_for_test() { return allocated_for_test; }

TEST(Guidance_recalc_route, AsksTheCollectorAtTheEndWithoutForcingIt) {
    on_lisp_thread([] {
        auto nav = navtest::booted_route_nav();
        navtest::set_manoeuvres(*nav, {0, 200});
        Ecl& ecl = Ecl::instance();
        Ecl::set_allocation_counter(&allocation_for_test);
        ecl.gc(true);
        const int base = Ecl::collections();
        // Nothing allocated since the last collection: none, even after a
        // pass.
        nav->recalc_route(0, 0, 0);
        EXPECT_EQ(Ecl::collections(), base);
        // Started beyond the last key point no pass runs, and the end still
        // asks for a collection, which runs after 2 MiB were allocated.
        allocated_for_test += 2u << 20;
        nav->recalc_route(2, 0, 0);
        EXPECT_EQ(stub_calls(), "DEPS:0:0 MATCH:0:0:0 DEPS:0:1 MATCH:0:1:0 DEPS:0:2 MATCH:0:2:0 DEPS:1:0 MATCH:1:0:0 "
                                "DEPS:1:1 MATCH:1:1:0 DEPS:1:2 MATCH:1:2:0");
        EXPECT_EQ(Ecl::collections(), base + 1);
        Ecl::set_allocation_counter(nullptr);
    });
}

TEST(Guidance_values, NumbersFromTheRulesAreTypeChecked) {
    on_lisp_thread([] {
        auto nav = navtest::booted_route_nav();
        navtest::LogCapture log;
        struct Case {
            const char* value;
            int32_t expected;
        } cases[] = {{"150", 150}, {"150.0", 150}, {"-7.9", -7}, {"301/2", 150}, {"\"far\"", 150}, {"nil", 150}};
        for (const Case& c : cases) {
            lisp((std::string("(setq *reroute-threshold* ") + c.value + ")").c_str());
            nav->reload_rules();
            Mutex_guard guard(nav->parameters_lock);
            EXPECT_EQ(nav->parameters.reroute_threshold, c.expected) << c.value;
            EXPECT_EQ(nav->parameters.off_route_threshold, 100);
        }
        EXPECT_TRUE(log.contains("*REROUTE-THRESHOLD*: far is no number, kept 150"));
        lisp("(setq *reroute-threshold* 100)");

        // A variable the rules lack: the fields before it keep their new
        // values and the lock is free.
        lisp("(setq *course-fix-max-speed* 9)");
        lisp("(unintern '*full-fix-start-dist*)");
        EXPECT_THROW(nav->update_parameters(), std::exception);
        {
            Mutex_guard guard(nav->parameters_lock);
            EXPECT_EQ(nav->parameters.course_fix_max_speed, 9);
        }
        // Defined again, it is a new symbol: its value is the one read.
        lisp("(defparameter *full-fix-start-dist* 2500)");
        lisp("(setq *course-fix-max-speed* 4)");
        nav->update_parameters();
        {
            Mutex_guard guard(nav->parameters_lock);
            EXPECT_EQ(nav->parameters.full_fix_start_dist, 2500);
            EXPECT_EQ(nav->parameters.course_fix_max_speed, 4);
        }
        lisp("(unintern '*full-fix-start-dist*)");
        lisp("(defparameter *full-fix-start-dist* 2000)");
        nav->update_parameters();
        {
            Mutex_guard guard(nav->parameters_lock);
            EXPECT_EQ(nav->parameters.full_fix_start_dist, 2000);
        }

        EXPECT_EQ(std::string(Ecl::instance().princ_to_string(Ecl::int64_to_string(4294967297)).c_str()), "4294967297");
        EXPECT_EQ(std::string(Ecl::instance().princ_to_string(Ecl::int64_to_string(-1)).c_str()), "-1");
        EXPECT_THROW(Ecl::instance().find_symbol("NO-SUCH-SYMBOL-HERE"), std::exception);
    });
}

TEST(Guidance_values, FixVariables) {
    on_lisp_thread([] {
        auto nav = navtest::booted_route_nav();
        struct Case {
            double speed, heading;
            const char* published_speed;
            const char* published_heading;
        } cases[] = {
            {13.9, 0, "13", "90"},
            {0.99, std::numbers::pi / 2, "0", "0"},
            {5, std::numbers::pi, "5", "-90"},
            {5, 3 * std::numbers::pi / 2, "5", "-180"},
        };
        for (const Case& c : cases) {
            nav->current_route_ref.location.speed = c.speed;
            nav->current_route_ref.location.heading = c.heading;
            nav->publish_fix_variables();
            EXPECT_EQ(lisp_text("*current-speed*"), c.published_speed) << c.speed;
            EXPECT_EQ(lisp_text("*current-heading*"), c.published_heading) << c.heading;
        }
    });
}

TEST(Guidance_values, IdleCycleFromTheRules) {
    on_lisp_thread([] {
        struct Case {
            const char* form;
            int32_t cycle;
        } cases[] = {{"(setq *idle-route-recalc-cycle* 750)", 750},
                     {"(setq *idle-route-recalc-cycle* \"soon\")", 500},
                     {"(makunbound '*idle-route-recalc-cycle*)", 500}};
        for (const Case& c : cases) {
            lisp(c.form);
            auto nav = navtest::booted_route_nav();
            EXPECT_EQ(nav->idle_route_recalc_cycle(), c.cycle) << c.form;
        }
        lisp("(defparameter *idle-route-recalc-cycle* 750)");
    });
}

}  // namespace
