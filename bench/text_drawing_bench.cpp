// Map text: 2,000 short labels drawn with an empty bitmap cache and again
// warm, with the cache's hit rate; and the measuring of legend texts.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "navcore/render/render_parts.h"
#include "navcore/render/text_drawing.h"
#include "platform/paths.h"

namespace {

// The pen is in units of 1/64: x = whole × 64 + fraction, so 100 and 10 give 6410.
struct Label {
    std::string text;
    int32_t pen[2];
    float angle;
};

struct Scene {
    // 800 × 480 pixels at 16 bits each, with a row stride of 1600 bytes = 800 × 2.
    Scene() : pixels(800 * 480, 0xF79E), buffer(reinterpret_cast<uint8_t*>(pixels.data()), 800, 480, 1600) {
        // The app directory has to be set before Font_manager is constructed.
        platform::set_app_directory(std::string(NAV_BINARY_DIR) + "/apps");
        fonts = std::make_unique<navcore::Font_manager>();
        font = fonts->get_font("", 0);
        style = std::make_unique<navcore::Font_descriptor>(font, 13, navcore::Rgba_colour(40, 40, 40, 255), false, false,
                                                            navcore::Rgba_colour(255, 255, 255, 255), true, 54);
        // The fixed seed gives the same 2000 labels on every run.
        std::mt19937 rng(7);
        const char* words[] = {"Main St", "Oak Rd", "Mill Ln", "Улица 5", "Park", "River", "Hill 12", "Лесная"};
        for (int i = 0; i < 2000; ++i) {
            Label l;
            l.text = words[rng() % 8];
            l.pen[0] = int32_t(rng() % 760) * 64 + int32_t(rng() % 64);
            // y runs from 20 to 469 whole units, and x from 0 to 759 on the line above.
            l.pen[1] = int32_t(20 + rng() % 450) * 64 + int32_t(rng() % 64);
            // rng() % 7 gives 0..6; minus 3 and times 0.25 this becomes -0.75 to 0.75 in steps of
            // 0.25.
            l.angle = float(int(rng() % 7) - 3) * 0.25f;
            labels.push_back(std::move(l));
        }
    }
    size_t draw_all() {
        size_t glyphs = 0;
        for (const Label& l : labels) {
            navcore::draw_text(l.text, *fonts, *style, l.pen, l.angle, navcore::text_top, navcore::text_left, buffer, 6);
            // Counts UTF-8 code points, since only continuation bytes have 10 as their top bits:
            // "Улица 5" is 12 bytes but 7 glyphs.
            for (unsigned char c : l.text) glyphs += (c & 0xC0) != 0x80;
        }
        return glyphs;
    }
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
    std::unique_ptr<navcore::Font_manager> fonts;
    navcore::Shared_ptr<navcore::Font> font;
    std::unique_ptr<navcore::Font_descriptor> style;
    std::vector<Label> labels;
};

// One scene is shared by all three benchmarks, so the font cache and its counters carry over
// between them.
Scene& scene() {
    static Scene s;
    return s;
}

// Lookups and hits are differences from the baseline the caller took. hit_rate is 0 when there
// were no lookups, and cache_KiB is the cache's size at the end.
void set_rates(benchmark::State& state, const navcore::Font_manager& fonts, uint64_t lookups, uint64_t hits) {
    const uint64_t n = fonts.bitmap_glyph_lookups - lookups;
    state.counters["hit_rate"] = n ? double(fonts.bitmap_glyph_hits - hits) / double(n) : 0.0;
    state.counters["cache_KiB"] = double(fonts.bitmap_glyph_cache_size) / 1024.0;
}

// First drawing: every bitmap is made (cache emptied before each round).
// The argument is the cache budget in KiB (1024: the engine's default).
void BM_LabelsColdCache(benchmark::State& state) {
    Scene& s = scene();
    // The argument is in KiB: 1024 sets a budget of 1048576 bytes.
    s.fonts->bitmap_glyph_cache_budget = uint32_t(state.range(0)) * 1024u;
    // The baseline is taken before the loop, so the hit rate covers every cold round.
    const uint64_t lookups = s.fonts->bitmap_glyph_lookups, hits = s.fonts->bitmap_glyph_hits;
    for (auto _ : state) {
        state.PauseTiming();
        // Emptying the cache is excluded from the timing.
        s.fonts->clear_bitmap_glyph_cache();
        state.ResumeTiming();
        s.draw_all();
    }
    set_rates(state, *s.fonts, lookups, hits);
}
BENCHMARK(BM_LabelsColdCache)->Arg(1024)->Arg(8192)->Unit(benchmark::kMillisecond);

// Second drawing of the same labels: bitmaps come from the cache as far as
// its budget keeps them.
void BM_LabelsWarmCache(benchmark::State& state) {
    Scene& s = scene();
    s.fonts->bitmap_glyph_cache_budget = uint32_t(state.range(0)) * 1024u;
    // The cache is emptied and filled by one untimed drawing, and the baseline is taken after it,
    // so the hit rate covers only the timed rounds.
    s.fonts->clear_bitmap_glyph_cache();
    s.draw_all();
    const uint64_t lookups = s.fonts->bitmap_glyph_lookups, hits = s.fonts->bitmap_glyph_hits;
    for (auto _ : state) s.draw_all();
    set_rates(state, *s.fonts, lookups, hits);
}
BENCHMARK(BM_LabelsWarmCache)->Arg(1024)->Arg(8192)->Unit(benchmark::kMillisecond);

void BM_MeasureLegendText(benchmark::State& state) {
    Scene& s = scene();
    navcore::Text_context context;
    context.font_manager = s.fonts.get();
    const std::string text = "Hauptstrasse 12";
    for (auto _ : state) benchmark::DoNotOptimize(navcore::measure_legend_text(context, text, *s.style));
    // Items are the 15 bytes of the text per iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    // The counter value is iterations × 15, and the inverted rate reports time per character.
    state.counters["ns_per_char"] =
        benchmark::Counter(double(state.iterations()) * double(text.size()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MeasureLegendText);

}  // namespace
