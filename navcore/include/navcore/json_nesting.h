#pragma once
// The nesting limit of every JSON text the program reads: requests, device
// files, product properties, routing strategies, map metadata.
//
// The JSON reader is recursive, and threads such as the map-opening and the
// main thread run on small stacks: a file of a few hundred brackets would
// overflow them. The nesting of arrays and objects is therefore counted
// first, without recursion, and a text nested deeper than max_json_nesting
// is refused before the reader runs.
#include <string_view>

namespace navcore {

// Arrays and objects inside each other: 64 levels are read, 65 refused.
constexpr int max_json_nesting = 64;

// The deepest nesting of arrays and objects in the text (strings and
// comments skipped); counting stops one level past `limit`.
int json_nesting_depth(std::string_view text, int limit = max_json_nesting);

}  // namespace navcore
