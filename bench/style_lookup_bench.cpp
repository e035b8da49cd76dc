// A warm packet lookup plus five style values (line and frame widths, font
// height, gs distance, texture interval) for each of 40 layers, as every
// render asks for them; the figure is per layer ("per_layer").
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "navcore/render/packet_lookup.h"
#include "navcore/render/props_reader.h"
#include "platform/log.h"

namespace {

// Each layer i adds two top-level entries. The first is "layer i" for Scales [0, 50000] with five
// style strings, and it holds a nested "layer i night" entry for "night_*" that sets no styles of
// its own. The second is "layer i far" for [50000, 1e12] with the layer disabled. The benchmark's
// scale of 12500 falls only inside the first entry's range.
std::string style_text(int layers) {
    std::string children;
    for (int i = 0; i < layers; ++i) {
        std::string n = std::to_string(i);
        // Every entry except the very first is preceded by a comma, so the list stays valid JSON.
        if (i) children += ",";
        children += R"j([{"Packet name": "layer )j" + n + R"j(", "Viewmodes": ["day_*"], "Layers": ["layer )j" + n +
                    R"j("], "Scales": [0, 50000], "Line width": "2000:2.5 20000:1.5 200000:0.8", "Polygon frame width": "0.3",
                    "Legend font height": "20000:3.0 200000:2.6", "Gs distance": "1000:0 50000:2", "Line texture interval": "4.0"},
                    [[{"Packet name": "layer )j" + n + R"j( night", "Viewmodes": ["night_*"]}]]])j";
        children += R"j(,[{"Packet name": "layer )j" + n + R"j( far", "Viewmodes": ["*"], "Layers": ["layer )j" + n +
                    R"j("], "Scales": [50000, 1e12], "Layer enabled": false}])j";
    }
    // All entries become children of one "root" packet under "Layer display settings".
    return R"j([{"Layer display settings": [{"Packet name": "root"}, [)j" + children + "]]}]";
}

void BM_PacketLookupAndStyleValues(benchmark::State& state) {
    platform::Log_options quiet;
    quiet.enabled = false;
    // Logging is turned off before the props are read, so their reading logs nothing into the
    // figures.
    platform::configure_log(quiet);
    constexpr int layer_count = 40;
    std::string path = (std::filesystem::temp_directory_path() / "style_lookup_bench.props").string();
    // The temporary stream is destroyed at the end of this statement, which closes and flushes the
    // file before read_product_props opens it.
    std::ofstream(path) << style_text(layer_count);
    navcore::Product_props props;
    navcore::String kept;
    if (!navcore::read_product_props(props, navcore::String(path.c_str()), kept)) {
        state.SkipWithError("style not read");
        return;
    }
    // The temporary file is removed only after a successful read; on failure the benchmark has
    // already returned.
    std::filesystem::remove(path);
    navcore::Render_manager rm(&props);
    std::vector<std::string> layers;
    // These names must match the "layer i" strings in each packet's "Layers" list.
    for (int i = 0; i < layer_count; ++i) layers.push_back("layer " + std::to_string(i));
    const float scale = 12500.0f;
    // The name buffer is created once outside the loop and reused by every lookup.
    navcore::String name;
    for (auto _ : state) {
        float sum = 0;
        for (const std::string& layer : layers) {
            navcore::Ld_packet& p = navcore::get_effective_ld_packet_aux(rm, layer, "night_1", scale, name);
            sum += navcore::style_value_at_scale(rm, p.line_width.get(), scale);
            sum += navcore::style_value_at_scale(rm, p.polygon_frame_width.get(), scale);
            sum += navcore::style_value_at_scale(rm, p.legend_font_height.get(), scale);
            // The gs distance goes through the linear_0 variant, unlike the other four values.
            sum += navcore::style_value_at_scale_linear_0(rm, p.gs_distance.get(), scale);
            sum += navcore::style_value_at_scale(rm, p.line_texture_interval.get(), scale);
        }
        benchmark::DoNotOptimize(sum);
    }
    // The counter counts 40 per iteration, and the inverted rate turns that into time per layer:
    // an iteration of 20 µs reports 0.5 µs.
    state.counters["per_layer"] =
        benchmark::Counter(double(layer_count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PacketLookupAndStyleValues);

}  // namespace
