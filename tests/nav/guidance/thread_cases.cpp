// The real "route_nav" thread, each case in a child process of its own:
// commands and their acknowledgement, the stop, and a program whose Lisp
// run time never started.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "lisp/lisp_thread.h"
#include "nav/nav_scene_fixture.h"
#include "navcore/lisp_runtime.h"
#include "navcore/nav_route_guidance.h"
#include "platform/paths.h"
#include "navcore/env.h"
#include "navcore/route_nav.h"
#include "platform/thread.h"
#include "platform/wait.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;
using navtest::ChildChecks;

// Writes the flag under the environment's write lock. The first test shows its effect: while the
// flag is clear, start_dispatch_thread refuses and send_command drops commands. Every case runs in
// a child process of its own, so each one sets the flag itself.
void set_guidance_thread_enabled(bool enabled) {
    Env_write_lock lock;
    lock.env().guidance_thread_enabled = enabled;
}

// Every override of the three counting sinks bumps the one shared counter, so a count of zero
// after the run shows that no sink method of any kind was called.
struct Counting_text : Text_sink {
    int* calls;
    explicit Counting_text(int* c) : calls(c) {}
    void set_edge(obj_id) override { ++*calls; }
    void show(const String&) override { ++*calls; }
    void hide() override { ++*calls; }
};
struct Counting_bitmap : Bitmap_sink {
    int* calls;
    explicit Counting_bitmap(int* c) : calls(c) {}
    void clear() override { ++*calls; }
    void push_id(int32_t, double, bool, uint8_t) override { ++*calls; }
    void push_id_text(int32_t, const String&, bool, uint8_t) override { ++*calls; }
    void push_named(const String&, double, uint8_t) override { ++*calls; }
    void push_to_route(const String&, double) override { ++*calls; }
    void show() override { ++*calls; }
    void hide() override { ++*calls; }
};
struct Counting_audio : Audio_sink {
    int* calls;
    explicit Counting_audio(int* c) : calls(c) {}
    // Returns the bumped count instead of a length, so this call is counted like the others.
    int32_t length(const String&) override { return ++*calls; }
    void push(const String&) override { ++*calls; }
    void push_pause(int32_t) override { ++*calls; }
    void pop() override { ++*calls; }
    void clear() override { ++*calls; }
    void play() override { ++*calls; }
    void stop() override { ++*calls; }
};

