// The map commands' reading of what remote clients send, without drawing:
// arbitrary JSON as the viewport description (in a draw's and in a
// conversion's place) and as the arguments of the conversion bodies. A
// description is valid or not, a conversion answers or refuses, and the
// one exception allowed is a string, array or object where a number
// belongs in a list. Nothing may crash, overflow or hang.
//
// Input: one selector byte (bit 0: pixels rather than millimetres; bit 1:
// world to screen rather than screen to world), then JSON text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>


#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "platform/log.h"
#include "zozodi/api/JsonText.h"
#include "zozodi/mapscreen/MapConversions.h"
#include "zozodi/mapscreen/ViewportDescription.h"

namespace {

navcore::Render_manager& renderer() {
    static navcore::Render_manager* rm = [] {
        platform::Log_options quiet;
        quiet.enabled = false;
        platform::configure_log(quiet);
        static navcore::Product_props props;
        navcore::String kept;
        const std::string style = std::string(NAV_SOURCE_DIR) + "/resources/default.props";
        if (!navcore::read_product_props(props, navcore::String(style.c_str()), kept)) std::abort();
        return new navcore::Render_manager(&props);
    }();
    return *rm;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    navcore::Render_manager& rm = renderer();
    const uint8_t selector = data[0];
    const char* text = reinterpret_cast<const char*>(data + 1);
    // The remote control's own reader, with its nesting limit.
    Json::Value args;
    if (!zozodi::parseJsonText(std::string_view(text, size - 1), args)) return 0;

    // The draw reads the arguments themselves or their "viewportInfo".
    zozodi::ViewportDescription d;
    (void)zozodi::readViewportDescription(args, 96.0f, d);
    const Json::Value* info = args.isObject() ? args.find("viewportInfo", "viewportInfo" + std::strlen("viewportInfo"))
                                              : nullptr;
    static const Json::Value null;
    if (!zozodi::readViewportDescription(info ? *info : null, 133.0f, d)) return 0;
    if (d.stride() * size_t(d.height) > size_t(8192) * 4096) std::abort();

    zozodi::ConversionView view;
    if (!zozodi::makeConversionView(rm, d, selector & 1, view)) return 0;
    Json::Value result;
    try {
        if (selector & 2)
            zozodi::convertWorldToScreen(view, args, result);
        else
            zozodi::convertScreenToWorld(view, args, result);
    } catch (const std::runtime_error& e) {
        if (std::strcmp(e.what(), "Type is not convertible to double") != 0) std::abort();
    }
    return 0;
}
