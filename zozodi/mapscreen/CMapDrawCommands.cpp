#include "zozodi/mapscreen/CMapDrawCommands.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "navcore/render/color_schemes.h"
#include "navcore/render/render_manager.h"
#include "zozodi/framework/CBaseApp.h"
#include "zozodi/host/HostState.h"
#include "zozodi/mapscreen/CMapCommandRenderer.h"
#include "zozodi/mapscreen/MapRouteColors.h"
#include "zozodi/mapscreen/ViewportDescription.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAPIDrawMap, CApiCommand, "zozodi.api.map.draw")
ZOZODI_REGISTER_CLASS(CAPIDrawMapTile, CApiCommand, "zozodi.api.map.drawTile")

namespace {

bool fail(Json::Value& result, const char* code, const char* message) {
    result = Json::Value();
    CApiCommand::setError(result, code, message);
    return false;
}

// The description: "viewportInfo" of an object when present and not null,
// else the arguments themselves.
const Json::Value& descriptionOf(const Json::Value& args) {
    if (args.isObject()) {
        const Json::Value* info = args.find("viewportInfo", "viewportInfo" + std::strlen("viewportInfo"));
        if (info && !info->isNull()) return *info;
    }
    return args;
}

std::string outputFormat(const Json::Value& args) {
    if (args.isObject()) {
        const Json::Value* format = args.find("format", "format" + std::strlen("format"));
        if (format && format->isString()) {
            std::string f = format->asString();
            for (char& c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return f;
        }
        return "raw";
    }
    return "png";
}

// A scheme the style does not know would draw unstyled: the root packets'
// grey with a black route. Any scheme goes when the style names none.
bool knownScheme(navcore::Render_manager& renderer, const std::string& scheme, std::string& known) {
    const std::vector<std::string> names = navcore::color_scheme_names(renderer);
    std::string lower = scheme;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& name : names) known += (known.empty() ? "" : ", ") + name;
    return names.empty() || std::find(names.begin(), names.end(), lower) != names.end();
}

// Forgets the pixel buffer when the draw ends, however it ends.
struct TargetReset {
    navcore::Render_manager& renderer;
    ~TargetReset() { renderer.set_target_buffer(nullptr); }
};

}  // namespace

bool drawMapCommand(const Json::Value& args, Json::Value& result, std::vector<uint8_t>& body) {
    if (!host_map_opened()) return fail(result, "internalError", "at least one map must be opened");
    navcore::Product_props* props = host_product_props();
    if (!props) return fail(result, "internalError", "renderer is not initialized");
    // A renderer of its own for the whole draw: drawings asked for at once
    // are drawn at once.
    const CMapCommandRenderer::Lease lease = CMapCommandRenderer::instance().lease(props);
    navcore::Render_manager& renderer = lease.renderer();

    ViewportDescription d;
    std::string why;
    if (!readViewportDescription(descriptionOf(args), CBaseApp::getScreenDpiX(), d, &why)) {
        // The client learns which member was wrong and what it may be.
        const std::string message = "viewportInfo argument(s) must be specified and valid: " + why;
        return fail(result, "invalidArguments", message.c_str());
    }
    std::string known;
    if (!knownScheme(renderer, d.scheme, known))
        return fail(result, "invalidArguments", ("<colorSchemeId> must be one of: " + known).c_str());

    const navcore::String scheme(d.scheme.c_str());
    renderer.set_screen_dpi(d.dpi, d.dpi);
    renderer.set_display_mode(1, scheme);
    renderer.set_viewport_info(d.info);
    renderer.recompute_transform(true);
    applyActiveRouteColors(renderer, scheme);

    // Rows top first in memory; the renderer's row 0 is the bottom row, so
    // the rows run backward (a negative stride).
    const size_t stride = d.stride();
    std::vector<uint8_t> pixels(stride * static_cast<size_t>(d.height), 0);
    agg::rendering_buffer target(pixels.data(), static_cast<unsigned>(d.width), static_cast<unsigned>(d.height),
                                 -static_cast<int>(stride));
    navcore::Render_result outcome;
    {
        TargetReset reset{renderer};
        renderer.set_target_buffer(&target);
        outcome = renderer.render(0);
    }
    if (outcome.outcome != navcore::Render_result::completed) {
        const std::string why = outcome.error.empty() ? std::string("the map could not be drawn")
                                                      : std::string(outcome.error.c_str());
        return fail(result, "internalError", why.c_str());
    }

    const std::string format = outputFormat(args);
    if (format == "png") return fail(result, "internalError", "png output not supported on this platform");
    if (format != "raw") return fail(result, "invalidArguments", "invalid output raster format");
    result = Json::Value(Json::objectValue);
    result["width"] = Json::UInt(d.width);
    result["height"] = Json::UInt(d.height);
    result["stride"] = Json::Int(stride);
    result["pixelFormat"] = "rgb565";
    body = std::move(pixels);
    return true;
}

bool CAPIDrawMap::executeHttp(const Json::Value& args, Json::Value& result, CString&, CString&,
                              std::vector<uint8_t>& body) {
    return drawMapCommand(args, result, body);
}

bool CAPIDrawMap::execute(const Json::Value&, Json::Value&) { return false; }

bool CAPIDrawMapTile::executeHttp(const Json::Value& args, Json::Value& result, CString&, CString&,
                                  std::vector<uint8_t>& body) {
    return drawMapCommand(args, result, body);
}

bool CAPIDrawMapTile::execute(const Json::Value&, Json::Value&) { return false; }

}  // namespace zozodi