class Guidance_thread : public testing::Test {
protected:
    // The threadsafe style makes the child re-run the test binary for just this test instead of
    // continuing a forked copy of the parent, which matters because each child here starts real
    // threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// send_command returns false both when a command is dropped and when it is acknowledged, and true
// when the wait runs out or for cmd_exit. Without a run time the thread still acknowledges each
// command, yet never boots Lisp or touches a sink. A second start reuses the one thread, and once
// stopped it takes neither commands nor a new start.
TEST_F(Guidance_thread, WithoutALispRunTimeCommandsAreAcknowledgedAndExitDoesNotWait) {
    // Only the child's exit code reaches the parent, so every check goes through ChildChecks and
    // the block ends in checks.exit(); the test passes only on exit code 0.
    EXPECT_EXIT(
        {
            ChildChecks checks;
            // The run time was never started: the boot fails on the thread.
            set_guidance_thread_enabled(false);
            {
                Route_nav nav;
                checks.expect(!nav.start_dispatch_thread(), "no thread while the flag is clear");
                checks.expect(!nav.send_command(Route_nav::cmd_step, 100), "a command is dropped");
            }
            set_guidance_thread_enabled(true);
            int sink_calls = 0;
            Route_nav nav;
            nav.audio_sink = Shared_ptr<Audio_sink>(new Counting_audio(&sink_calls));
            nav.bitmap_sink = Shared_ptr<Bitmap_sink>(new Counting_bitmap(&sink_calls));
            nav.text_sink = Shared_ptr<Text_sink>(new Counting_text(&sink_calls));
            checks.expect(nav.start_dispatch_thread() && nav.start_dispatch_thread(), "started");
            checks.expect(platform::running_thread_count() == 1, "one thread for two starts");
            for (int32_t command : {Route_nav::cmd_reload_rules, Route_nav::cmd_recalc_all, Route_nav::cmd_step})
                checks.expect(!nav.send_command(command, 5000), "acknowledged: " + std::to_string(command));
            nav.reset();
            nav.start_guidance();
            nav.drop_route(4);
            checks.expect(nav.current_db_slot() == 4, "drop_route sets the slot");
            checks.expect(!nav.lisp_booted(), "Lisp is not booted");
            checks.expect(sink_calls == 0, "no sink touched");
            checks.expect(nav.send_command(Route_nav::cmd_exit, 5000), "exit gives true at once");
            checks.expect(nav.state() == Route_nav::state_stopped, "stopped");
            checks.expect(platform::wait_for_all_threads(2500), "the thread ended");
            checks.expect(!nav.send_command(Route_nav::cmd_step, 100), "nothing after the stop");
            checks.expect(!nav.start_dispatch_thread(), "no thread after the stop");
            checks.exit();
        },
        testing::ExitedWithCode(0), "");
}

// Holding route_lock in the inner block keeps the thread's reload iteration from ending, so the 50
// ms wait runs out and send_command returns true. The lock must be released before cmd_idle is
// sent; the idle command is acknowledged, with false, only after the pending reload has finished.
TEST_F(Guidance_thread, AWaitThatTimesOutAndACommandAcknowledgedAfterTheIterationInWork) {
    EXPECT_EXIT(
        {
            ChildChecks checks;
            checks.expect(navcore::start_lisp_runtime(), "the run time starts");
            set_guidance_thread_enabled(true);
            Route_nav nav;
            {
                // Reloading the rules takes the route lock: held here, the
                // thread's iteration cannot end.
                Mutex_guard hold(nav.route_lock);
                checks.expect(nav.send_command(Route_nav::cmd_reload_rules, 50), "the wait timed out");
            }
            checks.expect(!nav.send_command(Route_nav::cmd_idle, 30000), "acknowledged once the lock is free");
            checks.expect(nav.lisp_booted(), "Lisp booted on route_nav");
            nav.stop_dispatch_thread();
            checks.expect(nav.state() == Route_nav::state_stopped, "stopped");
            checks.expect(platform::wait_for_all_threads(0), "the thread ended");
            checks.exit();
        },
        testing::ExitedWithCode(0), "");
}

// No run time is started and no command is sent, so stop_dispatch_thread alone must end the
// thread. It leaves the thread forgotten with one acknowledged exit, so a zero-timeout wait
// already finds no thread running.
TEST_F(Guidance_thread, TheStopEndsTheThread) {
    EXPECT_EXIT(
        {
            ChildChecks checks;
            set_guidance_thread_enabled(true);
            Route_nav nav;
            checks.expect(nav.start_dispatch_thread(), "started");
            // A wait that times out: the thread is busy booting, then idle.
            nav.stop_dispatch_thread();
            checks.expect(nav.state() == Route_nav::state_stopped, "stopped");
            checks.expect(!nav.has_dispatch_thread(), "forgotten");
            checks.expect(nav.exits_acknowledged() == 1, "acknowledged");
            checks.expect(platform::wait_for_all_threads(0), "the thread ended");
            checks.exit();
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace

// The whole hand-over on the real thread: a scene route handed over as the
// route requests do while a stand-in GPS thread publishes positions along
// it; the stand-in message engine, loaded as the program's Lisp library
// file, writes its calls to a file in the program folder.
namespace {

class Guidance_on_a_route : public navtest::Nav_scene_test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        Nav_scene_test::SetUp();
    }
    // Marked noreturn because it ends in checks.exit(), the child's way of reporting.
    [[noreturn]] void run_child();
};

// A one-way road east to 500 m, a two-way road on to 1000 m, a one-way road to 3000 m, and a side
// road south from the 500 m junction. A route from 100 to 2900 m east yields the four key points
// checked below.
const char* main_road = R"({"highway": "residential", "oneway": "yes", "line": [[0, 0], [500, 0]]},
    {"highway": "residential", "line": [[500, 0], [1000, 0]]},
    {"highway": "residential", "oneway": "yes", "line": [[1000, 0], [3000, 0]]},
    {"highway": "residential", "line": [[500, 0], [500, -400]]})";

// Reads a file line by line; a file that cannot be opened gives an empty list, since the first
// getline already fails.
std::vector<std::string> lines_of(const std::filesystem::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

void Guidance_on_a_route::run_child() {
        ChildChecks checks;
        navtest::TempDir folder;
        {
            std::ifstream stub(std::string(NAV_SOURCE_DIR) + "/tests/nav/guidance/../guidance_stub.lisp");
            std::ofstream lib(folder.path() / "navcore-lib.lisp");
            // The stub is copied whole through rdbuf, and the test's own definitions are appended
            // after it, so they come later in the library file.
            lib << stub.rdbuf();
            // stub-record appends one line per call to calls.txt in the application folder, with
            // its arguments joined by colons: a call with COMMIT, 2 and 350 writes COMMIT:2:350,
            // the form sscanf parses below.
            lib << "(defun stub-advance-clock (ms) ms)\n"
                   "(defun stub-record (&rest call)\n"
                   "  (with-open-file (s (concatenate 'string *application-directory* \"calls.txt\")\n"
                   "                     :direction :output :if-exists :append :if-does-not-exist :create)\n"
                   "    (format s \"~{~A~^:~}~%\" call)))\n"
                   "(setq *stub-messages* '(0 1 2 3 4 5 6 7 8 9))\n";
        }
        // The folder is set before the run time starts, because the library file written above and
        // calls.txt both live in it.
        platform::set_app_directory(folder.path().string());
        checks.expect(navcore::start_lisp_runtime(), "the run time starts");
        set_up(navtest::road_scene(main_road));
        manager_->set_guidance(Shared_ptr<Route_guidance>(new Nav_route_guidance));
        set_guidance_thread_enabled(true);
        checks.expect(bool(route_through({{100, 0}, {2900, 0}})), "routed");
        // The long wait lets the thread finish booting Lisp and handle the step before lisp_booted
        // is read; the return value is not checked.
        nav_->send_command(Route_nav::cmd_step, 60000);  // once the boot is done
        checks.expect(nav_->lisp_booted(), "Lisp booted on route_nav");
        checks.expect(nav_->manoeuvres.size() == 4, "key points");
        std::atomic<bool> replaced{false};
        // Publishes 24 fixes heading east, 50 m apart from 150 m to 1300 m, moving the clock on by
        // a second and sending a step after each. After the 21st fix, at 1150 m, it marks the file
        // and routes again, so every line after REPLACED belongs to the second route.
        std::thread gps([&] {
            for (int i = 0; i < 24; ++i) {
                fix_at(150 + 50 * i, 0, navtest::compass_east, 10);
                now += 1000;
                nav_->send_command(Route_nav::cmd_step, 5000);
                if (i == 20) {
                    std::ofstream(folder.path() / "calls.txt", std::ios::app) << "REPLACED\n";
                    route_through({{100, 0}, {2800, 0}});  // replaced meanwhile
                    replaced = true;
                }
            }
        });
        gps.join();
        checks.expect(replaced, "a second route");
        nav_->stop_dispatch_thread();
        checks.expect(nav_->state() == Route_nav::state_stopped, "stopped");
        std::vector<std::string> calls = lines_of(folder.path() / "calls.txt");
        // last_distance starts at 2^30, so the first commit can never count as a rise.
        int commits = 0, matches = 0, last_kp = -1, last_distance = 1 << 30;
        bool falling = true;
        bool replaced_seen = false;
        for (const std::string& call : calls) {
            // MATCH lines are counted over the whole file, ahead of the skip below, while COMMIT
            // lines are read only up to the REPLACED marker.
            if (call.rfind("MATCH:", 0) == 0) ++matches;
            if (call == "REPLACED") replaced_seen = true;
            if (replaced_seen) continue;
            if (call.rfind("COMMIT:", 0) != 0) continue;
            ++commits;
            int kp = 0, distance = 0;
            std::sscanf(call.c_str(), "COMMIT:%d:%d", &kp, &distance);
            // Within one key point the announced distance must not grow, and the key point must
            // not go back: COMMIT:1:350 followed by COMMIT:1:400, or by COMMIT:0:100, clears
            // falling.
            if (kp == last_kp && distance > last_distance) falling = false;
            if (kp < last_kp && !replaced_seen) falling = false;
            last_kp = kp;
            last_distance = distance;
        }
        checks.expect(matches > 0, "MATCH-POINT ran");
        checks.expect(commits >= 10, "messages committed: " + std::to_string(commits));
        checks.expect(falling, "distances fall key point after key point");
        checks.expect(last_kp >= 2, "reached key point 2: " + std::to_string(last_kp));
        checks.exit();
}

TEST_F(Guidance_on_a_route, MessagesCommittedAlongTheRoute) {
    EXPECT_EXIT(run_child(), testing::ExitedWithCode(0), "");
}

}  // namespace
