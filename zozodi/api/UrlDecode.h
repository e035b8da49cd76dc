#pragma once
// Percent-decoding of request paths and query strings.
#include <string>
#include <string_view>

namespace zozodi {

// Decodes "%XY" escapes; "+" stays "+". A "%" without two hexadecimal digits
// after it makes the whole result empty (logged).
std::string urlDecode(std::string_view text);

}  // namespace zozodi
