#pragma once
// The conversion bodies of the coordinate commands: positions in a bitmap
// drawn for a viewport description (from its top-left corner, x to the
// right, y downward; in pixels or in millimetres at the description's
// resolution) to longitude and latitude in degrees, and back. Each body
// takes one input form of its arguments, the first that qualifies of
// "point", "points", "box" and "boxes", and writes the result.
//
// Elements of "points" and "boxes" are not checked for form: a member that
// is missing or null counts as 0 and a bool as 0 or 1, while a string,
// array or object member throws "Type is not convertible to double".
// Positions the map cannot hold (numbers that are not finite, latitudes
// beyond the projection's limit, points beyond 32-bit map units or pixels)
// fail with "invalidArguments" and a message naming the member.
#include <json/value.h>

#include "navcore/render/viewport_info.h"

namespace navcore {
class Render_manager;
}

namespace zozodi {

struct ViewportDescription;

struct ConversionView {
    navcore::Map_to_screen_transform toScreen;
    navcore::Map_to_screen_transform toMap;
    double unitsToPixels = 1.0;  // 1 for pixels, pixels per millimetre otherwise
    double height = 0.0;         // of the bitmap, in pixels
};

// The renderer's transforms for the description (flat view, the
// description's resolution and scheme); the renderer's own viewport stays
// as it is. The caller holds the command renderer's lock. False when the
// description gives no usable transform.
bool makeConversionView(navcore::Render_manager& renderer, const ViewportDescription& description, bool pixels,
                        ConversionView& view);

// Both return false with "code" and "message" in `result` when no input
// form qualifies or a position cannot be converted.
bool convertScreenToWorld(const ConversionView& view, const Json::Value& args, Json::Value& result);
bool convertWorldToScreen(const ConversionView& view, const Json::Value& args, Json::Value& result);

}  // namespace zozodi
