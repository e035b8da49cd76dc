// The message sinks as the rules drive them: what each function calls on
// the application's sinks, with which values, what it answers, and how a
// sink that throws is survived.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "guidance_scene.h"
#include "navcore/exception_reporter.h"

namespace {

using namespace navcore;
using navtest::error_of;
using navtest::lisp;
using navtest::on_lisp_thread;
using navtest::printed;

// Holds the calls of all three fake sinks in one list, in the order they were made, so a test can
// check the order across sinks. The fakes also read `throwing` and `length` from it.
struct Journal {
    std::vector<std::string> calls;
    bool throwing = false;  // every sink call throws a standard exception
    // Audio::length answers this value; WhatEachCallsAndAnswers sets it to 0 to check that the
    // answer passes through unchanged.
    int32_t length = 1250;
    // Appends before it throws, so a call that throws still shows in `calls`.
    void record(const std::string& call) {
        calls.push_back(call);
        if (throwing) throw std::runtime_error("sink broke on " + call);
    }
    // Joins the calls with " | " and gives an empty string for none; for example, the calls "play"
    // and "pop" give "play | pop".
    std::string text() const {
        std::string out;
        for (const std::string& c : calls) out += (out.empty() ? "" : " | ") + c;
        return out;
    }
};

// Prints `blink` as t or f, the form the expected strings use.
std::string flag(bool b) { return b ? "t" : "f"; }

// Each override only records its call through the shared journal; `show` records the characters of
// the text.
struct Text : Text_sink {
    Journal* j;
    explicit Text(Journal* journal) : j(journal) {}
    void set_edge(obj_id edge) override { j->record("set_edge " + std::to_string(int64_t(edge))); }
    void show(const String& text) override { j->record("show " + std::string(text.c_str())); }
    void hide() override { j->record("text hide"); }
};
struct Bitmap : Bitmap_sink {
    Journal* j;
    explicit Bitmap(Journal* journal) : j(journal) {}
    void clear() override { j->record("bitmap clear"); }
    // std::to_string prints a double with six decimals, so 120.5 is expected as "120.500000".
    // Opacity is printed as a number, so the case that passes 300 expects 44, which is 300 modulo
    // 256.
    void push_id(int32_t id, double d, bool blink, uint8_t opacity) override {
        j->record("push_id " + std::to_string(id) + " " + std::to_string(d) + " " + flag(blink) + " " +
                  std::to_string(opacity));
    }
    void push_id_text(int32_t id, const String& text, bool blink, uint8_t opacity) override {
        j->record("push_id_text " + std::to_string(id) + " " + text.c_str() + " " + flag(blink) + " " +
                  std::to_string(opacity));
    }
    void push_named(const String& name, double d, uint8_t opacity) override {
        j->record("push_named " + std::string(name.c_str()) + " " + std::to_string(d) + " " + std::to_string(opacity));
    }
    void push_to_route(const String& name, double d) override {
        j->record("push_to_route " + std::string(name.c_str()) + " " + std::to_string(d));
    }
    void show() override { j->record("bitmap show"); }
    void hide() override { j->record("bitmap hide"); }
};
// `length` records the call and then answers the journal's `length`; every other override only
// records.
struct Audio : Audio_sink {
    Journal* j;
    explicit Audio(Journal* journal) : j(journal) {}
    int32_t length(const String& name) override {
        j->record("length " + std::string(name.c_str()));
        return j->length;
    }
    void push(const String& name) override { j->record("push " + std::string(name.c_str())); }
    void push_pause(int32_t ms) override { j->record("pause " + std::to_string(ms)); }
    void pop() override { j->record("pop"); }
    void clear() override { j->record("audio clear"); }
    void play() override { j->record("play"); }
    void stop() override { j->record("stop"); }
};

// A function-local static that collects the reasons handed to the exception reporter. SetUp clears
// it, so each test counts only its own reports.
std::vector<std::string>& reports() {
    static std::vector<std::string> r;
    return r;
}
// A plain function, so that set_exception_reporter can take it.
void record_report(const std::string& reason) { reports().push_back(reason); }

// A named road and an unnamed one.
const char* roads = R"(
    {"highway": "residential", "oneway": "yes", "line": [[0, 0], [500, 0]], "names": {"en_US": "Main Street"}},
    {"highway": "residential", "oneway": "yes", "line": [[500, 0], [1000, 0]]})";

