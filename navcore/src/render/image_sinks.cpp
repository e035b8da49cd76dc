/*
 * Implements three render sinks that collect path vertices and draw them with AGG through the
 * render state's base renderer. Outline_aa_image_sink strokes polylines with a repeating image
 * pattern. It uses the state's offset map, keyed by truncated endpoints, to carry the pattern
 * phase to any later polyline that meets an earlier one. Scanline_aa_texture_sink fills polygons
 * with a tiling texture. Point_marker_sink blends a layer marker, or a marker named per point,
 * centred on each point once the label analyzer reserves its box. Each render consumes the sink's
 * vertices and leaves them empty.
 */
#include "navcore/render/image_sinks.h"

#include <agg_image_accessors.h>
#include <agg_pattern_filters_rgba.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_outline_aa.h>
#include <agg_renderer_outline_image.h>
#include <agg_span_allocator.h>
#include <agg_span_pattern_rgba.h>

#include <algorithm>
#include <cmath>

#include "navcore/assert.h"
#include "navcore/env.h"
#include "navcore/legendmgr/label_export.h"
#include "navcore/legendmgr/legend_analyzer.h"
#include "navcore/render/render_parts.h"
#include "navcore/render/point_markers.h"
#include "navcore/render/render_manager.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Keeps the command's low byte, dropping whatever the tagged storage keeps above it, before
// comparing with AGG's path commands.
constexpr unsigned low_byte(unsigned cmd) { return cmd & 0xFFu; }

// Premultiplies in place with the same shift-by-8 rule as premultiplied_colour: clear pixels
// become black and opaque ones are left as they are.
void premultiply(Rgba_img& image) {
    Rgba_pixel* p = image.pixels();
    for (size_t i = 0, n = static_cast<size_t>(image.width()) * static_cast<size_t>(image.height()); i < n; ++i) {
        if (p[i].a == 255) continue;
        if (p[i].a == 0) {
            p[i].r = p[i].g = p[i].b = 0;
            continue;
        }
        p[i].r = static_cast<uint8_t>((p[i].r * p[i].a) >> 8);
        p[i].g = static_cast<uint8_t>((p[i].g * p[i].a) >> 8);
        p[i].b = static_cast<uint8_t>((p[i].b * p[i].a) >> 8);
    }
}

// An image read with its interval columns, as the pattern builder asks.
struct Interval_source {
    const Rgba_img& image;
    // Reports the width plus the interval, so the pattern period spans the gap columns too: a
    // 16-pixel image with interval 8 yields a 24-column pattern.
    unsigned width() const { return static_cast<unsigned>(image.width() + image.interval()); }
    unsigned height() const { return static_cast<unsigned>(image.height()); }
    agg::rgba8 pixel(int x, int y) const {
        const Rgba_pixel p = image.pixel(x, y);
        return agg::rgba8(p.r, p.g, p.b, p.a);
    }
};

// A buffer over an image's pixels, its last row first (rows bottom up).
agg::rendering_buffer bottom_up_buffer(Rgba_img& image) {
    // A stride of minus four bytes per pixel makes AGG start at the image's last row and step
    // backwards through memory.
    return agg::rendering_buffer(image.bytes(), static_cast<unsigned>(image.width()), static_cast<unsigned>(image.height()),
                                 -4 * image.width());
}

using Pattern = agg::line_image_pattern<agg::pattern_filter_bilinear_rgba8>;
using Image_renderer = agg::renderer_outline_image<Render_state::Renderer_base, Pattern>;

// The image outline renderer with a measuring switch: while it is set,
// lines advance the pattern's start exactly as drawing them would, and no
// pixel is written.
class Measuring_image_renderer : public Image_renderer {
public:
    using Image_renderer::Image_renderer;
    // While measuring, adds this segment's length to the start offset instead of drawing. lp.len,
    // in subpixel units, is divided by the pattern's x scale, rounded, and then divided by
    // line_subpixel_scale.
    void line3(const agg::line_parameters& lp, int sx, int sy, int ex, int ey) {
        if (!measuring) {
            Image_renderer::line3(lp, sx, sy, ex, ey);
            return;
        }
        const double advanced = static_cast<double>(agg::uround(lp.len / scale_x()));
        start_x(start_x() + advanced / agg::line_subpixel_scale);
    }
    bool measuring = false;
};

using Outline_rasterizer = agg::rasterizer_outline_aa<Measuring_image_renderer, agg::line_coord_sat>;

}  // namespace

