#pragma once
// Reading JSON text that comes from outside the program: requests, device
// files, developer options, the command line, language files.
//
// The reader is recursive, so the nesting of arrays and objects is counted
// first, without recursion, and a text nested deeper than maxJsonNesting is
// refused before the reader runs: a few hundred brackets must not exhaust a
// worker thread's stack. Nothing but whitespace and comments may follow the
// value ("{} xyz" is refused). Comments are allowed and dropped; a leading
// UTF-8 byte-order mark is skipped.
#include <json/value.h>

#include <string>
#include <string_view>

#include "navcore/json_nesting.h"

namespace zozodi {

// Arrays and objects inside each other: 64 levels are read, 65 refused
// (the engine's limit, which its own readers keep too).
constexpr int maxJsonNesting = navcore::max_json_nesting;

// The deepest nesting of arrays and objects in the text (strings and
// comments skipped); counting stops one level past `limit`.
inline int jsonNestingDepth(std::string_view text, int limit = maxJsonNesting) {
    return navcore::json_nesting_depth(text, limit);
}

// True when the text is exactly one JSON value within the nesting limit.
// Otherwise false, `out` null, and the reason in *errors when given.
bool readJsonText(std::string_view text, Json::Value& out, std::string* errors = nullptr);

}  // namespace zozodi
