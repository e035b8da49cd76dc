/*
 * Parses test text with jsoncpp's default reader settings and reports a parse failure as a
 * non-fatal test expectation.
 */
#include "support/json_text.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <memory>

namespace navtest {

Json::Value parse_json(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // EXPECT_TRUE lets the test go on, and the streamed text shows which input failed.
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
    return value;
}

}  // namespace navtest
