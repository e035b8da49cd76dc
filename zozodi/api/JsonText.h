#pragma once
// JSON text as the remote control reads and writes it: comments dropped,
// nesting beyond maxJsonNesting and text after the value refused, replies
// on one line.
#include <json/json.h>

#include <string>
#include <string_view>

namespace zozodi {

// False (value unspecified) when the text is not one JSON value.
bool parseJsonText(std::string_view text, Json::Value& value);
std::string compactJsonText(const Json::Value& value);

}  // namespace zozodi
