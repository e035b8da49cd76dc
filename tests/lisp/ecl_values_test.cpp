// Conversions between Lisp values and engine values, and the text rules of
// the engine functions.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "lisp_thread.h"
#include "navcore/engine_functions.h"
#include "navcore/errors.h"

using navtest::LispThread;

namespace {

// Gives the text of an assertion failure so a test can search it for the failed condition; other
// exceptions pass through, and "(no failure)" holds none of the searched texts, so the EXPECT_NE
// around it fails when the call does not fail.
std::string check_failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const navcore::E_assertion_failed& e) {
        return e.what();
    }
    return "(no failure)";
}

TEST(EclValues, NumbersBecomeFloats) {
    LispThread::instance().run([] {
        navcore::Ecl& ecl = navcore::Ecl::instance();
        EXPECT_EQ(navcore::ecl_number_to_float(ecl_make_fixnum(3)), 3.0f);
        EXPECT_EQ(navcore::ecl_number_to_float(ecl.eval("-2.5")), -2.5f);
        // The double 0.1d0 is rounded to the nearest float, so it is compared with 0.1 cast to
        // float and not with 0.1f written out.
        EXPECT_EQ(navcore::ecl_number_to_float(ecl.eval("0.1d0")), static_cast<float>(0.1));
        // NIL and OBJNULL are both stopped by the same check before any conversion.
        EXPECT_NE(check_failure([] { navcore::ecl_number_to_float(ECL_NIL); }).find("x != OBJNULL && x != Cnil"),
                  std::string::npos);
        EXPECT_NE(check_failure([] { navcore::ecl_number_to_float(OBJNULL); }).find("x != OBJNULL && x != Cnil"),
                  std::string::npos);
        // A symbol passes the null check and fails a later check whose message holds the quoted
        // word false.
        EXPECT_NE(check_failure([&] { navcore::ecl_number_to_float(ecl.eval("'left-turn")); }).find("\"false\""),
                  std::string::npos);
    });
}

TEST(EclValues, LispStringsBecomeUtf8) {
    LispThread::instance().run([] {
        navcore::Ecl& ecl = navcore::Ecl::instance();
        struct Case {
            cl_object value;
            const char* text;
        };
        // The cases cover a base string made in C, a formatted result, a non-ASCII string, an
        // 8-character array whose fill pointer of 3 leaves only "aaa", and the empty string.
        const Case cases[] = {
            {ecl_make_simple_base_string("Vaduz", 5), "Vaduz"},
            {ecl.eval("(format nil \"~a m\" 300)"), "300 m"},
            {ecl.eval("\"Улица Ленина\""), "Улица Ленина"},
            {ecl.eval("(make-array 8 :element-type 'character :initial-element #\\a :fill-pointer 3)"), "aaa"},
            {ecl.eval("\"\""), ""},
        };
        for (const Case& c : cases) EXPECT_EQ(navcore::ecl_base_string_to_string(c.value), c.text);
        EXPECT_NE(check_failure([] { navcore::ecl_base_string_to_string(ECL_NIL); }).find("x != OBJNULL && x != Cnil"),
                  std::string::npos);
        // A fixnum is neither NIL nor OBJNULL, so it fails the type check instead.
        EXPECT_NE(check_failure([] { navcore::ecl_base_string_to_string(ecl_make_fixnum(4)); })
                      .find("x->base_string.t == t_base_string"),
                  std::string::npos);
    });
}

TEST(EclValues, EngineTextBecomesBaseStringsWhenPlainAscii) {
    LispThread::instance().run([] {
        struct Case {
            const char* text;
            bool base;
        };
        // Plain ASCII text, the empty text included, becomes a base string; "ß" and Cyrillic need
        // a full character string, and every case reads back unchanged.
        const Case cases[] = {{"Schaan", true}, {"", true}, {"Straße", false}, {"Улица", false}};
        for (const Case& c : cases) {
            cl_object s = navcore::make_lisp_string(c.text);
            EXPECT_EQ(ECL_BASE_STRING_P(s), c.base) << c.text;
            EXPECT_EQ(navcore::ecl_base_string_to_string(s), c.text);
        }
        // A malformed sequence is replaced, never copied as it stands.
        EXPECT_EQ(navcore::ecl_base_string_to_string(navcore::make_lisp_string("a\xC3")), "a\xEF\xBF\xBD");
    });
}

// A pure text function, so it runs without the Lisp thread; each double quote and each backslash
// gets a backslash in front, so two backslashes become four.
TEST(EclValues, EscapingForLispStringLiterals) {
    struct Case {
        const char* text;
        const char* escaped;
    };
    const Case cases[] = {
        {"navcore-lib.lisp", "navcore-lib.lisp"},
        {"", ""},
        {"a\"b\\c", "a\\\"b\\\\c"},
        {"\\\\", "\\\\\\\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(navcore::escape_lisp_string(c.text), c.escaped) << c.text;
}

// The file does not exist; its name holds a double quote and a backslash, which would end or break
// the load form unless escaped.
TEST(EclValues, LoadPassesTheNameEscaped) {
    LispThread::instance().run([] {
        navtest::LogCapture log;
        navcore::Ecl::instance().load("odd\"name\\.lisp");
        // The name reached Lisp whole: the run time reports that very file.
        EXPECT_TRUE(log.contains("odd\"name\\.lisp")) << "log lines: " << log.lines().size();
        // The logged result NIL shows the load form ran and failed on the missing file rather than
        // on the form itself.
        EXPECT_TRUE(log.contains("Ecl::load(odd\"name\\.lisp): NIL"));
    });
}

// Matching is case-sensitive and covers the whole text: "*" takes any run of characters, the empty
// run included, while "?" needs a character, so "a" does not match "a?". "ogg" fails "*.ogg"
// because the dot must be there, and "x.ogg.ogg" matches it.
TEST(EclValues, WildcardMatch) {
    struct Case {
        std::u32string text;
        std::u32string pattern;
        bool matches;
    };
    const Case cases[] = {
        {U"clip.ogg", U"*.ogg", true},
        {U"a.b", U"a?b", false},
        {U"axb", U"a?b", true},
        {U"abc", U"abc*", true},
        {U"", U"*", true},
        {U"ab", U"a", false},
        {U"Abc", U"abc", false},
        {U"a", U"a?", false},
        {U"turn left now", U"turn*now", true},
        {U"turn left now", U"*left*", true},
        {U"x.ogg.ogg", U"*.ogg", true},
        {U"ogg", U"*.ogg", false},
        {U"abcb", U"a*b*", true},
        {U"Улица Ленина", U"Улица*", true},
    };
    // The case index identifies a failing row.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(navcore::wild_match(cases[i].text, cases[i].pattern), cases[i].matches) << "case " << i;
}

}  // namespace
