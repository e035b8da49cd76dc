/*
 * Turns one object's projected points, polylines and polygons into label requests for the legend
 * analyzer held by the text context. Points inside the label rectangle become point legends.
 * Polylines are cut into direction runs, thinned by the snap distance and sent as line legends.
 * Polygons get a point legend at their longest contour's mean or, where the text does not fit
 * there, at a pole of inaccessibility. All positions go into 1/64-pixel legend space with y
 * flipped against the viewport height, and the shared exported-name table lets each name through
 * as a point legend at most twice.
 */
#include "navcore/legendmgr/label_export.h"

#include <utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "navcore/assert.h"
#include "navcore/interior_point.h"
#include "navcore/legendmgr/legend_analyzer.h"
#include "navcore/render/font_descriptor.h"
#include "navcore/render/render_parts.h"
#include "navcore/render/text_drawing.h"
#include "platform/log.h"

namespace navcore {

namespace {

// Path command codes as they come back from the storage; end-of-polygon commands are told apart by
// their low four bits instead.
constexpr unsigned cmd_stop = 0, cmd_move_to = 1, cmd_line_to = 2;

// Reads vertex idx in double precision, narrows it to float for the callers' arithmetic and
// returns the bare command.
unsigned command_at(const Tagged_path_storage& s, unsigned idx, float& x, float& y) {
    double dx = 0, dy = 0;
    const unsigned cmd = Tagged_path_storage::command_of(s.vertex(idx, &dx, &dy));
    x = static_cast<float>(dx);
    y = static_cast<float>(dy);
    return cmd;
}

// End-of-polygon commands carry flag bits above the low nibble, so only the nibble is compared.
bool is_end_poly(unsigned cmd) { return (cmd & 0x0F) == 0x0F; }

// Decodes the text one UTF-8 code point at a time; each glyph keeps a pointer to style and its
// advance from the font manager at the style's height.
std::vector<Legend_glyph> glyphs_of(const Text_context& context, std::string_view text, const Font_descriptor& style) {
    std::vector<Legend_glyph> glyphs;
    auto it = text.begin();
    while (it != text.end()) {
        const uint32_t code_point = utf8::next(it, text.end());
        Legend_glyph g;
        g.code_point = code_point;
        g.fd = &style;
        g.advance = context.font_manager->get_glyph_advance(*style.font, style.height, code_point);
        glyphs.push_back(g);
    }
    return glyphs;
}

// Every export goes through here, so a text context without an analyzer fails the assertion before
// anything is added.
Legend_analyzer& analyzer_of(Text_context& context) {
    Legend_analyzer* px = context.analyzer.get();
    NAVCORE_ASSERT(px != 0);
    return *px;
}

}  // namespace

// The first sighting inserts a count of 1 and passes, the second raises it to 2 and passes, and
// every later one is refused, so a name is exported at most twice.
bool count_exported_name(Exported_name_table& table, const String& text) {
    auto [it, inserted] = table.try_emplace(text, 1);
    if (inserted) return true;
    if (it->second == 1) {
        it->second = 2;
        return true;
    }
    return false;
}

// x is scaled to 64ths and y is measured up from the viewport's bottom. For example, with a
// viewport from 0 to 480 and y = 10, the result is 480·64 − 640 = 30080. Rounding adds 0.5 and
// then truncates toward zero.
Label_point legend_space_point(const Text_context& context, float x, float y) {
    // Saturated: a point far outside the view must not overflow the labels'
    // 1/64-pixel space (it gets no visible label either way).
    auto sixty_fourths = [](float v) {
        // 2^30, well inside int32, so the y subtraction below stays in range before the clamp.
        constexpr float limit = 1073741824.0f;
        const float f = 64.0f * v + 0.5f;
        if (!(f > -limit)) return -int32_t(limit);  // NaN too
        if (!(f < limit)) return int32_t(limit);
        return static_cast<int32_t>(f);
    };
    // Widened to 64 bits so that the viewport height in 64ths minus a saturated y cannot overflow
    // before it is clamped to int32.
    const int64_t top = context.viewport_rect[1], bottom = context.viewport_rect[3];
    return {sixty_fourths(x), static_cast<int32_t>(std::clamp<int64_t>((bottom - top) * 64 - sixty_fourths(y),
                                                                        INT32_MIN, INT32_MAX))};
}

// Sums the straight lengths of the line_to steps in truncated integer coordinates; a move_to only
// sets the new start. For example, a move to (0,0) followed by a line to (3,4) gives 5. The
// squared length passes through float, so it is exact only up to 2^24.
float polyline_length(const Tagged_path_storage& lines) {
    float total = 0.0f;
    int64_t px = 0, py = 0;
    for (unsigned i = 0; i < lines.total_vertices(); ++i) {
        float x, y;
        const unsigned cmd = command_at(lines, i, x, y);
        // A stop command ends the walk even if the storage reports more vertices.
        if (cmd == cmd_stop) break;
        const int64_t ix = static_cast<int64_t>(x), iy = static_cast<int64_t>(y);
        if (cmd == cmd_line_to) {
            const int64_t dx = ix - px, dy = iy - py;
            total = static_cast<float>(static_cast<double>(total) +
                                       std::sqrt(static_cast<double>(static_cast<float>(dx * dx + dy * dy))));
        }
        px = ix;
        py = iy;
    }
    return total;
}

// One anchor at the converted point; the height is scaled by 64 to match legend-space units.
void export_point_legend(Text_context& context, std::string_view text, const Font_descriptor& style,
                         int32_t place_strategy, uint32_t rank, int32_t max_names, float x, float y) {
    Legend_spec spec;
    spec.points.push_back(legend_space_point(context, x, y));
    spec.glyphs = glyphs_of(context, text, style);
    spec.height = style.height * 64;
    spec.rank = rank;
    spec.place_strategy = place_strategy;
    spec.max_names = max_names;
    analyzer_of(context).add_point_legend(spec);
}

// Only when the line is more than two thirds of the text width long: with a width of 100, the
// length must exceed about 66.7, and NaN fails too. The vertices are split into runs at each
// move_to and wherever both direction signs flip. When snapping, a vertex joins its run only if it
// lies farther than the snap distance (squared) from the last point added, which may sit in an
// earlier run. The label also needs some vertex above label_y1.
void export_line_legend(Text_context& context, std::string_view text, const Font_descriptor& style, uint32_t rank,
                        int32_t max_names, const Tagged_path_storage& lines, float snap_distance_sq, float length,
                        float label_y1) {
    const bool snapping = snap_distance_sq > 0.000001f;
    const float width = measure_legend_text(context, text, style);
    if (!(length * 1.5f > width)) return;

    std::vector<Label_path> runs;
    float prev_x = 0.0f, prev_y = 0.0f, last_x = 0.0f, last_y = 0.0f;
    bool sx = true, sy = true, have_segment = false, added = false;
    unsigned processed = 0;
    // Tracks the smallest y over all positioned vertices, including those later dropped as
    // duplicates or snapped away.
    float min_y = 1.0e18f;
    for (unsigned idx = 0; idx < lines.total_vertices(); ++idx) {
        float x, y;
        const unsigned cmd = command_at(lines, idx, x, y);
        if (cmd == cmd_stop) break;
        if (is_end_poly(cmd)) continue;  // no position
        min_y = std::min(min_y, y);
        // Near-identical consecutive vertices (Manhattan distance below 1e-6) are skipped once a
        // run exists; the first vertex is always kept.
        if (!runs.empty() && std::fabs(prev_x - x) + std::fabs(prev_y - y) < 0.000001f) continue;
        // Direction signs of the step from the previous vertex; a zero step counts as
        // non-negative.
        const bool tx = x - prev_x >= 0.0f, ty = y - prev_y >= 0.0f;
        // A new run starts only when both x and y reverse together. For example, moving right and
        // down and then left and up splits the line, while turning only from right to left keeps
        // one run.
        if (cmd == cmd_move_to || runs.empty() || (have_segment && tx != sx && ty != sy)) runs.emplace_back();
        // The first vertex, every vertex without snapping, and any vertex before something has
        // been added always go in.
        bool add = processed == 0 || !snapping || !added;
        if (!add) {
            const float dx = x - last_x, dy = y - last_y;
            add = dx * dx + dy * dy > snap_distance_sq;
        }
        if (add) {
            path_add_point(runs.back(), legend_space_point(context, x, y));
            last_x = x;
            last_y = y;
            added = true;
        }
        sx = tx;
        sy = ty;
        ++processed;
        have_segment = true;
        prev_x = x;
        prev_y = y;
    }
    // Nothing is sent when no run was started or no vertex lies above label_y1.
    if (runs.empty() || !(min_y < label_y1)) return;
    Legend_spec spec;
    spec.paths = std::move(runs);
    spec.glyphs = glyphs_of(context, text, style);
    spec.height = style.height * 64;
    spec.rank = rank;
    spec.max_names = max_names;
    analyzer_of(context).add_line_legend(spec);
}

namespace {

// The mean of the longest contour's vertices, and the box of the vertices it
// was taken from.
bool longest_contour_centre(const Tagged_path_storage& polygons, float label_y1, float& cx, float& cy, Plane_box& box) {
    // Each move_to or end-of-polygon command closes the current contour and opens a new one at
    // that vertex. A closed contour replaces the best one only when its Manhattan outline is
    // strictly longer, so the first of equal contours wins. The mean includes the contour's
    // starting vertex.
    const unsigned total = polygons.total_vertices();
    // With no vertices, false is returned and cx, cy and box are left untouched.
    if (total == 0) return false;
    float best = -1.0f;
    // Left unset here: start() fills every one of them before close() can read them.
    float sum_x, sum_y, outline, prev_x, prev_y;
    int32_t count;
    Plane_box contour_box;
    auto start = [&](float x, float y) {
        sum_x = x;
        sum_y = y;
        count = 1;
        outline = 0.0f;
        prev_x = x;
        prev_y = y;
        contour_box = {x, y, x, y};
    };
    auto close = [&] {
        if (outline > best) {
            best = outline;
            const float inv = 1.0f / static_cast<float>(count);
            cx = sum_x * inv;
            cy = sum_y * inv;
            box = contour_box;
        }
    };
    float x, y;
    command_at(polygons, 0, x, y);
    start(x, y);
    for (unsigned idx = 1; idx < total; ++idx) {
        const unsigned cmd = command_at(polygons, idx, x, y);
        if (cmd == cmd_stop) break;
        // Vertices at or beyond label_y1 take no part in any contour.
        if (!(y < label_y1)) continue;
        if (cmd == cmd_move_to || is_end_poly(cmd)) {
            close();
            start(x, y);
            continue;
        }
        // Outline length is Manhattan, |dx| + |dy|, which is enough for ranking contours.
        outline += std::fabs(x - prev_x) + std::fabs(y - prev_y);
        sum_x += x;
        sum_y += y;
        ++count;
        prev_x = x;
        prev_y = y;
        contour_box.x0 = std::min<double>(contour_box.x0, x);
        contour_box.y0 = std::min<double>(contour_box.y0, y);
        contour_box.x1 = std::max<double>(contour_box.x1, x);
        contour_box.y1 = std::max<double>(contour_box.y1, y);
    }
    close();  // the end of the storage stops the walk
    // best starts at -1, so storage whose contours have zero outline, such as lone points, yields
    // false.
    return best > 0.0f;
}

// Every contour of the storage as a ring, whatever its position.
std::vector<Plane_ring> rings_of(const Tagged_path_storage& polygons) {
    // A ring opens at each move_to and also at the first positioned vertex after an end-of-polygon
    // command; end-of-polygon vertices themselves are never stored. Unlike the centre search,
    // nothing is filtered by y.
    std::vector<Plane_ring> rings;
    bool open = false;
    for (unsigned idx = 0; idx < polygons.total_vertices(); ++idx) {
        float x, y;
        const unsigned cmd = command_at(polygons, idx, x, y);
        if (cmd == cmd_stop) break;
        if (is_end_poly(cmd)) {
            open = false;
            continue;
        }
        if (cmd == cmd_move_to || !open) {
            rings.emplace_back();
            open = true;
        }
        rings.back().push_back({x, y});
    }
    return rings;
}

// Whether a text box centred at `at` lies inside the rings: its outline,
// walked a pixel at a time, stays inside and no ring's vertex lies in it.
bool text_fits(std::span<const Plane_ring> rings, bool even_odd, Plane_point at, float width, float height) {
    // All four edges are sampled together, one unit per step, each clamped at its far end, until
    // both x and y reach it; the longer side sets the step count. For example, width 10 and height
    // 4 take eleven steps, with y held at y1 from the fifth step on.
    const double hw = width / 2.0, hh = height / 2.0;
    const double x0 = at.x - hw, x1 = at.x + hw, y0 = at.y - hh, y1 = at.y + hh;
    for (double t = 0.0;; t += 1.0) {
        const double x = std::min(x0 + t, x1), y = std::min(y0 + t, y1);
        if (!point_in_rings(rings, x, y0, even_odd) || !point_in_rings(rings, x, y1, even_odd) ||
            !point_in_rings(rings, x0, y, even_odd) || !point_in_rings(rings, x1, y, even_odd))
            return false;
        if (x >= x1 && y >= y1) break;
    }
    // Edge samples alone can miss a small island or hole lying wholly within the box, or a spike
    // passing between two samples; a ring vertex strictly inside the box catches those.
    for (const Plane_ring& ring : rings)
        for (const Plane_point& p : ring)
            if (p.x > x0 && p.x < x1 && p.y > y0 && p.y < y1) return false;
    return true;
}

}  // namespace

// The same search as the placement below, with the contour's box thrown away.
bool area_label_centre(const Tagged_path_storage& polygons, float label_y1, float& cx, float& cy) {
    Plane_box box;
    return longest_contour_centre(polygons, label_y1, cx, cy, box);
}

// Tries the longest contour's mean first. For example, with text_width 60 at x = 100, the centre
// line from 60 to 140 must lie between label_rect[0] and label_rect[2]. When the mean fails, a
// pole of inaccessibility is sought and must pass the same test. On false, x and y may already
// hold the mean, so callers use them only on true.
bool area_label_point(const Tagged_path_storage& polygons, const int32_t label_rect[4], bool even_odd,
                      float text_width, float text_height, float& x, float& y) {
    Plane_box box;
    if (!longest_contour_centre(polygons, static_cast<float>(label_rect[3]), x, y, box)) return false;
    const std::vector<Plane_ring> rings = rings_of(polygons);
    // The whole text must lie inside the area, and its centre line (a third
    // longer than the text) inside the label rectangle: the placement pushes
    // a centre line that crosses the rectangle's edge back into it, off its
    // anchor, and a name near the shore would stick out of its area onto land.
    auto fits = [&](double at_x, double at_y) {
        const double hw = text_width * 2.0 / 3.0, hh = text_height / 2.0;
        return at_x - hw >= label_rect[0] && at_x + hw <= label_rect[2] && at_y - hh >= label_rect[1] &&
               at_y + hh <= label_rect[3] && text_fits(rings, even_odd, {at_x, at_y}, text_width, text_height);
    };
    if (fits(x, y)) return true;
    // The name goes where the area is widest within the part of it that can
    // carry a label (a centre out of view would put the name at the view's
    // edge, wherever the area is there). The box is that of all the area's
    // vertices: the centre leaves out those at or beyond the rectangle's
    // bottom, and without them an area reaching past it has a box of a line.
    for (const Plane_ring& ring : rings)
        for (const Plane_point& p : ring) {
            box.x0 = std::min(box.x0, p.x);
            box.y0 = std::min(box.y0, p.y);
            box.x1 = std::max(box.x1, p.x);
            box.y1 = std::max(box.y1, p.y);
        }
    // The part of the area's box inside the label rectangle; the search falls back to the whole
    // box when nothing is found there.
    const Plane_box visible{std::max<double>(box.x0, label_rect[0]), std::max<double>(box.y0, label_rect[1]),
                            std::min<double>(box.x1, label_rect[2]), std::min<double>(box.y1, label_rect[3])};
    // Searched to a precision of one unit in the storage's coordinates.
    std::optional<Plane_point> inside = pole_of_inaccessibility(rings, visible, even_odd, 1.0);
    if (!inside) inside = pole_of_inaccessibility(rings, box, even_odd, 1.0);
    // A name that would stick out of its area (a river narrower than its
    // name) is better left to the area's other labels than drawn on land.
    if (!inside || !fits(inside->x, inside->y)) return false;
    x = static_cast<float>(inside->x);
    y = static_cast<float>(inside->y);
    return true;
}

// The label_rect bottom becomes the y limit that a line must reach above to be labelled.
void export_polyline_object(const Label_export_input& in) {
    if (!in.polylines || in.polylines->total_vertices() == 0) return;
    if (in.trace)
        platform::log_printf("export_polyline_object(): %.*s: %d vertices", static_cast<int>(in.text.size()), in.text.data(),
                             static_cast<int>(in.polylines->total_vertices()));
    const float length = polyline_length(*in.polylines);
    export_line_legend(*in.context, in.text, *in.style, in.rank, in.max_names, *in.polylines, in.snap_distance_sq, length,
                       static_cast<float>(in.label_rect[3]));
}

// Requires some vertex, legends enabled in both the display mode and the layer, a style taller
// than 1 and non-empty text. The work then runs in a fixed order: points, then polylines, then the
// area. Because the name table is consulted in that order, two point labels of a name leave its
// area unlabelled.
void export_point_object(const Label_export_input& in) {
    auto has_vertices = [](const Tagged_path_storage* s) { return s && s->total_vertices() > 0; };
    if (!has_vertices(in.points) && !has_vertices(in.polylines) && !has_vertices(in.polygons)) return;
    if (!in.mode_legends || !in.layer_legends || !in.style || in.style->height <= 1 || in.text.empty()) return;
    const String text(in.text.data(), in.text.size());
    const int text_length = static_cast<int>(in.text.size());

    if (has_vertices(in.points)) {
        for (unsigned idx = 0; idx < in.points->total_vertices(); ++idx) {
            float x, y;
            if (command_at(*in.points, idx, x, y) == cmd_stop) break;
            const int64_t ix = static_cast<int64_t>(x), iy = static_cast<int64_t>(y);
            // Points outside the label rectangle are skipped, with edges inclusive and coordinates
            // truncated toward zero.
            if (ix < in.label_rect[0] || ix > in.label_rect[2] || iy < in.label_rect[1] || iy > in.label_rect[3]) continue;
            if (in.trace)
                platform::log_printf("export_point_object(): %.*s: %.1f %.1f", text_length, in.text.data(),
                                     static_cast<double>(x), static_cast<double>(y));
            if (count_exported_name(*in.names, text))
                export_point_legend(*in.context, in.text, *in.style, in.place_strategy, in.rank, in.max_names, x, y);
        }
    }
    export_polyline_object(in);
    // An area whose path already has a point part is not labelled again at its centre.
    if (has_vertices(in.polygons) && !in.area_named_at_point) {
        float cx = 0.0f, cy = 0.0f;
        const float width = measure_legend_text(*in.context, in.text, *in.style);
        if (area_label_point(*in.polygons, in.label_rect, in.even_odd_fill, width, static_cast<float>(in.style->height),
                             cx, cy)) {
            if (in.trace)
                platform::log_printf("export_point_object(): %.*s: center at %.1f %.1f", text_length, in.text.data(),
                                     static_cast<double>(cx), static_cast<double>(cy));
            if (count_exported_name(*in.names, text))
                export_point_legend(*in.context, in.text, *in.style, in.place_strategy, in.rank, in.max_names, cx, cy);
        }
    }
}

}  // namespace navcore
