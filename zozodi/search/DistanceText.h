#pragma once
// The distance of a result row: rounded to the step that suits its size,
// whole metres below a rounded 1000 m, else kilometres with one decimal and
// a decimal comma ("950 m", "1,0 km", "12,3 km").
#include <cstdint>

#include "zozodi/base/CString.h"

namespace zozodi {

// Empty for a distance below 1 m (none known).
CString list_distance_text(int32_t metres, const CString& metreUnit, const CString& kilometreUnit);

// The distance over a result on the map: the whole metres decide the unit
// before rounding (999.6 m reads "1000 m", 1000 m "1,0 km"); empty below
// 1 m.
CString map_distance_text(double metres, const CString& metreUnit, const CString& kilometreUnit);

// The distance over a bookmark on the map: below 1000 m the metres cut to
// whole ones (999.6 m reads "999 m"), else as map_distance_text; empty
// below 1 m.
CString truncated_distance_text(double metres, const CString& metreUnit, const CString& kilometreUnit);

}  // namespace zozodi
