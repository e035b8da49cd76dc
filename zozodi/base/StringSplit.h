#pragma once
#include <cstdint>
#include <vector>

#include "zozodi/base/CString.h"

namespace zozodi {

// Cuts `text` after every occurrence of `separator` (a non-zero code point)
// and appends the pieces, each with its separator, then the rest (empty when
// the text ends with the separator). "a,b," at ',' gives "a,", "b,", "".
// An empty text appends nothing.
void split_after_char(const CString& text, uint32_t separator, std::vector<CString>& pieces);

}  // namespace zozodi
