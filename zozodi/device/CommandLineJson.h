#pragma once
// The JSON part of the program's command line: one or more JSON objects,
// e.g. zozodi '{"server": ":5588"}' '{"Screen Size": 4.3}'.
#include <string>
#include <string_view>

#include <json/value.h>

namespace zozodi {

// Reads the objects of `text` one after another and merges them in order
// into `merged` (an object; later members win, objects inside merge member
// by member). False with a message naming the offending piece when a piece
// is not a readable JSON object.
bool mergeCommandLineObjects(std::string_view text, Json::Value& merged, std::string& error);

// The same in place: `text` becomes the one merged object as JSON text (it
// stays empty when it was).
bool joinCommandLineObjects(std::string& text, std::string& error);

}  // namespace zozodi
