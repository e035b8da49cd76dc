#pragma once
// Glob-style wildcard matching and natural-order comparison of byte strings
// (name patterns such as "admin:*", names that contain numbers).
#include <string_view>

namespace navcore {

// True when the whole text matches the whole pattern: '*' matches any run
// (the empty run included), '?' any one byte except '.', every other byte
// itself. An empty pattern matches only the empty text.
bool wildcard_match(std::string_view text, std::string_view pattern);
// The same with A-Z and a-z compared without case (other bytes exactly).
bool wildcard_match_nocase(std::string_view text, std::string_view pattern);

// Negative, 0 or positive. Spaces are skipped; digit runs compare by value
// ("x2" < "x10"), except that runs starting with '0' compare digit by digit
// from the left ("x01" < "x1"); other bytes compare unsigned, upper-cased
// first when fold_case is set. A NUL byte ends a text.
int natural_compare(std::string_view a, std::string_view b, bool fold_case);
inline bool natural_less(std::string_view a, std::string_view b) { return natural_compare(a, b, false) < 0; }

}  // namespace navcore
