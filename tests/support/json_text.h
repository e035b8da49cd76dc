#pragma once
// JSON written in a test as text.
#include <json/value.h>

#include <string>

namespace navtest {

// The value `text` holds; a text that does not parse fails the test and
// gives null.
Json::Value parse_json(const std::string& text);

}  // namespace navtest
