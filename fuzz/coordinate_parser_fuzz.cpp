// Arbitrary bytes typed as a position: fed one at a time as the keyboard
// types them, and parsed whole as the search does. Nothing may read or
// write outside the parser's twelve characters or six groups, and a
// position it accepts must lie within the latitude and longitude ranges.
//
// Input: the text (a zero byte ends the parsed text, not the fed one).
#include <cstddef>
#include <cstdint>
#include <string>

#include "zozodi/search/CCoordinateParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zozodi::CCoordinateParser fed;
    for (std::size_t i = 0; i < size; ++i) fed.feed(data[i]);
    float lat = 0, lon = 0;
    if (fed.finish(lat, lon) && !(lat > -90 && lat < 90 && lon > -180 && lon < 180)) __builtin_trap();

    const std::string text(reinterpret_cast<const char*>(data), size);
    zozodi::CCoordinateParser parsed;
    parsed.parse(text.c_str());
    if (parsed.finish(lat, lon) && !(lat > -90 && lat < 90 && lon > -180 && lon < 180)) __builtin_trap();
    if (parsed.groupCount() > zozodi::CCoordinateParser::kMaxGroups) __builtin_trap();
    return 0;
}
