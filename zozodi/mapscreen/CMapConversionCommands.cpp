/*
 * Runs four registered coordinate commands through runConversion; they differ only in pixels
 * versus millimetres and in the conversion's direction. runConversion needs product properties,
 * then holds the first command renderer's lock until the conversion returns. Under it, it reads
 * viewportInfo at the screen's horizontal DPI, builds a ConversionView, and lets the conversion
 * fill the result.
 */
#include "zozodi/mapscreen/CMapConversionCommands.h"

#include <cstring>

#include "zozodi/framework/CBaseApp.h"
#include "zozodi/host/HostState.h"
#include "zozodi/mapscreen/CMapCommandRenderer.h"
#include "zozodi/mapscreen/MapConversions.h"
#include "zozodi/mapscreen/ViewportDescription.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAPIScreen2World, CApiCommand, "zozodi.api.map.screen2World")
ZOZODI_REGISTER_CLASS(CAPIScreenPixel2World, CApiCommand, "zozodi.api.map.screenPixel2World")
ZOZODI_REGISTER_CLASS(CAPIWorld2Screen, CApiCommand, "zozodi.api.map.world2Screen")
ZOZODI_REGISTER_CLASS(CAPIWorld2ScreenPixel, CApiCommand, "zozodi.api.map.world2ScreenPixel")

namespace {

using Conversion = bool (*)(const ConversionView&, const Json::Value&, Json::Value&);

// Clears result before the error is set, so nothing partly written stays with it. It returns false
// so callers can return its value directly.
bool fail(Json::Value& result, const char* code, const char* message) {
    result = Json::Value();
    CApiCommand::setError(result, code, message);
    return false;
}

bool runConversion(const Json::Value& args, Json::Value& result, bool pixels, Conversion conversion) {
    navcore::Product_props* props = host_product_props();
    if (!props) return fail(result, "internalError", "renderer is not initialized");
    CMapCommandRenderer& commands = CMapCommandRenderer::instance();
    // The guard lives until return, so the view built from the renderer is used under the same
    // lock.
    navcore::Mutex_guard guard(commands.lock());
    navcore::Render_manager& renderer = commands.renderer(props);
    static const Json::Value null;
    // Args that are not an object, or that lack the member, read a null value. A bad description
    // and a view that cannot be made give the same invalidArguments error.
    const Json::Value* info = args.isObject() ? args.find("viewportInfo", "viewportInfo" + std::strlen("viewportInfo"))
                                              : nullptr;
    ViewportDescription d;
    ConversionView view;
    if (!readViewportDescription(info ? *info : null, CBaseApp::getScreenDpiX(), d) ||
        !makeConversionView(renderer, d, pixels, view))
        return fail(result, "invalidArguments", "viewportInfo argument must be specified and valid");
    return conversion(view, args, result);
}

}  // namespace

bool CAPIScreen2World::execute(const Json::Value& args, Json::Value& result) {
    return runConversion(args, result, false, convertScreenToWorld);
}

bool CAPIScreenPixel2World::execute(const Json::Value& args, Json::Value& result) {
    return runConversion(args, result, true, convertScreenToWorld);
}

bool CAPIWorld2Screen::execute(const Json::Value& args, Json::Value& result) {
    return runConversion(args, result, false, convertWorldToScreen);
}

bool CAPIWorld2ScreenPixel::execute(const Json::Value& args, Json::Value& result) {
    return runConversion(args, result, true, convertWorldToScreen);
}

}  // namespace zozodi
