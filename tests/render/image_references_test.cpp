// Reference pictures of the image sinks and of the statistics overlay.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/support/surface_image.h"
#include "navcore/gc_stats.h"
#include "navcore/perf_timer.h"
#include "navcore/render/image_sinks.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/render_stats_overlay.h"
#include "platform/memory_status.h"
#include "render/text_canvas.h"

namespace navcore {
namespace {

struct Picture {
    // Fills the target with 0xE73C and sets the viewport's right and bottom bounds to the last
    // column and row.
    Picture(int w, int h) : width(w), height(h), pixels(size_t(w) * h, 0xE73C), buffer(reinterpret_cast<uint8_t*>(pixels.data()), w, h, w * 2) {
        state = std::make_unique<Render_state>();
        state->attach_target(&buffer);
        state->viewport_rect[2] = w - 1;
        state->viewport_rect[3] = h - 1;
    }
    graphtest::RgbaImage image() const {
        return graphtest::fromRenderTarget(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, width * 2);
    }
    int width, height;
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
    std::unique_ptr<Render_state> state;
};

// Diagonal stripes with a half-transparent dot: a texture whose seams and
// orientation show.
Rgba_img stripes(int32_t side) {
    Rgba_img image(side, side);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            // Bands four pixels wide run along the diagonals x + y. For example, (5, 2) gives 7 /
            // 4 = 1, which is odd, so it takes the light colour. The red 4 x 4 patch at the image
            // origin shows the texture's orientation.
            const bool stripe = ((x + y) / 4) % 2 == 0;
            Rgba_pixel p = stripe ? Rgba_pixel{40, 120, 60, 255} : Rgba_pixel{200, 230, 180, 255};
            if (x < 4 && y < 4) p = Rgba_pixel{200, 30, 30, 255};
            image.set_pixel(x, y, p);
        }
    return image;
}

TEST(ImageReferences, AnAreaWithABodyTexture) {
    Picture p(160, 120);
    const Rgba_img texture = stripes(24);
    Scanline_aa_texture_sink sink(*p.state, &texture, 1);
    Tagged_path_storage area;
    area.move_to(10, 10);
    area.line_to(150, 20);
    area.line_to(120, 110);
    area.line_to(30, 95);
    area.close_polygon();
    area.move_to(60, 45);  // a hole (even-odd)
    area.line_to(90, 45);
    area.line_to(90, 70);
    area.line_to(60, 70);
    area.close_polygon();
    sink.add_polygons(area);
    sink.render(nullptr);
    EXPECT_TRUE(graphtest::matchesReference("image_sink_body_texture", p.image()));
}

TEST(ImageReferences, ALineTextureWithItsGapAcrossTwoPolylines) {
    Picture p(160, 120);
    // An arrow-like dash of 12 x 7 pixels and a gap of 6.
    Rgba_img dash(12, 7);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            // Columns 0 to 7 form a shaft on rows 2 to 4, and columns 8 to 11 form a head whose
            // reach is 3 - |y - 3|. At y = 3 this covers x = 8 to 11, and at y = 0 only x = 8.
            const int half = 3 - std::abs(y - 3);
            const bool inside = x < 8 ? (y >= 2 && y <= 4) : (x - 8) <= half;
            dash.set_pixel(x, y, inside ? Rgba_pixel{20, 40, 200, 255} : Rgba_pixel{0, 0, 0, 0});
        }
    Outline_aa_image_sink sink(*p.state, dash, 6, false);
    Tagged_path_storage lines;
    lines.move_to(80, 60);  // the second half first: the first is phased to meet it
    lines.line_to(110, 90);
    lines.line_to(150, 95);
    lines.move_to(10, 20);
    lines.line_to(50, 25);
    lines.line_to(80, 60);
    sink.add_polylines(lines);
    sink.render(nullptr);
    EXPECT_TRUE(graphtest::matchesReference("image_sink_line_texture", p.image()));
}

TEST(ImageReferences, TheFullStatisticsOverlay) {
    texttest::Program_folder fonts;
    // Fixed clock, memory and garbage-collector sources make the overlay's figures the same on
    // every run.
    set_performance_clock({[] { return int64_t(0); }, [] { return int64_t(1000); }});
    platform::set_memory_status_source([] {
        // The sizes are in bytes: 2048, 1024, 4096 and 3072 MiB.
        return platform::Memory_status{2048ull << 20, 1024ull << 20, 4096ull << 20, 3072ull << 20};
    });
    set_gc_stats_source([] { return Gc_stats{8u << 20, 2u << 20, 64u << 20}; });
    Product_props props;
    Render_manager rm(&props);
    Picture p(480, 320);
    rm.set_target_buffer(&p.buffer);
    Render_stats& st = rm.render_state.stats;
    // Timer totals become 3, 6, 9 and so on, and counters become 100, 200, 300 and so on, so each
    // row of the overlay shows a distinct value.
    for (int i = 0; i < Render_stats::timer_count; ++i) st.timers[i].total = uint64_t(i + 1) * 3;
    for (int i = 0; i < Render_stats::counter_count; ++i) st.counters[i] = (i + 1) * 100;
    draw_render_stats(rm, 0, 0, 479, 319, 0.6544984694978736, 0.9599310885968813, true);
    // A second call with different arguments draws onto the same picture, and the reference holds
    // both drawings.
    draw_render_stats(rm, 0, 0, 479, 319, 0.0, 0.0, false);
    // The default sources are restored before the comparison so that later tests do not see the
    // fixed values.
    set_performance_clock({});
    platform::set_memory_status_source(nullptr);
    set_gc_stats_source(nullptr);
    EXPECT_TRUE(graphtest::matchesReference("render_stats_full", p.image()));
}

}  // namespace
}  // namespace navcore