// Turns a point into an offset map key by truncating through float and int64 to the low 32 bits,
// so 100.7 gives 100 and -1 gives 4294967295. NaN and magnitudes of 9e18 or more give 0.
Offset_point offset_point(double x, double y) {
    // Off-target ends (negative or beyond 32 bits) wrap; any key serves them.
    auto to_unsigned = [](double v) {
        if (!(std::fabs(v) < 9.0e18)) return uint32_t(0);
        return static_cast<uint32_t>(static_cast<int64_t>(static_cast<float>(v)));
    };
    return Offset_point{to_unsigned(x), to_unsigned(y)};
}

// ---- Outline_aa_image_sink

struct Outline_aa_image_sink::Drawing {
    // Members are built in declaration order, each from the one before: the pattern over the
    // texture, the renderer over the state's base renderer and the pattern, and the rasterizer
    // over the renderer.
    Drawing(Render_state& state, const Rgba_img& texture)
        : filter(), pattern(filter, Interval_source{texture}), renderer(state.renderer_base, pattern),
          rasterizer(renderer) {}
    agg::pattern_filter_bilinear_rgba8 filter;
    Pattern pattern;
    Measuring_image_renderer renderer;
    Outline_rasterizer rasterizer;
};

Outline_aa_image_sink::Outline_aa_image_sink(Render_state& state, const Rgba_img& image, int32_t interval, bool round_cap)
    : texture(image), texture_interval(interval), round_cap(round_cap), state(&state) {
    // Premultiplied once here with interval 0, because render builds the pattern from these pixels
    // every time.
    texture.set_interval(0);
    premultiply(texture);
}

Outline_aa_image_sink::~Outline_aa_image_sink() = default;

void Outline_aa_image_sink::render(const std::atomic<int32_t>*) {
    if (vertices.total_vertices() == 0) return;
    // The interval is set only while the pattern is built, then reset to 0; an interval of zero or
    // less means no gap.
    texture.set_interval(texture_interval > 0 ? texture_interval : 0);
    drawing_ = std::make_unique<Drawing>(*state, texture);
    texture.set_interval(0);
    const int32_t* r = state->viewport_rect;
    // Clips to the state's viewport rectangle, given as x1, y1, x2, y2.
    drawing_->renderer.clip_box(r[0], r[1], r[2], r[3]);
    drawing_->rasterizer.round_cap(round_cap);
    drawing_->rasterizer.line_join(agg::outline_miter_accurate_join);
    // All vertices pass through add_path from index 0. The drawing objects are dropped afterwards,
    // so add_path has them only during render.
    add_path(vertices, 0);
    vertices.remove_all();
    vertices.rewind(0);
    drawing_.reset();
}

