// Message commit, message display and the dispatch loop's iterations,
// against the stand-in message engine on the test program's Lisp thread.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "guidance_fixture.h"
#include "navcore/exception_reporter.h"
#include "navcore/msg_sink_provider.h"
#include "navcore/render/product_props.h"
#include "navcore/route_nav_fix.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;
using navtest::lisp;
using navtest::lisp_text;
using navtest::on_lisp_thread;
using navtest::stub_calls;

// Shared record of sink calls, in call order, kept by both journal sinks; text_hide_fails makes
// the text sink's hide throw after it has recorded the call.
struct Sink_journal {
    std::vector<std::string> calls;
    bool text_hide_fails = false;
};

// Records each call before doing anything else, so a failing hide still leaves "text hide" in the
// journal; the display test expects exactly that.
struct Journal_text : Text_sink {
    Sink_journal* j;
    explicit Journal_text(Sink_journal* journal) : j(journal) {}
    void set_edge(obj_id) override { j->calls.push_back("text set_edge"); }
    void show(const String&) override { j->calls.push_back("text show"); }
    void hide() override {
        j->calls.push_back("text hide");
        if (j->text_hide_fails) throw std::runtime_error("the banner is gone");
    }
};
// Only clear, show and hide are recorded; the push calls are ignored, so the expected journals
// name only those three calls.
struct Journal_bitmap : Bitmap_sink {
    Sink_journal* j;
    explicit Journal_bitmap(Sink_journal* journal) : j(journal) {}
    void clear() override { j->calls.push_back("bitmap clear"); }
    void push_id(int32_t, double, bool, uint8_t) override {}
    void push_id_text(int32_t, const String&, bool, uint8_t) override {}
    void push_named(const String&, double, uint8_t) override {}
    void push_to_route(const String&, double) override {}
    void show() override { j->calls.push_back("bitmap show"); }
    void hide() override { j->calls.push_back("bitmap hide"); }
};
// Records nothing; it only gives a Route_nav an audio sink, since hide_all_sinks is shown to touch
// no sink while the audio sink is missing.
struct Journal_audio : Audio_sink {
    int32_t length(const String&) override { return 0; }
    void push(const String&) override {}
    void push_pause(int32_t) override {}
    void pop() override {}
    void clear() override {}
    void play() override {}
    void stop() override {}
};

// The journal must outlive nav, because the text and bitmap sinks keep a raw pointer to it;
// with_audio false leaves audio_sink as it was.
void connect_sinks(Route_nav& nav, Sink_journal& j, bool with_audio = true) {
    if (with_audio) nav.audio_sink = Shared_ptr<Audio_sink>(new Journal_audio);
    nav.bitmap_sink = Shared_ptr<Bitmap_sink>(new Journal_bitmap(&j));
    nav.text_sink = Shared_ptr<Text_sink>(new Journal_text(&j));
}

// Messages passed to keep_report, which has no captures and so writes to this namespace-level
// vector; tests clear it before use.
std::vector<std::string> reports;
void keep_report(const std::string& r) { reports.push_back(r); }

// Key points at 0, 100, 200 and 300, each 100 m long. At 150 the next is key point 2, and none has
// messages, so no HINT or COMMIT runs, yet key point 2 still becomes the last committed one.
TEST(Guidance_commit, NothingDueStillHidesPassedKeyPoints) {
    on_lisp_thread([] {
        auto nav = navtest::booted_route_nav();
        navtest::set_manoeuvres(*nav, {0, 100, 200, 300});
        nav->current_route_ref = navtest::position_at(150);
        nav->commit_messages();
        EXPECT_EQ(stub_calls(), "HIDE:0");
        EXPECT_EQ(nav->last_commited_kp(), 2);
        EXPECT_EQ(lisp_text("*current-key-point-distance*"), "250");  // 50 + 100 + 100: past the last
    });
}

