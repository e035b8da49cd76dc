#pragma once
// What the route window tests share: a receiver that keeps the vehicle
// parked, the route drawn in magenta, and that magenta counted on a window
// dump.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <json/value.h>

#include "e2e/demo_folder.h"
#include "nmea_gen/lib/nmea_stream.h"

namespace demotest {

// Magenta pixels (the route's line) in a rectangle of window pixels.
inline size_t routeMagentaPixels(const Picture& p, int x0, int y0, int x1, int y1) {
    size_t n = 0;
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) {
            const uint32_t c = p.at(x, y);
            const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c) & 0xFF;
            n += r > 200 && b > 200 && g < 80 ? 1 : 0;
        }
    return n;
}

// The arguments of "zozodi.api.map.updateLayerStyles" that draw the route,
// the part ahead and the part driven, in magenta in the scheme `scheme`.
// The renderer takes a scheme's route colours only once all four are set.
inline Json::Value magentaRouteStyles(const char* scheme) {
    Json::Value args;
    args["colorSchemeId"] = scheme;
    Json::Value magenta;
    magenta["r"] = 255;
    magenta["g"] = 0;
    magenta["b"] = 255;
    for (const char* layer : {"special:route", "special:route (passed)"}) {
        args["styles"][layer]["bodyColor"] = magenta;
        args["styles"][layer]["frameColor"] = magenta;
    }
    return args;
}

// The folder's receiver replays a vehicle parked at `at` for an hour; the
// device file says `usage`.
inline void parkVehicleAt(const std::filesystem::path& folder, nmeagen::Geo_point at, const std::string& usage) {
    std::vector<nmeagen::Sample> samples(3600);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i].unix_time = nmeagen::Options{}.start_unix_time + int64_t(i);
        samples[i].at = at;
    }
    std::ofstream(folder / "parked.nm", std::ios::binary | std::ios::trunc) << nmeagen::write_stream(samples, {});
    std::ofstream(folder / "demo.device", std::ios::trunc)
        << R"({"Usage": ")" << usage
        << R"(", "Location Provider": "zozodi.locationprovider.NMEAfile", "NMEA file": "parked.nm"})";
}

}  // namespace demotest