// Draws the polylines from index first onward. At each move_to the previous polyline is flushed
// and the offset map is consulted. A start point already in the map resumes its offset. Failing
// that, an end point in the map makes the pattern arrive there in phase, by measuring the polyline
// and starting that much earlier. Otherwise the current offset is kept. Start and end offsets are
// recorded so later polylines that meet them continue the pattern.
void Outline_aa_image_sink::add_path(Tagged_path_storage& storage, unsigned first) {
    platform::log_printf("Outline_aa_image_sink::add_path()");
    NAVCORE_ASSERT(drawing_ != nullptr);
    Measuring_image_renderer& ren = drawing_->renderer;
    Outline_rasterizer& ras = drawing_->rasterizer;
    std::map<Offset_point, float>& offsets = state->offset_map;
    // Pattern period in pixels, the image width plus any positive interval; it sets the first
    // polyline's phase.
    const unsigned period = static_cast<unsigned>(texture.width() + (texture_interval > 0 ? texture_interval : 0));
    const unsigned n = storage.total_vertices();
    bool have_previous = false;
    double px = 0, py = 0, x = 0, y = 0;
    unsigned i = first;
    for (; i < n; ++i) {
        const unsigned cmd = low_byte(storage.vertex(i, &x, &y));
        if (cmd == agg::path_cmd_stop) break;
        if (cmd == agg::path_cmd_line_to) {
            ras.line_to_d(x, y);
        } else if (cmd == agg::path_cmd_move_to) {
            ras.add_vertex(x, y, agg::path_cmd_move_to);  // draws the polyline before
            const Offset_point here = offset_point(x, y);
            if (have_previous) {
                // Records where the flushed polyline ended. emplace leaves an existing key
                // unchanged, so the first offset recorded for a point wins.
                offsets.emplace(offset_point(px, py), static_cast<float>(ren.start_x()));
            } else {
                // The first polyline's phase comes from its start: at (100, 37) with period 24 it
                // is 137 mod 24 = 17. It is stored under the start point, so the lookup below
                // picks it up.
                const unsigned phase = period ? static_cast<unsigned>(static_cast<int>(x + y)) % period : 0;
                offsets.emplace(here, static_cast<float>(phase));
            }
            // The end of this polyline: the last of the line_tos after it.
            unsigned last = i;
            double ex = x, ey = y;
            for (unsigned j = i + 1; j < n; ++j) {
                double vx, vy;
                if (low_byte(storage.vertex(j, &vx, &vy)) != agg::path_cmd_line_to) break;
                last = j;
                ex = vx;
                ey = vy;
            }
            // A known start point continues exactly from the offset an earlier polyline left
            // there.
            auto at_start = offsets.find(here);
            if (at_start != offsets.end()) {
                ren.start_x(at_start->second);
            } else if (auto at_end = offsets.find(offset_point(ex, ey)); at_end != offsets.end()) {
                const double before = ren.start_x();
                ren.measuring = true;
                // Runs this polyline's segments in measuring mode, which advances start_x by its
                // length without writing pixels.
                for (unsigned j = i + 1; j <= last; ++j) {
                    double vx, vy;
                    storage.vertex(j, &vx, &vy);
                    ras.line_to_d(vx, vy);
                }
                ras.render(false);
                const double length = ren.start_x() - before;
                ren.measuring = false;
                ren.start_x(before);
                // Starts the pattern one length before the offset recorded at the end point, so it
                // reaches that point in phase: an end offset of 50 and a length of 30 give a start
                // of 20.
                ren.start_x(at_end->second - length);
                // Restarts the rasterizer at the polyline's start so the real drawing follows the
                // measuring pass.
                ras.move_to_d(x, y);
                offsets.emplace(here, static_cast<float>(ren.start_x()));
            } else {
                offsets.emplace(here, static_cast<float>(ren.start_x()));
            }
        }
        // Every vertex becomes the previous one, so at the next move_to px, py holds the flushed
        // polyline's last point.
        px = x;
        py = y;
        have_previous = true;
    }
    // Flushes the last polyline and records its end, since no further move_to will do so.
    ras.render(false);
    if (have_previous) offsets.emplace(offset_point(px, py), static_cast<float>(ren.start_x()));
    platform::log_printf("Outline_aa_image_sink::add_path(): offset_map has %d elements", static_cast<int>(offsets.size()));
}

// ---- Scanline_aa_texture_sink

void Scanline_aa_texture_sink::reset() {
    // Also empties the state's scanline rasterizer, so no leftover cells get rendered.
    Render_sink::reset();
    state->rasterizer.reset();
}

void Scanline_aa_texture_sink::render(const std::atomic<int32_t>*) {
    // With nothing to draw or no usable texture, the vertices are still dropped.
    if (vertices.total_vertices() == 0 || !texture || texture->width() <= 0 || texture->height() <= 0) {
        vertices.remove_all();
        return;
    }
    using Pixfmt = agg::pixfmt_rgba32_pre;
    using Accessor =
        agg::image_accessor_wrap<Pixfmt, agg::wrap_mode_repeat_auto_pow2, agg::wrap_mode_repeat_auto_pow2>;
    using Span = agg::span_pattern_rgba<Accessor>;
    // The texture is read through a premultiplied pixel format and repeated in both directions, so
    // the fill tiles it from origin 0, 0.
    agg::rendering_buffer buffer = bottom_up_buffer(const_cast<Rgba_img&>(*texture));
    Pixfmt pixels(buffer);
    Accessor accessor(pixels);
    Span span(accessor, 0, 0);
    agg::span_allocator<agg::rgba8> allocator;

    Scanline_rasterizer& ras = state->rasterizer;
    // filling_rule 1 selects even-odd; any other value selects non-zero.
    ras.filling_rule(filling_rule == 1 ? agg::fill_even_odd : agg::fill_non_zero);
    const unsigned n = vertices.total_vertices();
    for (unsigned i = 0; i < n; ++i) {
        double x, y;
        const unsigned cmd = low_byte(vertices.vertex(i, &x, &y));
        if (cmd == agg::path_cmd_stop) break;
        ras.add_vertex(x, y, cmd);
    }
    // The rasterizer already holds the cells, so the vertices can be cleared before the scanlines
    // render.
    vertices.remove_all();
    vertices.rewind(0);
    agg::render_scanlines_aa(ras, state->scanline_p8, state->renderer_base, allocator, span);
    // The rasterizer belongs to the state, so it is reset for whoever uses it next.
    ras.reset();
}

