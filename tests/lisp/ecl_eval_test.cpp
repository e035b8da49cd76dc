// Evaluation on the booted run time and the error policy of the Lisp side:
// an unhandled Lisp error is logged with its backtrace and bindings, ends
// the engine's call with NIL, and the next call works.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lisp_thread.h"

using navtest::LispThread;
using navtest::LogCapture;

namespace {

// The texts the Lisp side logged through SE-LOG, in order.
std::vector<std::string> lisp_lines(const LogCapture& log) {
    std::vector<std::string> out;
    for (const std::string& line : log.lines()) {
        size_t at = line.find("se-log ");
        size_t colon = at == std::string::npos ? at : line.find(": ", at);
        if (colon != std::string::npos) out.push_back(line.substr(colon + 2));
    }
    return out;
}

// Checks the log of one handled error: the condition, then the backtrace
// (first frame line without " >", the others with it), then the bindings.
void expect_error_report(const std::vector<std::string>& lines, const std::string& condition) {
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("ecl: error: " + condition, 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("NAVCORE-DEBUGGER-HOOK"), std::string::npos) << lines[0];
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], ";;; Backtrace:");
    size_t i = 2;
    EXPECT_TRUE(lines[i].rfind(" ", 0) == 0 && lines[i].rfind(" >", 0) != 0) << lines[i];
    for (++i; i < lines.size() && lines[i].rfind(" >", 0) == 0; ++i) {
    }
    ASSERT_LT(i, lines.size());
    EXPECT_EQ(lines[i], ";;; Variable bindings:");
    for (++i; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(";;; ", 0), 0u) << lines[i];
}

TEST(EclEval, GivesTheValueOfTheFirstForm) {
    struct Case {
        const char* form;
        const char* printed;
    };
    const Case cases[] = {
        {"(+ 1 2)", "3"},
        {"(concatenate 'string \"a\" \"b\") (error \"never read\")", "ab"},
        {"(string-upcase \"улица\")", "УЛИЦА"},
        {"(length \"Straße\")", "6"},
    };
    LispThread::instance().run([&] {
        for (const Case& c : cases) EXPECT_EQ(navtest::eval_to_string(c.form), c.printed) << c.form;
    });
}

TEST(EclEval, ALispErrorIsLoggedAndEndsTheCallWithNil) {
    LispThread::instance().run([] {
        navcore::Ecl& ecl = navcore::Ecl::instance();
        struct Case {
            const char* form;
            const char* condition;
        };
        const Case cases[] = {
            {"(let ((x 42)) (declare (special x)) (error \"broken rule ~a\" x))", "broken rule 42"},
            {"(car 5)", ""},
            {"(undefined-rule-function 1)", ""},
            {"(+ 1", ""},  // a reader error: the form ends early
        };
        for (const Case& c : cases) {
            LogCapture log;
            EXPECT_EQ(ecl.eval(c.form), ECL_NIL) << c.form;
            expect_error_report(lisp_lines(log), c.condition);
            EXPECT_EQ(navtest::eval_to_string("(* 6 7)"), "42") << "after " << c.form;
        }
    });
}

// Each binding-stack entry shows the variable and the value its binding
// shadows.
TEST(EclEval, TheBindingsOfTheFailedCallAreListed) {
    LispThread::instance().run([] {
        LogCapture log;
        navcore::Ecl::instance().eval(
            "(progn (defvar *rule-depth* 0) (let ((*rule-depth* 3)) (error \"inside a binding\")))");
        bool listed = false;
        for (const std::string& line : lisp_lines(log))
            if (line.find("*RULE-DEPTH*") != std::string::npos) listed = true;
        EXPECT_TRUE(listed);
    });
}

TEST(EclEval, RunawayRecursionIsALispErrorNotACrash) {
    LispThread::instance().run([] {
        navcore::Ecl& ecl = navcore::Ecl::instance();
        ecl.eval("(defun runaway (n) (1+ (runaway (1+ n))))");
        // Twice: the first overflow must leave the stack limits as they were.
        for (int round = 0; round < 2; ++round) {
            LogCapture log;
            EXPECT_EQ(ecl.eval("(runaway 0)"), ECL_NIL);
            EXPECT_TRUE(log.contains("ecl: error: ")) << "round " << round;
            EXPECT_TRUE(log.contains("frames more)")) << "round " << round;
            EXPECT_EQ(navtest::eval_to_string("(+ 1 1)"), "2");
        }
    });
}

}  // namespace
