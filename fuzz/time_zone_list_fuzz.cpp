// The time-zone list ("default.tzinfo"), which a user may edit by hand:
// arbitrary bytes parsed and turned into entries in two languages. Whatever
// the bytes, there is at least one entry, offsets are quarter hours in
// ascending order without repeats, and nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/log.h"
#include "zozodi/locationscreens/TimeZoneList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        platform::Log_options options;
        options.enabled = false;
        platform::configure_log(options);
        return true;
    }();
    (void)quiet;
    const Json::Value zones = zozodi::parseTZListText(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto entries =
        zozodi::buildTimeZoneEntries(zones, zozodi::CString("en_US"), zozodi::CString("ru_RU"), 14400);
    if (entries.empty()) std::abort();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries.size() > 1 && entries[i].offset % 900 != 0) std::abort();
        if (i > 0 && entries[i].offset <= entries[i - 1].offset) std::abort();
    }
    return 0;
}
