#pragma once
// URLs as the log may show them: without the user information of their
// authority ("user:password@"), which would put credentials in the log.
#include <string>
#include <string_view>

namespace zozodi {

std::string urlForLog(std::string_view url);

}  // namespace zozodi
