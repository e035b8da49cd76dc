// render-map: renders one view of maps to a PNG through the engine, as the
// map screen would, over the least engine host.
//
// render-map --map FILE.ndb [--map ...] --props FILE --center LAT,LON
//            --scale N --size WxH --scheme day|night --view flat|persp
//            [--tilt RAD] --out FILE.png
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "navcore/env.h"
#include "navcore/geo_math.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "navcore/store2/map_host.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace {

// Prints the reason and the usage text; exit code 2 marks a command-line error.
int usage(const char* why) {
    std::fprintf(stderr, "render-map: %s\nusage: render-map --map FILE.ndb [--map ...] --props FILE --center LAT,LON "
                         "--scale N --size WxH --scheme day|night --view flat|persp [--tilt RAD] --out FILE.png\n",
                 why);
    return 2;
}

struct Options {
    std::vector<std::string> maps;
    std::string props, out, scheme = "day", view = "flat";
    double lat = 0, lon = 0;
    // The default tilt of 1.0471976 rad is about 60 degrees; it is used only with --view persp.
    float scale = 0, tilt = 1.0471976f;
    int width = 0, height = 0;
    // Needed because 0,0 is a valid centre and cannot mark an unset one.
    bool centre_set = false;
};

// Rejects empty text, trailing characters, infinities and NaN.
bool parse_number(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && std::isfinite(out);
}

// Empty when the arguments are good, else why not.
std::string parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string key = argv[i];
        // Every argument is a key followed by a value, so a key in last place is an error.
        if (i + 1 >= argc) return "missing value of " + key;
        std::string value = argv[++i];
        double n;
        if (key == "--map") {
            o.maps.push_back(value);
        } else if (key == "--props") {
            o.props = value;
        } else if (key == "--out") {
            o.out = value;
        } else if (key == "--scheme") {
            if (value != "day" && value != "night") return "--scheme is day or night";
            o.scheme = value;
        } else if (key == "--view") {
            if (value != "flat" && value != "persp") return "--view is flat or persp";
            o.view = value;
        } else if (key == "--center") {
            size_t comma = value.find(',');
            // Splits at the first comma; latitude is limited to ±85 and longitude to ±180 degrees.
            if (comma == std::string::npos || !parse_number(value.substr(0, comma), o.lat) ||
                !parse_number(value.substr(comma + 1), o.lon) || std::fabs(o.lat) > 85 || std::fabs(o.lon) > 180)
                return "--center is LAT,LON in degrees";
            o.centre_set = true;
        } else if (key == "--scale") {
            if (!parse_number(value, n) || n < 1 || n > 1e9) return "--scale is the N of 1:N";
            o.scale = static_cast<float>(n);
        } else if (key == "--tilt") {
            if (!parse_number(value, n) || n < 0 || n > 1.5) return "--tilt is radians from 0 to 1.5";
            o.tilt = static_cast<float>(n);
        } else if (key == "--size") {
            int w = 0, h = 0;
            char tail = 0;
            // The trailing %c makes sscanf return 3 when anything follows the height, so
            // "800x600px" is rejected; only exactly two conversions pass.
            if (std::sscanf(value.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 8192 || h > 8192)
                return "--size is WxH, 1 to 8192 pixels a side";
            o.width = w;
            o.height = h;
        } else {
            return "unknown argument " + key;
        }
    }
    // A scale or width of 0 means unset, since parsing rejects both values; --size sets width and
    // height together, so width alone is checked.
    if (o.maps.empty() || o.props.empty() || o.out.empty() || !o.centre_set || o.scale == 0 || o.width == 0)
        return "--map, --props, --center, --scale, --size and --out are needed";
    return {};
}

