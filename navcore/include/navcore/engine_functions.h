#pragma once
// The engine functions for Lisp (ITOA ... NAVCORE-ERROR-HOOK) and the pure
// rules behind them.
#include <string_view>

#include <ecl/ecl.h>

namespace navcore {

// Interns each engine function's name in the current package and defines
// it, in their fixed order.
void register_engine_functions();

// Defines `name` (interned in the current package) as a Lisp function of
// `arguments` fixed arguments implemented by `function`.
void define_engine_function(const char* name, cl_objectfn_fixed function, int arguments);

// Whole-text wildcard match, case-sensitive: "*" alone matches everything;
// otherwise "*" takes any run of characters and "?" any one character but
// ".". Segments between stars match at their leftmost place; the segment
// after the last star ends at the end of the text.
bool wild_match(std::u32string_view text, std::u32string_view pattern);

// a + 360 below `low`, a below `high`, else a - 360: one step only.
cl_fixnum normalize_degrees(cl_fixnum low, cl_fixnum high, cl_fixnum a);

}  // namespace navcore
