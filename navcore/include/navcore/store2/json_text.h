#pragma once
// The engine's JSON reader: one text within the nesting limit of
// navcore/json_nesting.h, comments allowed. Product properties, routing
// strategies and map metadata all come through here.
#include <string>
#include <string_view>

#include <json/value.h>

namespace navcore {

// True when the text parses. Otherwise false with the reader's messages in
// `errors`; after a syntax error `out` holds what was read before it, and a
// text nested deeper than the limit is refused unread (`out` null).
bool parse_json_text(std::string_view text, Json::Value& out, std::string& errors, bool collect_comments = false);

}  // namespace navcore
