// props-dump FILE --viewmode NAME --layer NAME --scale N
// Reads a product-properties file as the engine does and prints the layer
// display packet the renderer would choose for a layer, style set and
// display scale, with its values as they are drawn at 96 dpi.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "navcore/render/packet_lookup.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "platform/log.h"

namespace {

// Exit code 2 for any malformed command line; all options have defaults set in main.
int usage() {
    std::fprintf(stderr, "usage: props-dump FILE [--viewmode NAME] [--layer NAME] [--scale N]\n");
    return 2;
}

void print_colour(const char* label, const navcore::Rgba_colour& c) {
    std::printf("%s: %d %d %d %d\n", label, c.r, c.g, c.b, c.a);
}

const char* yes_no(bool b) { return b ? "yes" : "no"; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string file = argv[1];
    // Defaults: the style set "day_1", an empty layer name and a display scale of 1:10000.
    std::string viewmode = "day_1";
    std::string layer;
    float scale = 10000.0f;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // Every option takes a value, so an option in last place is a usage error even when it is
        // known.
        if (i + 1 >= argc) return usage();
        if (arg == "--viewmode")
            viewmode = argv[++i];
        else if (arg == "--layer")
            layer = argv[++i];
        else if (arg == "--scale") {
            char* end = nullptr;
            scale = std::strtof(argv[++i], &end);
            // strtof must consume the whole text: "1e4" is accepted, "10k" is not. No range is
            // checked, so 0 or a negative scale passes.
            if (!end || *end) return usage();
        } else
            return usage();
    }

    // Only our own lines, not the engine's progress.
    std::string reason;
    // The engine's console output is turned off; the observer keeps the text after the
    // 22-character "read_product_props(): " prefix of the last such line, to explain a failed
    // read.
    platform::Log_options quiet;
    quiet.console = false;
    platform::configure_log(quiet);
    platform::set_log_observer([&](std::string_view line) {
        if (line.rfind("read_product_props(): ", 0) == 0) reason = std::string(line.substr(22));
    });

    // Paths on the command line are the caller's, relative to the working
    // folder; the engine takes them as they stand only when absolute.
    std::error_code ec;
    // The error_code form does not throw; on failure the path is empty and the read below fails
    // with the logged reason.
    std::string path = std::filesystem::absolute(file, ec).string();
    navcore::Product_props props;
    navcore::String kept;
    if (!navcore::read_product_props(props, navcore::String(path.c_str()), kept)) {
        // The observer captures reason by reference, so it is cleared before main returns.
        platform::set_log_observer({});
        std::fprintf(stderr, "props-dump: cannot read %s: %s\n", file.c_str(), reason.c_str());
        return 1;
    }

    std::string match_failed;
    // Records any log line that mentions "match failed" while the packets are looked up; a
    // non-empty result marks the layer packet as the root fallback in the report.
    platform::set_log_observer([&](std::string_view line) {
        if (line.find("match failed") != std::string_view::npos) match_failed = std::string(line);
    });
    navcore::Render_manager rm(&props);
    navcore::String dm_name;
    navcore::Dm_packet& dm = navcore::get_effective_dm_packet(rm, viewmode, dm_name);
    navcore::String packet_name;
    navcore::Ld_packet& packet = navcore::get_effective_ld_packet_aux(rm, layer, viewmode, scale, packet_name);
    // Cleared before printing, since the observer captures match_failed by reference.
    platform::set_log_observer({});

    const float dpi = 96.0f;
    // 96 / 25.4 gives about 3.78 pixels per millimetre.
    const float px_per_mm = dpi / 25.4f;
    const float width_multiplier = dm.width_interval_multiplier.get();
    const float font_multiplier = dm.font_height_multiplier.get();
    // Resolves a width style at the chosen scale and converts it as millimetres: 0.5 with a
    // multiplier of 1 gives 0.5 × 3.78 ≈ 1.89 px.
    auto width_px = [&](navcore::Prop_value<navcore::String>& text) {
        return navcore::style_value_at_scale(rm, text.get(), scale) * px_per_mm * width_multiplier;
    };

    std::printf("file: %s\n", file.c_str());
    std::printf("viewmode: %s, layer: %s, scale: 1:%g\n", viewmode.c_str(), layer.c_str(), scale);
    std::printf("display mode packet: %s\n", dm_name.c_str());
    if (!match_failed.empty())
        std::printf("packet: %s (match failed: the root applies)\n", packet_name.c_str());
    else
        std::printf("packet: %s\n", packet_name.c_str());
    std::printf("layer enabled: %s\n", yes_no(packet.layer_enabled.get()));
    const navcore::Number_pair& visible = packet.visible_scale.get();
    std::printf("visible scale: %g .. %g\n", visible.first, visible.second);
    print_colour("map background color", dm.map_background_color.get());
    print_colour("line color", packet.line_color.get());
    std::printf("line width: %.2f px (\"%s\")\n", width_px(packet.line_width), packet.line_width.get().c_str());
    print_colour("polygon body color", packet.polygon_body_color.get());
    std::printf("polygon frames: %s\n", yes_no(packet.polygon_frames_enabled.get()));
    print_colour("polygon frame color", packet.polygon_frame_color.get());
    std::printf("polygon frame width: %.2f px (\"%s\")\n", width_px(packet.polygon_frame_width),
                packet.polygon_frame_width.get().c_str());
    const navcore::String& font = packet.legend_font_name.get();
    // The same conversion as widths, but scaled by the display mode's font height multiplier.
    float font_px = navcore::style_value_at_scale(rm, packet.legend_font_height.get(), scale) * px_per_mm * font_multiplier;
    // Legends count as shown only when both the layer packet and the display mode enable them.
    std::printf("legends: %s\n", yes_no(packet.enable_legends.get() && dm.enable_legends.get()));
    std::printf("legend font: %s, %.1f px, bold %s, italic %s, halo %s\n",
                font.empty() ? "(default)" : font.c_str(), font_px, yes_no(packet.legend_font_bold.get()),
                yes_no(packet.legend_font_italic.get()), yes_no(packet.legend_font_halo.get()));
    print_colour("legend font color", packet.legend_font_color.get());
    print_colour("legend font halo color", packet.legend_font_halo_color.get());
    return 0;
}