// ---- Point_marker_sink

Point_marker_sink::Point_marker_sink(Render_state& state, Shared_ptr<Rgba_img> marker, int32_t transparency,
                                     int32_t legend_rank)
    : marker(std::move(marker)), marker_transparency(transparency), legend_rank(legend_rank), state(&state) {
    // The renderer that renders with this state; the map screen's without one.
    render_manager = state.render_manager ? state.render_manager : Env_ref::get().render_manager.get();
    // One marker name pointer is kept per vertex; see add_points.
    marker_names.reserve(256);
}

void Point_marker_sink::add_points(Tagged_path_storage& storage, uint64_t, const char* marker_name) {
    const unsigned before = vertices.total_vertices();
    take(storage);
    // Appends marker_name once for each vertex gained, keeping names index-aligned with vertices.
    marker_names.resize(marker_names.size() + (vertices.total_vertices() - before), marker_name);
}

void Point_marker_sink::reset() {
    Render_sink::reset();
    marker_names.clear();
}

// Asks the label analyzer to reserve the icon's box in legend space; without an analyzer every
// icon is drawn. The corners are ordered with min and max, whatever order the mapping leaves them
// in.
bool Point_marker_sink::reserve_icon_box(double x, double y, int left, int top, const Rgba_img& icon) {
    Text_context* context = state->text_context;
    Legend_analyzer* analyzer = context ? context->analyzer.get() : nullptr;
    if (!analyzer) return true;
    const Label_point anchor = legend_space_point(*context, static_cast<float>(x), static_cast<float>(y));
    const Label_point a = legend_space_point(*context, static_cast<float>(left), static_cast<float>(top));
    const Label_point b = legend_space_point(*context, static_cast<float>(left + static_cast<int>(icon.width())),
                                             static_cast<float>(top + static_cast<int>(icon.height())));
    return analyzer->reserve_icon(anchor, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

void Point_marker_sink::render(const std::atomic<int32_t>*) {
    if (vertices.total_vertices() == 0) return;
    Rgba_img* px = marker.get();
    NAVCORE_ASSERT(px != 0);
    using Pixfmt = agg::pixfmt_rgba32_pre;
    agg::rendering_buffer buffer = bottom_up_buffer(*px);
    Pixfmt pixels(buffer);
    // Offsets that centre the image on the point: a width of 16 gives -7.5, so x = 100.3 puts the
    // left edge at 92.
    const float ox = 0.5f - static_cast<float>(px->width()) / 2.0f;
    const float oy = 0.5f - static_cast<float>(px->height()) / 2.0f;
    const int32_t* r = state->viewport_rect;
    const unsigned n = vertices.total_vertices();
    for (unsigned i = 0; i < n; ++i) {
        double x, y;
        if (low_byte(vertices.vertex(i, &x, &y)) == agg::path_cmd_stop) break;
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        // Points whose truncated position lies outside the viewport rectangle, edges counted as
        // inside, are skipped before any reservation.
        if (ix < r[0] || ix > r[2] || iy < r[1] || iy > r[3]) continue;
        const int left = static_cast<int>(static_cast<float>(x) + ox), top = static_cast<int>(static_cast<float>(y) + oy);
        const char* name = i < marker_names.size() ? marker_names[i] : nullptr;
        if (name && render_manager) {
            // A named point draws the marker of that name when the render manager has one. If that
            // marker's box cannot be reserved the point is skipped, not drawn with the layer's
            // marker.
            named_marker = get_point_marker(*render_manager, nullptr, name);
            if (named_marker) {
                if (!reserve_icon_box(x, y, left, top, *named_marker)) continue;
                agg::rendering_buffer named_buffer = bottom_up_buffer(*named_marker);
                Pixfmt named(named_buffer);
                state->renderer_base.blend_from(named, nullptr, left, top, 255);
                continue;
            }
            // Not found: the layer's marker stands in.
        }
        // The layer's marker is blended only when its box is reserved.
        if (!reserve_icon_box(x, y, left, top, *px)) continue;
        state->renderer_base.blend_from(pixels, nullptr, left, top, 255);
    }
    // Vertices and names are cleared together, so the two stay aligned for the next batch.
    vertices.remove_all();
    vertices.rewind(0);
    marker_names.clear();
}

}  // namespace navcore
