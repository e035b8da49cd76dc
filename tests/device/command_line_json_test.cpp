/*
 * Checks that command-line text is read as a sequence of JSON objects merged in order, that
 * anything else is refused with a reason, and that joinCommandLineObjects rewrites such text in
 * place as one compact object.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/json_text.h"
#include "zozodi/device/CommandLineJson.h"

namespace {

// The fourth case puts braces and escaped quotes inside strings, so objects must be split by JSON
// tokens rather than by scanning for braces. The fifth shows that a later null leaves the earlier
// array as it was.
TEST(CommandLineJsonTest, MergesObjectsInOrderAndRefusesEverythingElse) {
    const struct {
        const char* text;
        const char* merged;  // null: refused
    } cases[] = {
        {"", "{}"},
        {R"({"server": ":5588"})", R"({"server": ":5588"})"},
        {R"({"a": 1, "b": {"x": 1}} {"a": 2, "b": {"y": 2}})", R"({"a": 2, "b": {"x": 1, "y": 2}})"},
        {R"(  {"s": "} {"}{"t": "\"{"}  )", R"({"s": "} {", "t": "\"{"})"},
        {R"({"a": [1, {"b": 2}]} {"a": null})", R"({"a": [1, {"b": 2}]})"},
        {"42", nullptr},
        {"[1]", nullptr},
        {R"("server")", nullptr},
        {R"({"a": 1} xyz)", nullptr},
        {R"({"a": 1} [2])", nullptr},
        {R"({"a": )", nullptr},
        {"--server 1", nullptr},
    };
    for (const auto& c : cases) {
        Json::Value merged;
        std::string error;
        const bool ok = zozodi::mergeCommandLineObjects(c.text, merged, error);
        EXPECT_EQ(ok, c.merged != nullptr) << c.text << ": " << error;
        if (c.merged) EXPECT_EQ(merged, navtest::parse_json(c.merged)) << c.text;
        else EXPECT_NE(error.find("the command line"), std::string::npos) << c.text;
    }
    // Nesting beyond the limit is refused with the reader's reason.
    Json::Value merged;
    std::string error;
    // Opening 100000 arrays inside one object goes far past the 64-level limit.
    EXPECT_FALSE(zozodi::mergeCommandLineObjects("{\"a\": " + std::string(100000, '[') + "}", merged, error));
    EXPECT_NE(error.find("nested deeper than 64 levels"), std::string::npos) << error;

    std::string text = R"({"a": 1}  {"b": 2})";
    ASSERT_TRUE(zozodi::joinCommandLineObjects(text, error));
    EXPECT_EQ(text, R"({"a":1,"b":2})");
    text.clear();
    // Empty text stays empty here, while the merge turns it into {}.
    ASSERT_TRUE(zozodi::joinCommandLineObjects(text, error));
    EXPECT_EQ(text, "");
}

}  // namespace
