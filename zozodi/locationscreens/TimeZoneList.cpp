#include "zozodi/locationscreens/TimeZoneList.h"

#include <cmath>
#include <map>
#include <string>

#include "platform/log.h"
#include "platform/regular_file.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/base/JsonReader.h"

namespace zozodi {

namespace {

// A time-zone file is a few kilobytes; anything far larger is not one.
constexpr size_t kMaxFileBytes = size_t(4) << 20;

// The offset in seconds truncated to the quarter hour, or false when the
// hours make no offset an integer holds (huge, infinite or not a number).
bool quarterHourOffset(double hours, int32_t& out) {
    const double seconds = hours * 3600.0;
    // Real offsets lie within a day; anything beyond is no time zone.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 2147483647.0) return false;
    const int64_t whole = int64_t(seconds);  // toward zero
    out = int32_t((whole / 900) * 900);
    return true;
}

CString labelOf(const std::string& key, const Json::Value& zone, const CString& current, const CString& fallback) {
    const Json::Value& names = zone["Localized names"];
    if (names.isNull() || !names.isObject()) return CString::fromBytes(key);
    for (const CString& locale : {current, fallback}) {
        const Json::Value& name = names[locale.str()];
        if (name.isString()) return CString::fromBytes(name.asString());
    }
    if (names.empty()) return CString::fromBytes(key);
    const Json::Value& first = names[names.getMemberNames().front()];
    // A first name that is no text shows the key.
    return first.isString() ? CString::fromBytes(first.asString()) : CString::fromBytes(key);
}

}  // namespace

Json::Value parseTZListText(std::string_view bytes) {
    Json::Value root;
    std::string errors;
    // readJsonText skips the byte-order mark and the comments.
    if (!readJsonText(bytes, root, &errors)) {
        platform::log_printf("ReadTZListData(): error %s", errors.c_str());
        return Json::Value();
    }
    if (!root.isObject()) return Json::Value();
    const Json::Value& usage = root["Usage"];
    if (!usage.isString() || usage.asString() != "Timezone list") return Json::Value();
    const Json::Value& zones = root["Time zones"];
    return zones.isObject() ? zones : Json::Value();
}

Json::Value ReadTZListData() {
    CPath path = getAppDirectory();
    path.append(CString("default.tzinfo"));
    platform::log_printf("ReadTZListData(): opening %s", path.c_str());
    std::string bytes;
    if (!platform::read_regular_file(native_path(path), bytes, kMaxFileBytes)) return Json::Value();
    return parseTZListText(bytes);
}

std::vector<TimeZoneEntry> buildTimeZoneEntries(const Json::Value& zones, const CString& currentLocale,
                                                const CString& fallbackLocale, int32_t storedOffset) {
    std::map<int32_t, CString> byOffset;
    if (zones.isObject()) {
        // Member names in ascending byte order: the first key keeps a
        // shared offset.
        for (const std::string& key : zones.getMemberNames()) {
            const Json::Value& zone = zones[key];
            if (!zone.isObject()) continue;
            const Json::Value& hours = zone["UTC offset"];
            if (!(hours.isNumeric() || hours.isBool())) continue;
            int32_t offset = 0;
            if (!quarterHourOffset(hours.asDouble(), offset)) continue;
            if (byOffset.count(offset)) continue;
            byOffset.emplace(offset, labelOf(key, zone, currentLocale, fallbackLocale));
        }
    }
    std::vector<TimeZoneEntry> entries;
    for (const auto& [offset, label] : byOffset) entries.push_back({label, offset});
    if (entries.empty()) {
        CString label;
        label.format("UTC%+d", int(storedOffset / 3600));
        entries.push_back({label, storedOffset});
    }
    return entries;
}

}  // namespace zozodi