class Sink_functions : public navtest::Guidance_scene_test {
protected:
    // Each test starts on a route over the two roads, with all three sinks connected and the
    // reporter installed.
    void SetUp() override {
        Guidance_scene_test::SetUp();
        open(roads);
        guide({{100, 0}, {900, 0}});
        connect(true, true, true);
        set_exception_reporter(&record_report);
        reports().clear();
    }
    void TearDown() override {
        // Removes the reporter before the base teardown, so nothing reports into this test's list
        // after it ends.
        set_exception_reporter(nullptr);
        Guidance_scene_test::TearDown();
    }
    // An empty Shared_ptr leaves that sink absent. All the fakes write to the same journal `j`.
    void connect(bool audio, bool bitmap, bool text) {
        nav_->audio_sink = audio ? Shared_ptr<Audio_sink>(new Audio(&j)) : Shared_ptr<Audio_sink>();
        nav_->bitmap_sink = bitmap ? Shared_ptr<Bitmap_sink>(new Bitmap(&j)) : Shared_ptr<Bitmap_sink>();
        nav_->text_sink = text ? Shared_ptr<Text_sink>(new Text(&j)) : Shared_ptr<Text_sink>();
    }
    // Evaluates `form` and gives its printed result and the sink calls.
    std::string run(const std::string& form) {
        // Cleared first, so the result lists only the calls made by this form.
        j.calls.clear();
        std::string result;
        // The form is printed inside on_lisp_thread, as every Lisp evaluation in these tests is.
        on_lisp_thread([&] { result = printed(form); });
        return result + " -> " + j.text();
    }
    Journal j;
};

TEST_F(Sink_functions, WhatEachCallsAndAnswers) {
    const std::string named = std::to_string(int64_t(nav_->manoeuvres[0].path_id));
    const std::string unnamed = std::to_string(int64_t(nav_->manoeuvres[1].path_id));
    // The cases show that text-sink-show reads a leading integer ("12abc" gives 12, " -7" gives
    // -7) and calls show only for a named road. bitmap-sink-push picks its call by its first
    // argument: an integer gives push_id then push_id_text, a float gives push_to_route, a string
    // gives push_named, and a symbol gives none. Pauses turn seconds into milliseconds, so 1.5
    // gives 1500 and 0.0004 gives 0.
    struct Case {
        std::string form, expected;
    } cases[] = {
        {"(text-sink-show \"0\")", "T -> set_edge 0"},
        {"(text-sink-show \"" + unnamed + "\")", "T -> set_edge " + unnamed},
        {"(text-sink-show \"12abc\")", "T -> set_edge 12"},
        {"(text-sink-show \" -7\")", "T -> set_edge -7"},
        {"(text-sink-show \"" + named + "\")", "T -> show Main Street | set_edge " + named},
        {"(text-sink-hide)", "T -> text hide"},
        {"(bitmap-sink-show)", "T -> bitmap show"},
        {"(bitmap-sink-hide)", "T -> bitmap hide"},
        {"(bitmap-sink-clear)", "T -> bitmap clear"},
        {"(bitmap-sink-push 7 '(120.5 . \"120 m\") t 300)",
         "T -> push_id 7 120.500000 t 44 | push_id_text 7 120 m t 44"},
        {"(bitmap-sink-push 7 (cons (* 1.0d0 80) \"80\") nil 255)",
         "T -> push_id 7 80.000000 f 255 | push_id_text 7 80 f 255"},
        {"(bitmap-sink-push 250.0 '(1.0 . \"x\") nil 0)", "T -> push_to_route IDB_TOROUTE 250.000000"},
        {"(bitmap-sink-push \"ban_exit\" '(75 . \"x\") t 200)", "T -> push_named ban_exit 75.000000 200"},
        {"(bitmap-sink-push 'ban_exit '(75 . \"x\") t 200)", "T -> "},
        {"(audio-sink-play)", "T -> play"},
        {"(audio-sink-stop)", "T -> stop"},
        {"(audio-sink-clear)", "T -> audio clear"},
        {"(audio-sink-push \"turn_left\")", "T -> push turn_left"},
        {"(audio-sink-push-pause 1.5)", "T -> pause 1500"},
        {"(audio-sink-push-pause 0.0004)", "T -> pause 0"},
        {"(audio-sink-pop)", "T -> pop"},
        {"(audio-sink-length \"turn_left\")", "1250 -> length turn_left"},
        {"(update-debug-banner \"kp 3\")", "\"kp 3\" -> "},
        {"(set-view-control-values nil nil)", "T -> "},
        {"(set-view-control-values 1 2.5)", "T -> "},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.form), c.expected) << c.form;
    // update-debug-banner stores its text on nav_ and answers its argument, as the case "\"kp 3\"
    // -> " shows.
    EXPECT_EQ(std::string(nav_->debug_banner.c_str()), "kp 3");
    // Without voice output the application's sink has no length.
    j.length = 0;
    EXPECT_EQ(run("(audio-sink-length \"turn_left\")"), "0 -> length turn_left");
}

