// Arbitrary bytes as a device file and as the command line's JSON: reading
// never recurses past the nesting limit or reads outside the bytes, and
// whatever is read merges into the device data without fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zozodi/base/JsonReader.h"
#include "zozodi/device/CDeviceConfig.h"
#include "zozodi/device/CommandLineJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json::Value file;
    std::string errors;
    const bool read = zozodi::CDeviceConfig::parse(text.data(), text.data() + text.size(), file, errors);
    if (read && zozodi::jsonNestingDepth(text) > zozodi::maxJsonNesting) __builtin_trap();
    if (!read && !file.isNull()) __builtin_trap();

    Json::Value merged;
    std::string error;
    if (zozodi::mergeCommandLineObjects(text, merged, error)) {
        if (!merged.isObject()) __builtin_trap();
        zozodi::CDeviceConfig::merge(file, merged);
    }
    return 0;
}
