/*
 * Checks zozodi::readJsonText's nesting limit of 64 for arrays and objects, and that brackets
 * inside strings and comments do not count toward it. It also checks that text after the value is
 * refused unless it is a comment, and that a failed read leaves the value null with an error
 * message. jsonNestingDepth counts the same depth without recursion and stops one past the limit.
 * A last test reads texts at and past the limit on a stack the size of a program thread's.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/thread.h"
#include "support/stack_run.h"
#include "zozodi/base/JsonReader.h"

namespace {

std::string arrays(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// objects(2) gives {"k":{"k":1}}, so depth counts the objects around the number.
std::string objects(size_t depth) {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += "{\"k\":";
    text += "1";
    for (size_t i = 0; i < depth; ++i) text += "}";
    return text;
}

TEST(JsonReaderTest, ReadsOneValueWithinTheNestingLimit) {
    const struct {
        const char* name;
        std::string text;
        bool read;
    } cases[] = {
        {"arrays 63 deep", arrays(63), true},
        {"arrays 64 deep", arrays(64), true},
        {"arrays 65 deep", arrays(65), false},
        {"arrays 100000 deep", arrays(100000), false},
        {"objects 64 deep", objects(64), true},
        {"objects 65 deep", objects(65), false},
        {"objects 100000 deep", objects(100000), false},
        {"open brackets only", std::string(400, '['), false},
        {"brackets in a string", "[\"" + std::string(200, '[') + "\\\"" + std::string(200, '{') + "\"]", true},
        {"brackets in comments", "/* " + std::string(200, '[') + " */ // " + std::string(200, '{') + "\n[1]", true},
        {"byte-order mark", "\xEF\xBB\xBF{\"a\": 1}", true},
        {"text after the value", "{} xyz", false},
        {"a second value", "[1] [2]", false},
        {"a comment after the value", "[1] /* end */", true},
        {"nothing", "", false},
        {"a plain number", "7", true},
    };
    for (const auto& c : cases) {
        // Starting from 5 shows that a failed read resets the value rather than leaving it
        // untouched.
        Json::Value value(5);
        std::string errors;
        EXPECT_EQ(zozodi::readJsonText(c.text, value, &errors), c.read) << c.name << ": " << errors;
        if (!c.read) {
            EXPECT_TRUE(value.isNull()) << c.name;
            EXPECT_FALSE(errors.empty()) << c.name;
        }
    }
    Json::Value value;
    std::string errors;
    EXPECT_FALSE(zozodi::readJsonText(arrays(65), value, &errors));
    // The message names the limit exactly, as callers may show it.
    EXPECT_EQ(errors, "nested deeper than 64 levels");
}

TEST(JsonReaderTest, CountsNestingWithoutRecursion) {
    const struct {
        std::string text;
        int depth;
    } cases[] = {
        {"", 0},
        {"1", 0},
        {"[]", 1},
        {"[{}, [[]]]", 3},
        {"]]]][", 1},
        {"\"[[[\"", 0},
        {"\"\\\"[\"", 0},
        {"/*[[*/[", 1},
    };
    // "]]]][" gives 1, so stray closing brackets do not drive the count below zero; an escaped
    // quote does not end a string.
    for (const auto& c : cases) EXPECT_EQ(zozodi::jsonNestingDepth(c.text), c.depth) << c.text;
    // Counting stops one past the limit.
    EXPECT_EQ(zozodi::jsonNestingDepth(arrays(100000)), zozodi::maxJsonNesting + 1);
}

}  // namespace

namespace {

// Requests are read on the remote control's workers and device files on the
// main thread, both with the program's default stack: the deepest text
// allowed reads there, and no depth overflows it.
TEST(JsonReaderTest, NestingIsLimitedTo64LevelsOnAProgramThreadsStack) {
    for (size_t depth : {size_t(64), size_t(65), size_t(100000)}) {
        SCOPED_TRACE(depth);
        // The ASSERT ends the loop if running on a stack of that size does not succeed.
        ASSERT_TRUE(navtest::run_on_stack(platform::program_thread_stack_size(0), [&] {
            Json::Value value;
            EXPECT_EQ(zozodi::readJsonText(arrays(depth), value), depth <= 64);
            EXPECT_EQ(zozodi::readJsonText(objects(depth), value), depth <= 64);
        }));
    }
}

}  // namespace
