#pragma once
// Texts of a map's metadata that may be given per language: a plain value,
// or an object from language codes ("en_US", "ru_RU", "neutral") to texts.
#include <json/value.h>

#include "zozodi/base/CString.h"

namespace zozodi {

// The text of `value` for the language `lang`, else for `lang2` (null for
// none), else the "neutral" text; codes compare without regard to letter
// case. An object with none of them gives its first member by name, an
// empty object "". A plain value gives its text form: null "", a boolean
// "true" or "false". A number or an array (also as a member chosen) is no
// text: std::invalid_argument. The result is stored in `out` and returned.
const CString& json_localized_text(const Json::Value& value, CString& out, const CString& lang, const char* lang2);

}  // namespace zozodi
