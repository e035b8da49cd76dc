#pragma once
// The route's colours as the map commands see them: kept per colour scheme
// in the colour-scheme records (so they persist in settings.db), handed to
// a renderer for drawing, and restyled by the layer style commands. The
// map screen connects its route-colours flag here, so that its renderer
// takes the new colours at its next render; without a map screen nothing
// is connected and marking does nothing.
#include <atomic>

#include <json/value.h>

#include "navcore/engine_string.h"

namespace navcore {
class Render_manager;
}

namespace zozodi {

class ColorSettingsList;

// The colour-scheme list the map commands use: the program's unless a test
// installed its own (null puts the program's back).
ColorSettingsList& mapCommandColorSchemes();
void setMapCommandColorSchemes(ColorSettingsList* list);

// Sets the renderer's route colours for `scheme` from the active colour
// scheme record when all four of its route colours are set (alpha 0 or
// more): route body, passed body, route frame, passed frame. Otherwise the
// renderer keeps the colours it has. True when they were set.
bool applyActiveRouteColors(navcore::Render_manager& renderer, const navcore::String& scheme);

// The map screen's flag; null disconnects. Disconnecting a flag leaves
// another one connected since alone.
void connectRouteColorsChangedFlag(std::atomic<bool>* flag);
void disconnectRouteColorsChangedFlag(std::atomic<bool>* flag);
void markRouteColorsChanged();

// Layer styles. A layer name is "special:route" or "special:route (passed)"
// and a scheme name "day" or "night", compared in lower case. A colour is
// null or an object whose "r", "g", "b" are integral and whose "a" is
// absent, null or integral; a style is null or an object whose "bodyColor"
// and "frameColor" are such colours.
bool isRouteLayerName(const Json::Value& name);
bool isColorSchemeName(const Json::Value& name);
bool isLayerStyle(const Json::Value& style);
// Applies a style to the scheme's record (night for "night", else day):
// each component 0..255 becomes 0..1, clamped; "r", "g" or "b" make the
// colour opaque, "a" then sets its alpha. The record's fields are marked
// changed, so the next save of the settings stores them. A layer of
// another name changes nothing (logged). Always true.
bool UpdateMapLayerStyle(const std::string& layer, const std::string& scheme, const Json::Value& style);

}  // namespace zozodi