// Key points 3 and 5 have final passes with messages. The first commit at 250 makes 3 the
// committed one; moving to 450 commits 5 at 500 - 450 = 50 m. Key points 2 and 3 are reset and
// leave the active set, while 4 stays and 5 joins.
TEST(Guidance_commit, PassingKeyPointsResetsThoseFarBehind) {
    on_lisp_thread([] {
        auto nav = navtest::booted_route_nav();
        navtest::set_manoeuvres(*nav, {0, 100, 200, 300, 400, 500, 600, 700});
        nav->route_points.resize(8);
        for (int32_t i : {3, 5}) nav->manoeuvres[size_t(i)].has_messages = nav->manoeuvres[size_t(i)].pass_final = 1;
        nav->current_route_ref = navtest::position_at(250);  // next key point 3
        nav->commit_messages();
        ASSERT_EQ(nav->last_commited_kp(), 3);
        lisp("(stub-reset)");
        nav->active_key_points = {2, 3, 4};
        nav->current_route_ref = navtest::position_at(450);  // next key point 5
        nav->commit_messages();
        EXPECT_EQ(stub_calls(), "HIDE:3 RESET:2 RESET:3 HINT:5 COMMIT:5:50");
        EXPECT_EQ(nav->active_key_points, (std::set<int32_t>{4, 5}));
        EXPECT_EQ(nav->last_commited_kp(), 5);
        EXPECT_EQ(nav->last_commited_kp_messages(), 1);
        // Committed again: the messages count adds up.
        lisp("(setq *stub-commit-result* 2)");
        // Still before key point 5, so it is committed again and the stub's result of 2 is added
        // to the earlier 1.
        nav->current_route_ref = navtest::position_at(460);
        nav->commit_messages();
        EXPECT_EQ(nav->last_commited_kp_messages(), 3);
    });
}

// Only key point 1 has messages. From 50 its hint parameter 4 of 7 reaches UPDATE-HINT-INDEX, and
// it is committed at 100 - 50 = 50 m.
TEST(Guidance_commit, FinishPassedHintIndexLanguageAndFailures) {
    on_lisp_thread([] {
        auto nav = navtest::booted_route_nav();
        navtest::set_manoeuvres(*nav, {0, 100, 200});
        nav->route_points.resize(3);
        nav->route_points[1].hint_param4 = 7;
        nav->manoeuvres[1].has_messages = nav->manoeuvres[1].pass_final = 1;
        nav->current_route_ref = navtest::position_at(50);
        nav->commit_messages();
        EXPECT_EQ(stub_calls(), "HIDE:0 HINT:7 COMMIT:1:50");
        // With no product properties in the environment, the language stays empty and the voice is
        // female.
        EXPECT_EQ(lisp_text("*current-language*"), "");
        EXPECT_EQ(lisp_text("*current-voice*"), "female");
        {
            Product_props props;
            props.system.voice_language.get() = "de_DE";
            props.system.voice_name.get() = "male";
            {
                // Scoped so that the write lock is released before commit_messages runs.
                Env_write_lock lock;
                lock.env().product_props = &props;
            }
            nav->commit_messages();
            EXPECT_EQ(lisp_text("*current-language*"), "de_DE");
            EXPECT_EQ(lisp_text("*current-voice*"), "male");
            // props is a local that dies at the end of this block, so the environment's pointer to
            // it is cleared here.
            Env_write_lock lock;
            lock.env().product_props = nullptr;
        }
        // Hint parameter 4 of -1: the route point's own index.
        lisp("(stub-reset)");
        nav->route_points[1].hint_param4 = -1;
        // At the same position with key point 1 already committed, no HIDE is recorded, only HINT
        // and COMMIT.
        nav->commit_messages();
        EXPECT_EQ(stub_calls(), "HINT:1 COMMIT:1:50");
        // A failing UPDATE-HINT-INDEX skips COMMIT-MESSAGES; a failing
        // HIDE-ALL-MESSAGES stops nothing.
        lisp("(stub-reset)");
        // UPDATE-HINT-INDEX is recorded but throws, so COMMIT does not follow.
        lisp("(setq *stub-throwing* '(update-hint-index hide-all-messages))");
        nav->commit_messages();
        EXPECT_EQ(stub_calls(), "HINT:1");
        // At 150 the next key point is 2. HIDE:1 is recorded and throws, yet HINT and COMMIT still
        // run for key point 2, which now has messages.
        nav->current_route_ref = navtest::position_at(150);
        lisp("(stub-reset)");
        lisp("(setq *stub-throwing* '(hide-all-messages))");
        nav->manoeuvres[2].has_messages = nav->manoeuvres[2].pass_final = 1;
        nav->commit_messages();
        EXPECT_EQ(stub_calls(), "HIDE:1 HINT:2 COMMIT:2:50");

        // The finish committed last and a distance below 0 (a road piece
        // that runs back): COMMIT-MESSAGES receives 5.
        lisp("(stub-reset)");
        // Key point 1 loses its messages and gets a length of -60, so from 150 the finish, key
        // point 2, becomes the committed one.
        nav->manoeuvres[1].has_messages = 0;
        nav->manoeuvres[1].length = -60;
        nav->current_route_ref = navtest::position_at(150);
        nav->commit_messages();  // the finish, key point 2
        ASSERT_EQ(nav->last_commited_kp(), 2);
        lisp("(stub-reset)");
        // From 95, key point 1 is 5 m ahead. It has no messages, and its -60 m would take the
        // distance to key point 2 below 0; the expectation is COMMIT:2:5.
        nav->current_route_ref = navtest::position_at(95);
        nav->commit_messages();
        EXPECT_EQ(stub_calls(), "HINT:2 COMMIT:2:5");
        // The priority level is back.
        EXPECT_EQ(platform::get_thread_priority_level(platform::get_current_thread()), 0);
    });
}

