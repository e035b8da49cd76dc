/*
 * Collects legends for placement in a viewport with a screen angle. Line legends take their runs
 * as candidate paths. Point legends get short horizontal centre lines around their first anchor,
 * chosen by placement strategy, turned in quarter turns and clamped to the viewport. Icons, placed
 * labels and keep-out areas are all kept in one reserved list, which is_free checks outlines
 * against.
 */
#include "navcore/legendmgr/legend_analyzer.h"

#include <numbers>

#include "navcore/assert.h"

namespace navcore {

namespace {

// Truncates toward zero after adding plus.
int32_t scaled(int32_t w, float factor, float plus = 0.0f) {
    return static_cast<int32_t>(static_cast<float>(w) * factor + plus);
}

}  // namespace

// The text width is the sum of the glyph advances. For a positive name limit, room is reserved for
// every glyph of every name.
Legend::Legend(const Legend_spec& spec, Kind kind_, float angle)
    : screen_angle(angle),
      kind(kind_),
      max_names(spec.max_names),
      glyphs(spec.glyphs),
      height(spec.height),
      rank(spec.rank) {
    uint32_t width = 0;  // int32 with wrap-around
    for (const Legend_glyph& g : glyphs) width += static_cast<uint32_t>(g.advance);
    text_width = static_cast<int32_t>(width);
    if (max_names > 0) glyph_records.reserve(size_t(max_names) * glyphs.size());
}

Legend_analyzer::Legend_analyzer(const int32_t rect[4], float screen_angle) {
    viewport.x0 = rect[0];
    viewport.y0 = rect[1];
    viewport.x1 = rect[2];
    viewport.y1 = rect[3];
    viewport.screen_angle = screen_angle;
}

void Legend_analyzer::add_line_legend(const Legend_spec& spec) {
    auto legend = std::make_unique<Legend>(spec, Legend::line, viewport.screen_angle);
    legend->candidate_paths = spec.paths;
    legend->placed_outlines.reserve(spec.paths.size());
    legends.push_back(std::move(legend));
}

void Legend_analyzer::add_point_legend(const Legend_spec& spec) {
    auto legend = std::make_unique<Point_legend>(spec, viewport.screen_angle);
    if (!legend->anchors.empty()) {
        const Label_point a = legend->anchors.front();
        const int32_t w = legend->text_width;
        const uint32_t h = static_cast<uint32_t>(legend->height);
        struct Line {
            int32_t dx0, dx1, dy;
        };
        std::vector<Line> lines;
        const float ten_nineteenths = 10.0f / 19.0f;
        switch (spec.place_strategy) {
            case 0: lines = {{scaled(-w, 2.0f / 3.0f), scaled(w, 2.0f / 3.0f), 0}}; break;
            case 1: lines = {{scaled(-w, 1.3f), scaled(-w, 0.2f), 0}}; break;
            case 2: lines = {{scaled(w, 0.1f, 5.0f), scaled(w, 1.2f, 5.0f), 0}}; break;
            case 3: lines = {{scaled(-w, 1.3f), scaled(-w, 0.2f), 0}, {scaled(w, 0.1f, 5.0f), scaled(w, 1.2f, 5.0f), 0}}; break;
            default: {
                const int32_t dy = static_cast<int32_t>(static_cast<float>(h) * 1.1f);
                lines = {{scaled(-w, 1.2f), scaled(-w, 0.1f), 0},
                         {scaled(w, 0.1f), scaled(w, 1.2f), 0},
                         {scaled(-w, ten_nineteenths), scaled(w, ten_nineteenths), -dy},
                         {scaled(-w, ten_nineteenths), scaled(w, ten_nineteenths), dy}};
            }
        }
        legend->candidate_paths.reserve(lines.size());
        for (const Line& line : lines) {
            Label_point p0 = rotate_offset(a, line.dx0, line.dy, legend->screen_angle);
            Label_point p1 = rotate_offset(a, line.dx1, line.dy, legend->screen_angle);
            clamp_centre_line(*legend, viewport, p0, p1);
            legend->candidate_paths.push_back(path_from_points({p0, p1}));
        }
    }
    legends.push_back(std::move(legend));
}

// Refuses the icon if it overlaps any reserved box other than keep-out areas, which do not block
// icons. The stored box keeps its anchor.
bool Legend_analyzer::reserve_icon(Label_point anchor, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    Label_outline box = outline_of(path_from_points({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}));
    for (const Reserved_box& r : reserved)
        if (!r.keep_out && outlines_overlap(box, r.outline)) return false;
    reserved.push_back({std::move(box), true, anchor});
    return true;
}

void Legend_analyzer::reserve_label(Label_outline outline) { reserved.push_back({std::move(outline), false, {}}); }

void Legend_analyzer::reserve_keep_out(Label_outline outline) {
    reserved.push_back({std::move(outline), false, {}, true});
}

// Every reserved box, keep-out areas included, blocks an overlapping outline, except the caller's
// own icon.
bool Legend_analyzer::is_free(const Label_outline& outline, const Label_point* own) const {
    for (const Reserved_box& r : reserved) {
        // A point's label may touch the icon of its point, beside it, but
        // not cover the point itself.
        if (own && r.has_anchor && r.anchor == *own) {
            if (outline_holds(outline, *own)) return false;
            continue;
        }
        if (outlines_overlap(outline, r.outline)) return false;
    }
    return true;
}

// Rounds the angle to whole degrees; only 0, 90, 180 and 270 are handled. For example, π/2 gives
// 90 and (a.x − dy, a.y + dx). Any other angle hits the assertion, and past it the anchor comes
// back unmoved.
Label_point rotate_offset(Label_point a, int32_t dx, int32_t dy, float angle) {
    if (angle < 0.0f) angle = std::numbers::pi_v<float> - angle;
    const int32_t deg = static_cast<int32_t>(angle * 57.2957764f + 0.5f) % 360;
    switch (deg) {
        case 0: return {a.x + dx, a.y + dy};
        case 90: return {a.x - dy, a.y + dx};
        case 180: return {a.x - dx, a.y - dy};
        case 270: return {a.x + dy, a.y - dx};
        default: NAVCORE_ASSERT(false);
    }
    return a;
}

// A line starting left of the left edge less h is moved right by the overshoot with p0 set on the
// edge, and one ending past the right edge is shifted left onto it. Vertically, the line is kept h
// inside: for example, with height 40 and y0 = 0, y becomes at least 20.
void clamp_centre_line(const Legend& legend, const Legend_viewport& v, Label_point& p0, Label_point& p1) {
    const int32_t h = legend.height / 2;
    if (p0.x < v.x0 - h) {
        p1.x += (v.x0 - h) - p0.x;
        p0.x = v.x0;
    }
    if (p1.x > v.x1) {
        p0.x += v.x1 - p1.x;
        p1.x = v.x1;
    }
    if (p0.y < v.y0 + h) p0.y = p1.y = v.y0 + h;
    if (p1.y > v.y1 - h) p0.y = p1.y = v.y1 - h;
}

}  // namespace navcore
