/*
 * Checks and applies remote restyling of route layers for one colour scheme: the single form takes
 * one layer and style, the plural form a map of layer names to styles. Both validate every
 * argument before any UpdateMapLayerStyle call, so a refused call leaves every layer as it was.
 * After applying, both call markRouteColorsChanged.
 */
#include "zozodi/mapscreen/CMapLayerStyleCommands.h"

#include <cstring>

#include "platform/log.h"
#include "zozodi/base/JsonMember.h"
#include "zozodi/mapscreen/MapRouteColors.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAPIUpdateMapLayerStyles, CApiCommand, "zozodi.api.map.updateLayerStyles")
ZOZODI_REGISTER_CLASS(CAPIUpdateMapLayerStyle, CApiCommand, "zozodi.api.map.updateLayerStyle")

bool CAPIUpdateMapLayerStyle::execute(const Json::Value& args, Json::Value& result) {
    const Json::Value& layer = jsonMember(args, "layer");
    const Json::Value& scheme = jsonMember(args, "colorSchemeId");
    const Json::Value& style = jsonMember(args, "style");
    // All three checks run before anything is logged or changed; one failing check refuses the
    // whole call.
    if (!isRouteLayerName(layer) || !isColorSchemeName(scheme) || !isLayerStyle(style)) {
        setError(result, "invalidArguments", "layer / colorSchemeId / style arguments must be specified and valid");
        return false;
    }
    platform::log_printf("CAPIUpdateMapLayerStyle::execute(): applying style for layer %s", layer.asCString());
    UpdateMapLayerStyle(layer.asString(), scheme.asString(), style);
    markRouteColorsChanged();
    return true;
}

bool CAPIUpdateMapLayerStyles::execute(const Json::Value& args, Json::Value& result) {
    const Json::Value& scheme = jsonMember(args, "colorSchemeId");
    const Json::Value& styles = jsonMember(args, "styles");
    // styles may be null: the scheme is still checked, nothing is applied, and the route colours
    // are still flagged as changed.
    bool valid = isColorSchemeName(scheme) && (styles.isNull() || styles.isObject());
    if (valid && styles.isObject()) {
        // This first pass only validates, so one bad entry (say a valid "a" beside a null "b")
        // refuses the call with nothing applied; the loop stops at the first failure.
        for (const std::string& name : styles.getMemberNames()) {
            const Json::Value& style = styles[name];
            // Each entry is a whole style: an object, null not allowed.
            if (!isRouteLayerName(Json::Value(name)) || !style.isObject() || !isLayerStyle(style)) {
                valid = false;
                break;
            }
        }
    }
    if (!valid) {
        setError(result, "invalidArguments", "colorSchemeId / styles argument must be specified and valid");
        return false;
    }
    if (styles.isObject()) {
        // getMemberNames gives the names in ascending byte order.
        for (const std::string& name : styles.getMemberNames()) {
            platform::log_printf("CAPIUpdateMapLayerStyles::execute(): applying style for layer %s", name.c_str());
            UpdateMapLayerStyle(name, scheme.asString(), styles[name]);
        }
    }
    // Reached even for null or empty styles, so the change is announced when nothing was applied.
    markRouteColorsChanged();
    return true;
}

}  // namespace zozodi