// Each case sets one position and checks the Lisp calls and the sink journal. Near the route (20 m
// off) the key point is recalculated and committed. At 101 m off, or with a location not marked
// reliable, there are no Lisp calls and all sinks are hidden in the order text, bitmap clear,
// bitmap hide.
TEST(Guidance_display, ShowMessagesCommitsOrHides) {
    on_lisp_thread([] {
        auto nav = navtest::booted_route_nav();
        Sink_journal j;
        connect_sinks(*nav, j);
        navtest::set_manoeuvres(*nav, {0, 100, 200});
        lisp("(setq *route-recalc-passes* 1 *stub-messages* '(1 2))");
        struct Case {
            const char* what;
            Route_hint position;
            const char* lisp_calls;
            std::vector<std::string> sinks;
        } cases[] = {
            {"near the route: recalculated and committed", navtest::position_at(50, 20),
             "DEPS:1:0 MATCH:1:0:0 HIDE:0 HINT:1 COMMIT:1:50", {}},
            {"off the route", navtest::position_at(60, 101), "", {"text hide", "bitmap clear", "bitmap hide"}},
            {"unreliable", navtest::position_at(60, 0, false), "", {"text hide", "bitmap clear", "bitmap hide"}},
        };
        for (const Case& c : cases) {
            // Clears only the call record, not a full stub reset, so *stub-messages* and the pass
            // setting stay in force across the cases.
            lisp("(setq *stub-calls* nil)");
            j.calls.clear();
            nav->current_route_ref = c.position;
            nav->show_messages();
            EXPECT_EQ(stub_calls(), c.lisp_calls) << c.what;
            EXPECT_EQ(j.calls, c.sinks) << c.what;
        }
        // Without the audio sink nothing is hidden.
        auto bare = navtest::booted_route_nav();
        Sink_journal k;
        connect_sinks(*bare, k, false);
        // The text and bitmap sinks are connected, yet nothing is recorded while the audio sink is
        // missing.
        bare->hide_all_sinks();
        EXPECT_TRUE(k.calls.empty());
        // A sink that throws is reported and the next call goes on.
        j.calls.clear();
        j.text_hide_fails = true;
        reports.clear();
        // The reporter is installed only around this call and removed right after, so later code
        // does not keep adding to reports.
        set_exception_reporter(&keep_report);
        nav->hide_all_sinks();
        set_exception_reporter(nullptr);
        EXPECT_EQ(j.calls, (std::vector<std::string>{"text hide", "bitmap clear", "bitmap hide"}));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("the banner is gone"), std::string::npos);
    });
}

TEST(Guidance_display, RecalcAllThenMarkers) {
    on_lisp_thread([] {
        auto nav = navtest::booted_route_nav();
        navtest::set_manoeuvres(*nav, {0, 100});
        nav->current_route_ref = navtest::position_at(10);
        // recalc_all runs no Lisp work here.
        nav->recalc_all();  // no open map: nothing
        EXPECT_EQ(stub_calls(), "");
    });
}

