/*
 * Draws a sink's buffered, tagged polylines with AGG, either through the outline anti-aliased
 * renderer or by stroking them into polygons and filling those. render walks the vertices once and
 * groups them by the jam slot held in bits 8–11 or 12–15 of each command. Plain lines take the
 * sink's colour and jammed ones the jam road colour. When band_width is nonzero, render keeps the
 * vertices and sets secondary_pending; render_secondary then draws the coloured bands offset to
 * each side and empties the sink. Group_drawer switches style between groups and puts back the
 * default line profile when it is destroyed.
 */
#include "navcore/render/outline_aa_sink.h"

#include <algorithm>
#include <cmath>

#include "navcore/render/line_profile.h"
#include "navcore/render/offset_polyline.h"
#include "navcore/render/outline_width_limit.h"
#include "navcore/render/render_parts.h"
#include "platform/log.h"

namespace navcore {
namespace {

// A move_to this close to the previous vertex of the same group is dropped, so the two pieces draw
// as one line with a join instead of two butted ends.
constexpr double continuation_distance = 0.9;  // pixels

agg::rgba8 rgba8_of(Rgba_colour c) { return agg::rgba8(c.r, c.g, c.b, c.a); }

// Draws groups of polylines in one style each, with the outline renderer
// or by stroking and filling. Lines wider than the outline renderer can
// draw (high resolutions, large scales) are stroked and filled whatever the
// sink says.
class Group_drawer {
public:
    // The outline renderer is only set up when the sink draws outlines; its clip box is the
    // viewport widened by clip_margin on every side.
    Group_drawer(Render_state& state, const Outline_aa_sink& sink) : s_(state), sink_(sink), stroker_(local_) {
        if (!sink.fill_strokes) {
            const int32_t m = sink.clip_margin;
            s_.outline_renderer.clip_box(s_.viewport_rect[0] - m, s_.viewport_rect[1] - m, s_.viewport_rect[2] + m,
                                         s_.viewport_rect[3] + m);
            s_.outline_rasterizer.round_cap(sink.round_cap);
            s_.outline_rasterizer.line_join(static_cast<agg::outline_aa_join_e>(sink.line_join & 3));
        }
        s_.rasterizer.filling_rule(agg::fill_non_zero);
        agg::vcgen_stroke& g = stroker_.generator();
        g.line_cap(sink.round_cap ? agg::round_cap : agg::butt_cap);
        static constexpr agg::line_join_e joins[4] = {agg::bevel_join, agg::miter_join, agg::round_join,
                                                      agg::miter_join_round};
        g.line_join(joins[sink.line_join & 3]);
        style(sink.colour, sink.line_width, sink.line_profile);
    }
    // style() may have pointed the shared renderer at a sink's profile, so the default is restored
    // before the drawer goes away.
    ~Group_drawer() { s_.outline_renderer.profile(s_.default_line_profile); }

    // Between groups only: a group is drawn one way from start to end.
    void style(Rgba_colour colour, float width, Line_profile* profile) {
        agg::line_profile_aa& p = profile_or_default(profile);
        // The comparison is written with a negation so that a NaN width also takes the fill path.
        fill_ = sink_.fill_strokes || !(width <= outline_max_line_width) || !outline_renderer_can_draw(p);
        if (!fill_) {
            s_.outline_renderer.color(rgba8_of(colour));
            s_.outline_renderer.profile(p);
        } else {
            s_.aa_solid.color(rgba8_of(colour));
            // The stroke width is capped at reach(), since a wider stroke covers nothing more.
            stroker_.generator().width(std::min(double(width), reach()));
        }
    }

    void add(double x, double y, unsigned cmd) {
        // The outline rasteriser gets only the low 8 command bits; the stroker keeps the tags.
        if (!fill_)
            s_.outline_rasterizer.add_vertex(x, y, cmd & 0xFFu);
        else
            local_.add_vertex(x, y, cmd);
    }