// The target's rows count upward; the PNG goes top row first.
bool write_png(const std::string& path, const std::vector<uint16_t>& pixels, int width, int height) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        // Row y of the PNG comes from buffer row height-1-y, so the first PNG row is the buffer's
        // last.
        const uint16_t* row = &pixels[static_cast<size_t>(height - 1 - y) * width];
        uint8_t* out = &rgba[static_cast<size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x) {
            uint16_t p = row[x];
            // Unpacks RGB565 and widens each channel by copying its high bits into the low ones:
            // r=31 gives 248|7 = 255 and r=0 gives 0.
            uint8_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
            out[4 * x] = static_cast<uint8_t>(r << 3 | r >> 2);
            out[4 * x + 1] = static_cast<uint8_t>(g << 2 | g >> 4);
            out[4 * x + 2] = static_cast<uint8_t>(b << 3 | b >> 2);
            out[4 * x + 3] = 255;
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // libpng's simplified API with a row stride of 0 takes packed rows; it returns nonzero on
    // success.
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (std::string why = parse(argc, argv, o); !why.empty()) return usage(why.c_str());
    // Only our own lines on the console, not the engine's progress.
    platform::Log_options quiet;
    quiet.console = false;
    platform::configure_log(quiet);
    try {
        // The dataset is installed before any database is opened; an exception from either ends
        // the tool with exit code 1.
        navcore::install_map_dataset();
        for (const std::string& map : o.maps) navcore::open_map_database(map);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "render-map: cannot open the map: %s\n", e.what());
        return 1;
    }
    // A path given on the command line is a path of this system.
    const std::string props = std::filesystem::absolute(o.props).string();
    if (!navcore::install_product_props(navcore::String(props.c_str()))) {
        std::fprintf(stderr, "render-map: cannot read the props file %s\n", o.props.c_str());
        return 1;
    }
    {
        // Map text needs the fonts of the program folder; in a build tree
        // that is <build>/apps, beside this tool's folder.
        namespace fs = std::filesystem;
        const fs::path own = platform::app_directory();
        const fs::path program = own.parent_path() / "apps";
        std::error_code ec;
        // Switches the program folder only when the tool's own folder has no fonts and the sibling
        // apps folder has them.
        if (!fs::is_directory(own / "fonts", ec) && fs::is_directory(program / "fonts", ec))
            platform::set_app_directory(program.string());
    }
    std::vector<uint16_t> pixels(static_cast<size_t>(o.width) * o.height);
    // Wraps the pixel vector as a 16-bit target with a stride of width×2 bytes; the same vector is
    // later written as the PNG.
    agg::rendering_buffer target(reinterpret_cast<uint8_t*>(pixels.data()), static_cast<unsigned>(o.width),
                                 static_cast<unsigned>(o.height), o.width * 2);
    navcore::Render_result result;
    try {
        navcore::Render_manager rm(navcore::Env_ref::get().product_props);
        // Display mode 2 is the perspective view and 1 the flat one, each with the day or night
        // scheme.
        rm.set_display_mode(o.view == "persp" ? 2 : 1, navcore::String(o.scheme.c_str()));
        rm.set_target_buffer(&target);
        const double deg = 3.14159265358979323846 / 180.0;
        // Degrees become radians, longitude first.
        navcore::Map_point centre = navcore::geo_to_map_point(o.lon * deg, o.lat * deg);
        // Both the reference point and the centre sit at the middle pixel: 800x600 gives (400,
        // 300).
        rm.set_viewport_reference_point(o.width / 2, o.height / 2);
        rm.set_viewport_center(o.width / 2, o.height / 2, centre.x, centre.y);
        if (o.view == "persp") rm.set_viewport_perspective_angle(o.tilt);
        // Converts the 1:N display scale into the engine's map scale at the centre, using the
        // manager's horizontal dpi.
        rm.set_viewport_map_scale(navcore::map_scale_for_display_scale(o.scale, centre.x, centre.y, rm.screen_dpi_x));
        result = rm.render(0);
    } catch (const std::exception& e) {
        // An exception becomes a failed result carrying its message, so it takes the same error
        // path as a failed render.
        result = {navcore::Render_result::failed, navcore::String(e.what())};
    }
    // Any outcome other than completed counts as a failure.
    if (result.outcome != navcore::Render_result::completed) {
        std::fprintf(stderr, "render-map: the render did not complete%s%s\n", result.error.empty() ? "" : ": ",
                     result.error.c_str());
        return 1;
    }
    if (!write_png(o.out, pixels, o.width, o.height)) {
        std::fprintf(stderr, "render-map: cannot write %s\n", o.out.c_str());
        return 1;
    }
    return 0;
}
