#pragma once
// Reading the header bytes that a transfer collected: the lines of every
// response it received, in arrival order (interim "100 Continue" answers
// and followed redirects included). What callers want is the final
// response's.
#include <string_view>

namespace zozodi {

// The header lines of the last response: from its status line (a line
// starting with "HTTP/") to the end. The whole text when it holds no status
// line.
std::string_view finalResponseHeaders(std::string_view headers);

// The value of the first header line named `name` (letter case ignored) in
// `lines`: blanks after the colon skipped, cut at the line end (or a stray
// CR), otherwise as sent. Empty when there is none.
std::string_view headerValue(std::string_view lines, std::string_view name);

}  // namespace zozodi
