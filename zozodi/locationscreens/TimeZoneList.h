#pragma once
// The time zones the GPS time-sync page offers: read from the program
// folder's "default.tzinfo" (JSON with comments, an optional byte-order
// mark, "Usage" exactly "Timezone list" and the zones under "Time zones"),
// and turned into selector entries, one per UTC offset from west to east,
// each offset truncated to a quarter of an hour. Without a usable file the
// list holds one entry made from the stored offset ("UTC+4").
#include <json/value.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "zozodi/base/CString.h"

namespace zozodi {

struct TimeZoneEntry {
    CString label;
    int32_t offset = 0;  // seconds east of UTC, a multiple of 900
};

// The "Time zones" object of "default.tzinfo" in the program folder; null
// when the file is missing, unreadable, not JSON or of another use.
Json::Value ReadTZListData();

// The same from the file's bytes (the part of ReadTZListData after the read).
Json::Value parseTZListText(std::string_view bytes);

// The entries for `zones` (what ReadTZListData gives), labelled in the
// current language's locale, else the fallback language's, else the
// zone's first localized name, else its key. `storedOffset` makes the one
// entry of the fallback list.
std::vector<TimeZoneEntry> buildTimeZoneEntries(const Json::Value& zones, const CString& currentLocale,
                                                const CString& fallbackLocale, int32_t storedOffset);

}  // namespace zozodi
