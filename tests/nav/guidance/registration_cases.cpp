// Guidance's functions for Lisp are defined once per Route_nav, in their
// fixed order and with their counts of arguments; rules that lack a
// variable the recalculation needs stop it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "guidance_fixture.h"
#include "navcore/guidance_functions.h"

namespace {

using namespace navcore;
using navtest::lisp;
using navtest::lisp_text;
using navtest::on_lisp_thread;

TEST(Guidance_registration, TheTwentyFunctionsInOrderWithTheirArities) {
    const std::vector<std::pair<std::string, int>> expected = {
        {"RETRIEVE-KEY-POINT", 1}, {"ADD-MARKER", 4},          {"EXT-HEADING", 4},
        {"KEY-POINT-PLACE-P", 4},  {"TEXT-SINK-SHOW", 1},      {"TEXT-SINK-HIDE", 0},
        {"BITMAP-SINK-SHOW", 0},   {"BITMAP-SINK-HIDE", 0},    {"BITMAP-SINK-CLEAR", 0},
        {"BITMAP-SINK-PUSH", 4},   {"AUDIO-SINK-PLAY", 0},     {"AUDIO-SINK-STOP", 0},
        {"AUDIO-SINK-CLEAR", 0},   {"AUDIO-SINK-PUSH", 1},     {"AUDIO-SINK-PUSH-PAUSE", 1},
        {"AUDIO-SINK-POP", 0},     {"AUDIO-SINK-LENGTH", 1},   {"UPDATE-DEBUG-BANNER", 1},
        {"SET-VIEW-CONTROL-VALUES", 2}, {"LOOKAROUND-NAME-INTERNAL", 2},
    };
    std::vector<std::pair<std::string, int>> table;
    for (const Guidance_function& f : guidance_function_table()) table.emplace_back(f.name, f.arguments);
    EXPECT_EQ(table, expected);

    on_lisp_thread([&] {
        auto nav = navtest::booted_route_nav();
        for (const auto& [name, arity] : expected) {
            // Interned in the current package and called with one argument
            // too many, the run time's count check refuses it.
            const std::string form = "(let ((s (find-symbol \"" + name + "\")))"
                                     "  (list (eq (symbol-package s) *package*) (fboundp s)"
                                     "        (handler-case (progn (apply s (make-list " +
                                     std::to_string(arity + 1) + ")) :called) (program-error () :refused)"
                                     "                                                  (error () :other))))";
            EXPECT_EQ(lisp_text(form.c_str()), "(T T REFUSED)") << name;
        }
        // Once per Route_nav: a reload does not define them again.
        lisp("(defparameter *saved-hide* (symbol-function 'text-sink-hide))");
        lisp("(setf (symbol-function 'text-sink-hide) (lambda () :replaced))");
        nav->reload_rules();
        EXPECT_EQ(lisp_text("(text-sink-hide)"), "REPLACED");
        // Another Route_nav defines them anew.
        auto other = navtest::booted_route_nav();
        EXPECT_EQ(lisp_text("(eq (symbol-function 'text-sink-hide) *saved-hide*)"), "NIL");
        EXPECT_EQ(lisp_text("(text-sink-hide)"), "NIL");
    });
}

// In a process of its own: the symbols guidance needs are looked up once
// per process.
TEST(Guidance_registration, RulesWithoutTheDoneDistanceStopTheFirstRecalculation) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            on_lisp_thread([] {
                lisp("(unintern '*route-recalc-dist-done*)");
                auto nav = navtest::booted_route_nav();
                navtest::set_manoeuvres(*nav, {0, 100});
                try {
                    nav->recalc_route(0, 0, 0);
                } catch (const std::exception& e) {
                    std::_Exit(std::strstr(e.what(), "symbol != Cnil") ? 0 : 2);
                }
                std::_Exit(1);
            });
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
