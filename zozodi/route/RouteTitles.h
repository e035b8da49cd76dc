#pragma once
// Titles of routing strategies, options and option values as the route
// screens and commands show them: from the title text id in the current
// language when there is one, else from the "ru" localized name.
#include <optional>
#include <string>
#include <unordered_map>

#include "zozodi/base/CString.h"

namespace zozodi {

// The text of a title text id in the current language; empty for an id no
// language knows.
CString titleIdText(const std::string& titleId);

// The "ru" localized name, if there is one.
std::optional<CString> russianName(const std::unordered_map<std::string, std::string>& names);

}  // namespace zozodi
