#pragma once
// The viewport description of the map commands: the JSON value that tells
// where a bitmap lies on the map (its size, resolution, colour scheme,
// rotation and one placement), read into the renderer's viewport record.
//
// Object form: "colorSchemeId", "dpi", "bitmapWidth", "bitmapHeight",
// "heading", "scale" and the first complete placement of
// "sphericalMercatorBox", "mapBbox", "screenLinkedPoint" with
// "worldLinkedPoint", and a tile ("tileZ"/"tileX"/"tileY" or "z"/"x"/"y",
// with "invertYAxis" or "tileCoords"). A member of a placement that is not
// a number makes the placement incomplete; without a complete placement
// the map origin lies at the bottom-left corner at one map unit per pixel.
//
// Array form: [tile scheme, colour scheme, zoom, column, row], the last
// three decimal integers written as strings; 256 x 256 pixels at 96 dpi.
//
// The arguments come from remote clients, so every number is checked
// before it is used: sides of 1 to 4096 pixels, a dpi in (0, 4800] (0
// counts as absent), finite headings, scales and placement numbers, tiles
// of zoom 0 to 31 inside their zoom's grid, an anchor inside 32-bit map
// units and finite positive units per pixel. Anything else makes the
// description invalid, as does a value that is neither an object, null nor
// an array of at least five elements.
#include <cstdint>
#include <string>

#include <json/value.h>

#include "navcore/render/viewport_info.h"

namespace zozodi {

struct ViewportDescription {
    navcore::Viewport_info info;  // what the renderer is given
    float dpi = 96.0f;
    std::string scheme;  // the colour scheme's name, as given
    int32_t width = 256;
    int32_t height = 256;

    // Bytes per row of the command's RGB565 bitmap: 2 x width rounded up to
    // a multiple of 8.
    size_t stride() const { return ((2 * static_cast<size_t>(width) - 1) | 7) + 1; }
};

// `screenDpi` is the default resolution of the object form. False, with
// `out` undefined, for an invalid description, and in *why the member that
// made it so with the range it must keep (for the client's error message).
bool readViewportDescription(const Json::Value& description, float screenDpi, ViewportDescription& out,
                             std::string* why = nullptr);

// Map units per metre of spherical Mercator (2^30 / (pi x 6378137)).
constexpr double kMapUnitsPerMercatorMetre = 1073741824.0 * 4.9906404680253775e-8;

}  // namespace zozodi