    void draw() {
        if (!fill_) {
            s_.outline_rasterizer.render(false);
            return;
        }
        // A group that gathered no vertices renders nothing.
        if (local_.total_vertices() == 0) return;
        stroker_.rewind(0);
        double x, y;
        for (;;) {
            const unsigned cmd = stroker_.vertex(&x, &y);
            if ((cmd & 0xFFu) == agg::path_cmd_stop) break;
            // Only a filling sink gets its vertices before the perspective;
            // an outline sink's too-wide lines come already transformed.
            if (sink_.fill_strokes && s_.perspective_styles && (cmd & 0xFFu) >= 1 && (cmd & 0xFFu) <= 14)
                s_.map_to_screen.apply_perspective(x, y);
            s_.rasterizer.add_vertex(x, y, cmd & 0xFFu);
        }
        // The storage is cleared so the next group starts empty.
        local_.remove_all();
        agg::render_scanlines(s_.rasterizer, s_.scanline_p8, s_.aa_solid);
    }

private:
    // A line wider than this covers the whole view wherever it passes
    // within the clip margin: wider only costs the rasteriser's cells.
    double reach() const {
        // A 800x600 viewport with a margin of 10 gives 2 × (1000 + 20) = 2040.
        const double w = s_.viewport_rect[2] - s_.viewport_rect[0], h = s_.viewport_rect[3] - s_.viewport_rect[1];
        return 2.0 * (std::hypot(w, h) + 2.0 * std::max(0, sink_.clip_margin));
    }

    agg::line_profile_aa& profile_or_default(Line_profile* p) {
        // A null profile selects the state's default profile.
        return p ? static_cast<agg::line_profile_aa&>(*p) : s_.default_line_profile;
    }

