// map-draw: runs "zozodi.api.map.draw" in-process, exactly as the remote
// control calls it, over the engine host, and writes the bitmap as a PNG.
//
// map-draw --map FILE.ndb [--map ...] --props FILE --args JSON --out FILE.png
//
// The first map is opened as the program opens its map, the others beside
// it; the props file becomes the host's product properties. Pictures of
// OpenStreetMap data carry "© OpenStreetMap contributors" in a corner (the
// command's own reply is not touched). A failed command prints its code
// and message, exits 1 and writes nothing; so does a map that cannot be
// opened. Bad options exit 2.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <json/reader.h>

#include "map_draw/copyright_stamp.h"
#include "navcore/env.h"
#include "navcore/render/props_reader.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/host/CMapDataset.h"

namespace {

int usage(const char* why) {
    std::fprintf(stderr,
                 "map-draw: %s\nusage: map-draw --map FILE.ndb [--map ...] --props FILE --args JSON --out FILE.png\n",
                 why);
    return 2;
}

struct Options {
    std::vector<std::string> maps;
    std::string props, out;
    Json::Value args;
    bool argsSet = false;
};

std::string parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (i + 1 >= argc) return "missing value of " + key;
        const std::string value = argv[++i];
        if (key == "--map") {
            o.maps.push_back(value);
        } else if (key == "--props") {
            o.props = value;
        } else if (key == "--out") {
            o.out = value;
        } else if (key == "--args") {
            Json::CharReaderBuilder builder;
            std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
            std::string errors;
            if (!reader->parse(value.data(), value.data() + value.size(), &o.args, &errors))
                return "--args is not JSON: " + errors;
            o.argsSet = true;
        } else {
            return "unknown argument " + key;
        }
    }
    if (o.maps.empty() || o.props.empty() || o.out.empty() || !o.argsSet)
        return "--map, --props, --args and --out are needed";
    return {};
}

// The command's RGB565 rows, top first, as an RGBA PNG.
bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

std::vector<uint8_t> toRgba(const std::vector<uint8_t>& raw, uint32_t width, uint32_t height, uint32_t stride) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = size_t(y) * stride + size_t(x) * 2;
            const uint16_t p = uint16_t(raw[at] | raw[at + 1] << 8);
            const uint8_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
            uint8_t* out = &rgba[(size_t(y) * width + x) * 4];
            out[0] = uint8_t(r << 3 | r >> 2);
            out[1] = uint8_t(g << 2 | g >> 4);
            out[2] = uint8_t(b << 3 | b >> 2);
            out[3] = 255;
        }
    return rgba;
}

// Whether an open map's metadata names OpenStreetMap as its source.
bool showsOpenStreetMap() {
    navcore::Shared_ptr<navcore::Global_dataset> dataset = navcore::Env_ref::get().dataset;
    if (!dataset) return false;
    for (uint32_t slot : dataset->pager().opened_dbs()) {
        navcore::Shared_ptr<Json::Value> meta = dataset->pager().metadata(slot);
        if (!meta || !meta->isObject()) continue;
        const Json::Value& copyright = (*meta)["copyright"];
        if (copyright.isString() && copyright.asString().find("OpenStreetMap") != std::string::npos) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (std::string why = parse(argc, argv, o); !why.empty()) return usage(why.c_str());
    platform::Log_options quiet;
    quiet.console = false;
    platform::configure_log(quiet);
    {
        // Map text needs the fonts of the program folder; in a build tree
        // that is <build>/apps, beside this tool's folder.
        namespace fs = std::filesystem;
        const fs::path own = platform::app_directory();
        const fs::path program = own.parent_path() / "apps";
        std::error_code ec;
        if (!fs::is_directory(own / "fonts", ec) && fs::is_directory(program / "fonts", ec))
            platform::set_app_directory(program.string());
    }
    namespace fs = std::filesystem;
    try {
        // The first map as the program opens its own, the others beside it.
        const std::string first = fs::absolute(o.maps[0]).string();
        if (!zozodi::open_map_dataset(zozodi::CString(first.c_str()))) {
            std::fprintf(stderr, "map-draw: cannot open the map %s\n", o.maps[0].c_str());
            return 1;
        }
        for (size_t i = 1; i < o.maps.size(); ++i) navcore::open_map_database(fs::absolute(o.maps[i]).string());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "map-draw: cannot open the map: %s\n", e.what());
        return 1;
    }
    // The host's record becomes this file's properties; a path given on
    // the command line is a path of this system.
    const std::string props = fs::absolute(o.props).string();
    navcore::String kept;
    if (!fs::is_regular_file(props) ||
        !navcore::read_product_props(zozodi::CMapDataset::instance().props(), navcore::String(props.c_str()), kept)) {
        std::fprintf(stderr, "map-draw: cannot read the props file %s\n", o.props.c_str());
        return 1;
    }

    Json::Value result;
    std::vector<uint8_t> bytes;
    bool ok = false;
    try {
        zozodi::CString contentType("application/json"), extraHeaders;
        ok = zozodi::CApiDispatcher::instance().callHttp("zozodi.api.map.draw", o.args, result, contentType,
                                                         extraHeaders, bytes);
    } catch (const std::exception& e) {
        result = Json::Value();
        result["code"] = "internalError";
        result["message"] = std::string("C++ exception: ") + e.what();
    }
    if (!ok) {
        std::fprintf(stderr, "map-draw: %s: %s\n", result["code"].asString().c_str(),
                     result["message"].asString().c_str());
        return 1;
    }
    const uint32_t width = result["width"].asUInt(), height = result["height"].asUInt(),
                   stride = result["stride"].asUInt();
    std::vector<uint8_t> rgba = toRgba(bytes, width, height, stride);
    if (showsOpenStreetMap()) map_draw::stampCopyright(rgba, width, height, "\xC2\xA9 OpenStreetMap contributors");
    if (!writePng(o.out, rgba, width, height)) {
        std::fprintf(stderr, "map-draw: cannot write %s\n", o.out.c_str());
        return 1;
    }
    return 0;
}
