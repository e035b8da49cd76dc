#include "navcore/render/render_sink.h"

#include <algorithm>

#include "navcore/render/finite_vertices.h"
#include "navcore/render/render_parts.h"
#include "platform/log.h"

namespace navcore {
namespace {

constexpr unsigned low_byte(unsigned cmd) { return cmd & 0xFFu; }

}  // namespace

// ---- Render_sink

// Every sink's rasteriser (outline, image outline, scanline) and the point
// markers turn coordinates into integers: a NaN or an infinity that absurd
// geometry produced is dropped here, once for all of them, and the next
// finite vertex starts a sub-path with the tag it had.
void Render_sink::take(Tagged_path_storage& storage) {
    storage.rewind(0);
    Finite_vertex_filter finite;
    double x, y;
    for (;;) {
        unsigned cmd = storage.vertex(&x, &y);
        if (low_byte(cmd) == agg::path_cmd_stop) break;
        unsigned bare = low_byte(cmd);
        if (!finite.pass(x, y, bare)) continue;
        cmd = (cmd & ~0xFFu) | bare;
        vertices.add_vertex(x, y, cmd);
        if (cmd > 0xFFu) has_tags = true;
        if (low_byte(cmd) == agg::path_cmd_move_to) ++subpath_count;
    }
    // The source is read to its end even when a stop ended the copy.
    storage.rewind(storage.total_vertices());
}

void Render_sink::add_points(Tagged_path_storage& storage, uint64_t, const char* marker_name) {
    take(storage);
    if (marker_name) marker_names.push_back(marker_name);
}

void Render_sink::reset() {
    vertices.remove_all();
    subpath_count = 0;
    has_tags = false;
}

void Render_sink::update_path_index() {
    path_index.clear();
    if (!has_tags) return;
    path_index.reserve(subpath_count);
    const unsigned n = vertices.total_vertices();
    for (unsigned i = 0; i < n; ++i) {
        unsigned cmd = vertices.command(i);
        if (low_byte(cmd) == agg::path_cmd_stop) break;
        if (low_byte(cmd) == agg::path_cmd_move_to) path_index.push_back({i, cmd >> 8});
    }
    std::stable_sort(path_index.begin(), path_index.end(),
                     [](const Path_entry& a, const Path_entry& b) { return a.tag < b.tag; });
}

void Render_sink::start_walk() {
    index_pos = 0;
    vertex_pos = path_index.empty() ? 0 : path_index.front().start;
}

unsigned Render_sink::next_vertex(double* x, double* y) {
    const unsigned n = vertices.total_vertices();
    if (path_index.empty()) {
        if (vertex_pos >= n) return agg::path_cmd_stop;
        unsigned cmd = vertices.vertex(vertex_pos, x, y);
        if (low_byte(cmd) != agg::path_cmd_stop) ++vertex_pos;
        return cmd;
    }
    if (vertex_pos < n) {
        unsigned cmd = vertices.vertex(vertex_pos, x, y);
        unsigned c = low_byte(cmd);
        if ((c != agg::path_cmd_stop && c != agg::path_cmd_move_to) ||
            (c == agg::path_cmd_move_to && vertex_pos == path_index[index_pos].start)) {
            ++vertex_pos;
            return cmd;
        }
    }
    // End of this sub-path: on to the next entry.
    if (++index_pos >= path_index.size()) return agg::path_cmd_stop;
    vertex_pos = path_index[index_pos].start;
    unsigned cmd = vertices.vertex(vertex_pos, x, y);
    ++vertex_pos;
    return cmd;
}

// ---- the solid scanline sinks

void Scanline_solid_sink::set_colour(Rgba_colour c) {
    agg::rgba8 colour8(c.r, c.g, c.b, c.a);
    if (anti_aliased_)
        state->aa_solid.color(colour8);
    else
        state->bin_solid.color(colour8);
}

void Scanline_solid_sink::flush() {
    ++intermediate_flushes;
    if (anti_aliased_)
        agg::render_scanlines(state->rasterizer, state->scanline_p8, state->aa_solid);
    else
        agg::render_scanlines(state->rasterizer, state->scanline_p8, state->bin_solid);
}

void Scanline_solid_sink::render(const std::atomic<int32_t>*) {
    if (vertices.total_vertices() == 0) return;
    intermediate_flushes = 0;
    set_colour(colour);
    Scanline_rasterizer& ras = state->rasterizer;
    ras.filling_rule(filling_rule == even_odd ? agg::fill_even_odd : agg::fill_non_zero);
    double x, y;
    if (mode == tag_coloured) {
        update_path_index();
        start_walk();
        int current = -1;
        for (;;) {
            unsigned cmd = next_vertex(&x, &y);
            if (low_byte(cmd) == agg::path_cmd_stop) break;
            // A sub-path takes the colour of its move_to's tag: the path
            // stages close polygons with untagged commands, which must not
            // split a road from its jam colour.
            int index = low_byte(cmd) == agg::path_cmd_move_to || current == -1 ? static_cast<int>((cmd >> 8) & 0x0Fu) : current;
            if (index != current) {
                if (current != -1) flush();
                // A nibble the palette has no entry for keeps the sink's
                // own colour.
                bool from_palette = index != 0 && static_cast<size_t>(index) < state->jam_palette.size();
                set_colour(from_palette ? state->jam_palette[index].colour : colour);
                current = index;
            }
            // AGG recognises only the bare command; the tag stays with us.
            ras.add_vertex(x, y, low_byte(cmd));
        }
    } else if (mode == plain) {
        unsigned since_flush = 0;
        const unsigned n = vertices.total_vertices();
        for (unsigned i = 0; i < n; ++i) {
            unsigned cmd = vertices.vertex(i, &x, &y);
            unsigned c = low_byte(cmd);
            if (c == agg::path_cmd_stop) break;
            if (c == agg::path_cmd_move_to && since_flush >= 512) {
                flush();
                ras.reset();
                since_flush = 0;
            }
            ras.add_vertex(x, y, c);
            ++since_flush;
        }
    }
    vertices.remove_all();
    path_index.clear();
    vertex_pos = 0;
    index_pos = 0;
    has_tags = false;
    if (anti_aliased_)
        agg::render_scanlines(ras, state->scanline_p8, state->aa_solid);
    else
        agg::render_scanlines(ras, state->scanline_bin, state->bin_solid);
}

void Scanline_solid_sink::reset() { state->rasterizer.reset(); }

void Scanline_solid_sink::print_stats(String style_name) {
    if (vertices.total_vertices() == 0 || colour.a == 255) return;
    platform::log_printf("%s::print_stats(%s): have transparent color",
                         anti_aliased_ ? "Scanline_aa_solid_sink" : "Scanline_bin_solid_sink", style_name.c_str());
}

// ---- the render state

void Render_state::attach_target(agg::rendering_buffer* target) {
    pixfmt.attach(target ? *target : detached_buffer);
    renderer_base.reset_clipping(true);
    rasterizer.reset();
}

void Render_state::flush_aa() { agg::render_scanlines(rasterizer, scanline_p8, aa_solid); }
void Render_state::flush_bin() { agg::render_scanlines(rasterizer, scanline_bin, bin_solid); }

Render_state*& current_render_state() {
    thread_local Render_state* state = nullptr;
    return state;
}

}  // namespace navcore