// Key point 1 is committed with one message first, so the reload is shown to undo it.
TEST(Guidance_loop, IterationsActOnTheCommandInForce) {
    on_lisp_thread([] {
        auto nav = navtest::booted_route_nav();
        Sink_journal j;
        connect_sinks(*nav, j);
        navtest::set_manoeuvres(*nav, {0, 100, 200});
        nav->route_points.resize(3);
        // Key point 1 committed with its message: the reload starts over.
        nav->manoeuvres[1].has_messages = nav->manoeuvres[1].pass_final = 1;
        nav->current_route_ref = navtest::position_at(50);
        nav->commit_messages();
        ASSERT_EQ(nav->last_commited_kp(), 1);
        ASSERT_EQ(nav->last_commited_kp_messages(), 1);
        lisp("(stub-reset)");
        nav->manoeuvres[1].pass_done = 2;
        nav->post_command(Route_nav::cmd_reload_rules);
        // The reload sets passes back to -1 and clears the committed key point and its count. It
        // gives the rules a three-entry key point array, hides all sinks and leaves the loop idle;
        // run_iteration returns true because the loop goes on.
        EXPECT_TRUE(nav->run_iteration());
        EXPECT_EQ(nav->command(), Route_nav::cmd_idle);
        EXPECT_EQ(nav->manoeuvres[1].pass_done, -1);
        EXPECT_EQ(nav->last_commited_kp(), 0);
        EXPECT_EQ(nav->last_commited_kp_messages(), 0);
        EXPECT_EQ(lisp_text("(length *key-points*)"), "3");
        EXPECT_EQ(j.calls, (std::vector<std::string>{"text hide", "bitmap clear", "bitmap hide"}));
        EXPECT_EQ(nav->state(), Route_nav::state_idle);

        // A recalc-all command is carried out once and then turns into the step command, which
        // stays in force over later iterations.
        nav->post_command(Route_nav::cmd_recalc_all);
        EXPECT_TRUE(nav->run_iteration());
        EXPECT_EQ(nav->command(), Route_nav::cmd_step);  // once, then steps
        EXPECT_TRUE(nav->run_iteration());
        EXPECT_EQ(nav->command(), Route_nav::cmd_step);
        EXPECT_EQ(stub_calls(), "");  // no map open: no Lisp work

        nav->post_command(Route_nav::cmd_exit);
        // The exit command makes run_iteration return false, the loop's signal to stop.
        EXPECT_FALSE(nav->run_iteration());
    });
}

TEST(Guidance_loop, ReloadingAnEmptyRouteEmptiesTheRulesKeyPoints) {
    on_lisp_thread([] {
        auto nav = navtest::booted_route_nav();
        navtest::set_manoeuvres(*nav, {0, 100, 200});
        // The rules' *key-points* gets one entry per manoeuvre, and an empty manoeuvre list gives
        // an empty array.
        nav->reload_rules();
        ASSERT_EQ(lisp_text("(length *key-points*)"), "3");
        nav->manoeuvres.clear();
        nav->reload_rules();
        EXPECT_EQ(lisp_text("(length *key-points*)"), "0");
        // Rules that define the variable anew (a new symbol) get the array.
        lisp("(unintern '*key-points*)");
        lisp("(defparameter *key-points* nil)");
        navtest::set_manoeuvres(*nav, {0, 100});
        nav->reload_rules();
        EXPECT_EQ(lisp_text("(length *key-points*)"), "2");
    });
}

// Posting idle before any iteration replaces the pending reload. The iteration then leaves
// pass_done at 2 and no sink is touched.
TEST(Guidance_loop, ACommandPostedBeforeTheThreadSawTheLastReplacesIt) {
    on_lisp_thread([] {
        auto nav = navtest::booted_route_nav();
        Sink_journal j;
        connect_sinks(*nav, j);
        navtest::set_manoeuvres(*nav, {0, 100, 200});
        nav->manoeuvres[1].pass_done = 2;
        // A reload the thread never saw: the idle command in its place.
        nav->post_command(Route_nav::cmd_reload_rules);
        nav->post_command(Route_nav::cmd_idle);
        EXPECT_TRUE(nav->run_iteration());
        EXPECT_EQ(nav->manoeuvres[1].pass_done, 2);
        EXPECT_TRUE(j.calls.empty());
        EXPECT_EQ(nav->command(), Route_nav::cmd_idle);
    });
}

}  // namespace
