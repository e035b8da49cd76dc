/*
 * Keeps the route colours in the colour-scheme records and moves them between those records, the
 * renderer and the layer style commands. The scheme list and the map screen's flag live in two
 * function-local atomic pointers, so a test can swap the list and the map screen can connect or
 * disconnect its flag from any thread. applyActiveRouteColors reads the active record and turns
 * its floats into bytes for the renderer. UpdateMapLayerStyle writes JSON colours into a record,
 * while the is* checks only judge a command's arguments and change nothing.
 */
#include "zozodi/mapscreen/MapRouteColors.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "navcore/render/highlight_styles.h"
#include "navcore/render/render_manager.h"
#include "platform/log.h"
#include "zozodi/base/JsonMember.h"
#include "zozodi/framework/ColorSettings.h"

namespace zozodi {
namespace {

constexpr const char* kRouteLayer = "special:route";
constexpr const char* kPassedRouteLayer = "special:route (passed)";

// A function-local static, so the pointer is set up on its first call whichever file's static
// setup reaches it first; null means the program's own list.
std::atomic<ColorSettingsList*>& installedSchemes() {
    static std::atomic<ColorSettingsList*> list{nullptr};
    return list;
}

// Null while no map screen is connected.
std::atomic<std::atomic<bool>*>& routeColorsFlag() {
    static std::atomic<std::atomic<bool>*> flag{nullptr};
    return flag;
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Integer, unsigned or bool: a real number, even a whole one, is not.
bool integral(const Json::Value& v) {
    return v.type() == Json::intValue || v.type() == Json::uintValue || v.type() == Json::booleanValue;
}

// Null counts as a colour here, leaving that colour as it is; 12 for "r" passes, 12.0 fails.
bool isColor(const Json::Value& c) {
    if (c.isNull()) return true;
    if (!c.isObject()) return false;
    const Json::Value& a = jsonMember(c, "a");
    return integral(jsonMember(c, "r")) && integral(jsonMember(c, "g")) && integral(jsonMember(c, "b")) &&
           (a.isNull() || integral(a));
}

// Scales 0..255 to 0..1 and clamps: 128 gives about 0.502, 300 gives 1, -5 gives 0.
float component(const Json::Value& v) {
    const float value = static_cast<float>(v.asDouble() * 0.003921569);
    return std::clamp(value, 0.0f, 1.0f);
}

ColorF applyColor(ColorF color, const Json::Value& c) {
    if (!c.isObject()) return color;
    float* channels[3] = {&color.r, &color.g, &color.b};
    const char* keys[3] = {"r", "g", "b"};
    for (int i = 0; i < 3; ++i) {
        const Json::Value& v = jsonMember(c, keys[i]);
        // A missing or non-numeric channel keeps its old value.
        if (!v.isNumeric()) continue;
        *channels[i] = component(v);
        // Any given channel makes the colour opaque, so a colour whose alpha was unset or 0 shows;
        // an "a" below then overrides it. {"r": 255} on alpha 0.3 gives r 1 and alpha 1, and
        // adding "a": 128 gives alpha about 0.502.
        color.a = 1.0f;
    }
    const Json::Value& a = jsonMember(c, "a");
    if (a.isNumeric()) color.a = component(a);
    return color;
}

uint8_t toByte(float v) {
    // The negated test also sends NaN and negatives to 0. Otherwise it truncates: 0.5 gives 127,
    // 1.0 gives 255, and anything above 1 stops at 255.
    if (!(v > 0.0f)) return 0;
    return static_cast<uint8_t>(std::min(255.0f, std::trunc(v * 255.0f)));
}

navcore::Rgba_colour toRgba(ColorF c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

}  // namespace

ColorSettingsList& mapCommandColorSchemes() {
    ColorSettingsList* list = installedSchemes().load();
    return list ? *list : ColorSettingsList::instance();
}

void setMapCommandColorSchemes(ColorSettingsList* list) { installedSchemes().store(list); }

bool applyActiveRouteColors(navcore::Render_manager& renderer, const navcore::String& scheme) {
    ColorSettings* active = mapCommandColorSchemes().getActive();
    const ColorF body = active->getRouteBodyColor();
    const ColorF passedBody = active->getPassedRouteBodyColor();
    const ColorF frame = active->getRouteFrameColor();
    const ColorF passedFrame = active->getPassedRouteFrameColor();
    // A negative alpha marks a colour as unset; one such colour leaves all four as the renderer
    // has them.
    if (body.a < 0 || passedBody.a < 0 || frame.a < 0 || passedFrame.a < 0) return false;
    // Lower-cased so "Day" and "day" name the same renderer scheme.
    const std::string name = lowerCase(scheme.c_str());
    navcore::set_route_colors(renderer, name, toRgba(body), toRgba(passedBody), toRgba(frame), toRgba(passedFrame));
    return true;
}

void connectRouteColorsChangedFlag(std::atomic<bool>* flag) { routeColorsFlag().store(flag); }

void disconnectRouteColorsChangedFlag(std::atomic<bool>* flag) {
    // Clears the slot only while it still holds this flag; if another screen connected since, its
    // flag stays connected.
    routeColorsFlag().compare_exchange_strong(flag, nullptr);
}

void markRouteColorsChanged() {
    // With no flag connected nothing happens.
    if (std::atomic<bool>* flag = routeColorsFlag().load()) flag->store(true);
}

bool isRouteLayerName(const Json::Value& name) {
    if (!name.isString()) return false;
    // Exact match after lower-casing: "Special:Route" matches, a name with extra spaces does not.
    const std::string lower = lowerCase(name.asString());
    return lower == kRouteLayer || lower == kPassedRouteLayer;
}

bool isColorSchemeName(const Json::Value& name) {
    if (!name.isString()) return false;
    const std::string lower = lowerCase(name.asString());
    return lower == "day" || lower == "night";
}

bool isLayerStyle(const Json::Value& style) {
    if (style.isNull()) return true;
    return style.isObject() && isColor(jsonMember(style, "bodyColor")) && isColor(jsonMember(style, "frameColor"));
}

bool UpdateMapLayerStyle(const std::string& layer, const std::string& scheme, const Json::Value& style) {
    // Any scheme name other than "night", in any letter case, writes the day record.
    const int schemeId = lowerCase(scheme) == "night" ? ColorSettings::kNightScheme : ColorSettings::kDayScheme;
    ColorSettings* record = mapCommandColorSchemes().getScheme(schemeId);
    const std::string name = lowerCase(layer);
    const bool route = name == kRouteLayer;
    if (!route && name != kPassedRouteLayer) {
        platform::log_printf("UpdateMapLayerStyle(%s): invalid layer name", layer.c_str());
        // True although nothing changed; only the log tells an unknown layer apart.
        return true;
    }
    CColorGroup& bodyGroup = route ? record->m_RouteBodyColor : record->m_PassedRouteBodyColor;
    CColorGroup& frameGroup = route ? record->m_RouteFrameColor : record->m_PassedRouteFrameColor;
    // Each colour starts from the record's current value, so a style that omits a channel or a
    // whole colour keeps those parts.
    bodyGroup.set(applyColor(bodyGroup.get(), jsonMember(style, "bodyColor")));
    frameGroup.set(applyColor(frameGroup.get(), jsonMember(style, "frameColor")));
    return true;
}

}  // namespace zozodi
