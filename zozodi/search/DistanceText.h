#pragma once
// The distance of a result row: rounded to the step that suits its size,
// whole metres below a rounded 1000 m, else kilometres with one decimal and
// a decimal comma ("950 m", "1,0 km", "12,3 km").
#include <cstdint>

#include "zozodi/base/CString.h"

namespace zozodi {

// Empty for a distance below 1 m (none known).
CString list_distance_text(int32_t metres, const CString& metreUnit, const CString& kilometreUnit);

}  // namespace zozodi
