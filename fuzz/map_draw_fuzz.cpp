// The drawing commands end to end: arbitrary JSON as the arguments of
// "zozodi.api.map.draw" and "zozodi.api.map.drawTile", through the command's
// own checks and the real renderer on the demo town with the program's map
// style. Resolution, scale, size, placement and rotation come from the
// input: whatever they are, the command draws or refuses with an error, and
// nothing may crash, overflow or hang.
//
// Input: one selector byte (bit 0: drawTile rather than draw), then JSON
// text. Bitmaps above 512 x 512 pixels are left out for speed (their size
// only decides how much memory a draw takes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"
#include "platform/paths.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/api/JsonText.h"
#include "zozodi/base/CString.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/mapscreen/MapRouteColors.h"
#include "zozodi/mapscreen/ViewportDescription.h"

namespace {

// The program folder of the build (its style and fonts) in a folder of the
// target's own, with the demo town opened by the engine host as the program
// opens its map; made once.
bool openTown() {
    namespace fs = std::filesystem;
    platform::Log_options quiet;
    quiet.enabled = false;
    platform::configure_log(quiet);
    const fs::path folder = fs::temp_directory_path() / ("map_draw_fuzz." + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path apps = fs::path(NAV_BINARY_DIR) / "apps";
    std::error_code ec;
    fs::copy_file(apps / "default.props", folder / "default.props", fs::copy_options::overwrite_existing, ec);
    fs::create_directory_symlink(apps / "fonts", folder / "fonts", ec);
    platform::set_app_directory(folder.string());
    static zozodi::CProfile* profile = new zozodi::CProfile();
    profile->Init("settings.db");
    static zozodi::ColorSettingsList* schemes = new zozodi::ColorSettingsList(*profile);
    zozodi::setMapCommandColorSchemes(schemes);
    const std::string map = std::string(NAV_BINARY_DIR) + "/maps/demo-town.ndb";
    return zozodi::open_map_dataset(zozodi::CString(map.c_str()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool opened = openTown();
    if (!opened) std::abort();
    if (size < 1 || size > 4096) return 0;
    const char* command = (data[0] & 1) ? "zozodi.api.map.drawTile" : "zozodi.api.map.draw";
    Json::Value args;
    // The remote control's own reader, with its nesting limit.
    if (!zozodi::parseJsonText(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), args)) return 0;

    // The size as the command will read it; large bitmaps only cost time.
    const Json::Value* info = args.isObject() ? args.find("viewportInfo", "viewportInfo" + 12) : nullptr;
    zozodi::ViewportDescription d;
    if (zozodi::readViewportDescription(info && !info->isNull() ? *info : args, 96.0f, d) &&
        int64_t(d.width) * d.height > 512 * 512)
        return 0;

    Json::Value result;
    zozodi::CString contentType("application/json"), extra;
    std::vector<uint8_t> bytes;
    const bool ok = zozodi::CApiDispatcher::instance().callHttp(command, args, result, contentType, extra, bytes);
    // A refusal says why; a drawing is the bitmap the reply describes.
    if (!ok && !(result.isObject() && result["code"].isString())) std::abort();
    if (ok && bytes.size() != size_t(result["stride"].asUInt()) * result["height"].asUInt()) std::abort();
    return 0;
}