// Each form gives one argument of the wrong type, such as a symbol where a number or a string is
// read.
TEST_F(Sink_functions, WrongArgumentsFailTheirConversions) {
    on_lisp_thread([&] {
        for (const char* form : {"(bitmap-sink-push 7 '(x . \"t\") nil 0)", "(bitmap-sink-push 7 '(1.0 . x) nil 0)",
                                 "(bitmap-sink-push 250.0 '(x . \"t\") nil 0)", "(bitmap-sink-push 7 5 nil 0)",
                                 "(set-view-control-values nil \"1\")", "(set-view-control-values \"1\" nil)",
                                 "(audio-sink-push-pause \"1\")", "(text-sink-show 12)", "(audio-sink-push 'clip)"})
            EXPECT_NE(error_of(form), "no error") << form;
    });
    // No sink was reached, so each conversion failed before any call to a sink.
    EXPECT_TRUE(j.calls.empty()) << j.text();
}

TEST_F(Sink_functions, NothingWithoutAllThreeSinks) {
    // With only the text sink missing, even the audio and bitmap functions answer NIL and call
    // nothing, and audio-sink-length answers 0.
    connect(true, true, false);
    for (const char* form : {"(text-sink-hide)", "(audio-sink-play)", "(bitmap-sink-show)",
                             "(bitmap-sink-push 7 '(1.0 . \"x\") nil 0)", "(text-sink-show \"5\")"})
        EXPECT_EQ(run(form), "NIL -> ") << form;
    EXPECT_EQ(run("(audio-sink-length \"x\")"), "0 -> ");
    // The banner and the view values need no sink, nor a Route_nav.
    {
        // The lock lives in its own block, so it is released before run evaluates the forms.
        Env_write_lock lock;
        lock.env().route_nav = Shared_ptr<Route_nav>();
    }
    EXPECT_EQ(run("(update-debug-banner \"no guidance\")"), "\"no guidance\" -> ");
    EXPECT_EQ(run("(update-debug-banner 42)"), "42 -> ");
    EXPECT_EQ(run("(set-view-control-values nil nil)"), "T -> ");
}

// With every sink throwing, the answers show which functions catch the exception: NIL for the
// bitmap calls and for play and push, 0 for length, and T for stop and pause.
TEST_F(Sink_functions, ASinkThatThrowsIsSurvived) {
    j.throwing = true;
    struct Case {
        const char* form;
        const char* result;
    } cases[] = {
        {"(bitmap-sink-show)", "NIL"},
        {"(bitmap-sink-push 7 '(1.0 . \"x\") nil 0)", "NIL"},
        {"(audio-sink-play)", "NIL"},
        {"(audio-sink-push \"clip\")", "NIL"},
        {"(audio-sink-length \"clip\")", "0"},
        // The other audio calls go on as if the sink had returned.
        {"(audio-sink-stop)", "T"},
        {"(audio-sink-push-pause 1)", "T"},
    };
    // Compares only the answer before " -> "; the journal also holds the calls that threw.
    for (const Case& c : cases) {
        const std::string out = run(c.form);
        EXPECT_EQ(out.substr(0, out.find(" -> ")), c.result) << c.form;
    }
    // Each audio call's exception was reported quietly.
    EXPECT_EQ(reports().size(), 5u);
    // The functions without a handler let it reach the engine caller.
    on_lisp_thread([&] { EXPECT_THROW(lisp("(text-sink-hide)"), std::exception); });
    // Once the sinks stop throwing, the same functions call them again, so the earlier exceptions
    // leave nothing behind that blocks later calls.
    j.throwing = false;
    EXPECT_EQ(run("(audio-sink-play)"), "T -> play");
    EXPECT_EQ(run("(bitmap-sink-show)"), "T -> bitmap show");
}

}  // namespace