    Render_state& s_;
    const Outline_aa_sink& sink_;
    Tagged_path_storage local_;
    Tagged_stroker<Tagged_path_storage> stroker_;
    bool fill_ = false;
};

// A slot is a jam slot when the palette has an entry for it.
unsigned jam_slot(const Render_state& s, unsigned nibble) { return nibble < s.jam_palette.size() ? nibble : 0; }

// Walks a tagged source, merging continuing pieces and drawing each run of
// one group in its style. Returns nothing; what was gathered before an
// interruption is drawn.
template <class Source, class GroupOf, class StyleOf>
void draw_walk(Source& source, Group_drawer& drawer, const std::atomic<int32_t>* interrupt_flag, GroupOf group_of,
               StyleOf set_style) {
    // -1 means no group has started yet, so the first vertex always sets a style.
    int current = -1;
    double px = 0.0, py = 0.0;
    bool have_previous = false;
    unsigned counter = 0;
    double x, y;
    for (;;) {
        const unsigned cmd = source.vertex(&x, &y);
        if ((cmd & 0xFFu) == agg::path_cmd_stop) break;
        // The interrupt flag is read every 256th vertex (counters 255, 511, and so on); on a
        // break, what was gathered is still drawn below.
        if ((++counter & 255u) == 255u && interrupt_flag && interrupt_flag->load() != 0) break;
        const int group = group_of(cmd);
        const bool continues = (cmd & 0xFFu) == agg::path_cmd_move_to && group == current && have_previous &&
                               std::fabs(x - px) < continuation_distance && std::fabs(y - py) < continuation_distance;
        px = x;
        py = y;
        have_previous = true;
        // Skipping the move_to lets the following line_to extend the previous line.
        if (continues) continue;
        if (group != current) {
            // The gathered group is drawn before the style changes, since a group is drawn one way
            // only.
            if (current != -1) drawer.draw();
            set_style(group);
            current = group;
        }
        drawer.add(x, y, cmd);
    }
    // The last group is drawn here, because the loop only draws when the group changes.
    if (current != -1) drawer.draw();
}

// The storage in order up to its first stop.
class Storage_walk {
public:
    explicit Storage_walk(const Tagged_path_storage& s) : s_(s) {}
    unsigned vertex(double* x, double* y) {
        // The walk ends at the end of storage even when no stop was stored.
        if (pos_ >= s_.total_vertices()) return agg::path_cmd_stop;
        return s_.vertex(pos_++, x, y);
    }

private:
    const Tagged_path_storage& s_;
    unsigned pos_ = 0;
};

}  // namespace

Outline_aa_sink::Outline_aa_sink(Render_state& st, float width, Line_profile* profile, Rgba_colour c, int32_t join,
                                 bool round, bool fill, int32_t margin)
    : line_width(width),
      line_profile(profile),
      colour(c),
      line_join(join),
      round_cap(round),
      clip_margin(margin),
      fill_strokes(fill),
      state(&st) {}

void Outline_aa_sink::empty() {
    vertices.remove_all();
    path_index.clear();
    subpath_count = 0;
    index_pos = 0;
    vertex_pos = 0;
    has_tags = false;
}

void Outline_aa_sink::render(const std::atomic<int32_t>* interrupt_flag) {
    // An empty sink draws nothing and keeps its state.
    if (vertices.total_vertices() == 0) return;
    if (round_cap) platform::log_printf("Outline_aa_sink::render(): round cap");
    Render_state& s = *state;
    {
        Group_drawer drawer(s, *this);
        Storage_walk walk(vertices);
        draw_walk(
            walk, drawer, interrupt_flag,
            [&](unsigned cmd) {
                // The slot in bits 12–15 wins over the one in bits 8–11. With a palette of 3, bits
                // 12–15 = 2 and bits 8–11 = 1 give group 2, and a nibble past the palette counts
                // as 0.
                const unsigned high = jam_slot(s, (cmd >> 12) & 0x0Fu);
                return static_cast<int>(high != 0 ? high : jam_slot(s, (cmd >> 8) & 0x0Fu));
            },
            [&](int group) {
                if (group == 0) {
                    drawer.style(colour, line_width, line_profile);
                } else {
                    drawer.style(s.jam_road_colour, line_width, line_profile);
                    // band_width keeps the width of the last jam group styled.
                    band_width = s.jam_palette[group].line_width;
                }
            });
    }
    // With bands still to draw, the vertices stay for render_secondary, which empties the sink
    // afterwards.
    if (band_width != 0.0f)
        secondary_pending = true;
    else
        empty();
}

void Outline_aa_sink::render_secondary(const std::atomic<int32_t>* interrupt_flag) {
    if (vertices.total_vertices() != 0) {
        // The band's centre lies half the band width plus half the line width from the road's
        // centre, so the edges touch: a band of 4 and a line of 6 give d = 5. The offset line
        // takes a full width of 2d because it halves what it is given.
        const float d = static_cast<float>((static_cast<double>(band_width) + static_cast<double>(line_width)) / 2.0);
        render_shifted_paths(d, interrupt_flag);
    }
    empty();
}

void Outline_aa_sink::render_shifted_paths(float d, const std::atomic<int32_t>* interrupt_flag) {
    platform::log_printf("Outline_aa_sink::render_shifted_paths()");
    Render_state& s = *state;
    // The slot limit is the palette size, so only slots with a palette entry pass through.
    Tag_filter filter(vertices, static_cast<unsigned>(s.jam_palette.size()));
    Offset_polyline<Tag_filter> bands(filter);
    Group_drawer drawer(s, *this);
    // Two passes: the first takes the nibble at bits 8–11 and offsets it to one side; the second
    // takes bits 12–15 with a negated width, so its bands lie on the other side.
    for (unsigned nibble = 0; nibble < 2; ++nibble) {
        const unsigned shift = nibble ? 12 : 8;
        filter.select_nibble(nibble);
        bands.width(nibble ? -2.0 * d : 2.0 * d);
        bands.rewind(0);
        draw_walk(
            bands, drawer, interrupt_flag, [&](unsigned cmd) { return static_cast<int>((cmd >> shift) & 0x0Fu); },
            [&](int group) {
                const Jam_palette_entry& e = s.jam_palette[static_cast<size_t>(group)];
                // A palette entry without its own profile falls back to the sink's profile.
                drawer.style(e.colour, e.line_width, e.line_profile ? e.line_profile : line_profile);
            });
    }
}

void Outline_aa_sink::print_stats(String style_name) {
    // The log line is written only when the sink holds vertices and its colour is not fully
    // opaque.
    if (vertices.total_vertices() != 0 && colour.a != 255)
        platform::log_printf("Outline_aa_sink::print_stats(%s): have transparent color", style_name.c_str());
}

}  // namespace navcore
