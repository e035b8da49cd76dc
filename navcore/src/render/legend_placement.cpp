#include "navcore/legendmgr/legend_placement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "navcore/assert.h"
#include "navcore/perf_timer.h"
#include "navcore/render/render_parts.h"
#include "platform/log.h"
#include "platform/performance_counter.h"

namespace navcore {

namespace {

// The reading direction of a screen angle in degrees: 0, 90, 180 or 270.
int32_t reading_degrees(float angle) {
    if (angle < 0.0f) angle = std::numbers::pi_v<float> - angle;
    const int32_t deg = static_cast<int32_t>(angle * 57.2957764f + 0.5f) % 360;
    if (deg != 0 && deg != 90 && deg != 180 && deg != 270) NAVCORE_ASSERT(false);
    return deg;
}

double timer_ms(const Perf_timer& t) {
    return static_cast<double>(t.total) * 1000.0 / static_cast<double>(platform::query_performance_frequency());
}

}  // namespace

int32_t get_AnalyzeStrategy(std::string_view text) {
    if (text == "geographic") return analyze_geographic;
    if (text == "city") return analyze_city;
    platform::log_printf("get_AnalyzeStrategy(%.*s): invalid argument", static_cast<int>(text.size()), text.data());
    return analyze_geographic;
}

Text_fit fit_text(const Label_path& path, int32_t width, float angle) {
    const int32_t deg = reading_degrees(angle);
    const auto& segs = path.segments;
    const size_t m = segs.size();
    Text_fit best;
    // Only the best window so far is kept: a long path would otherwise list
    // m * m windows per candidate.
    for (size_t s = 0; s < m; ++s) {
        int64_t rem = width, acc = 0, score = 0;
        for (size_t k = s; k < m; ++k) {
            const Label_segment& g = segs[k];
            int64_t progress = 0;
            switch (deg) {
                case 0: progress = int64_t(g.x1) - g.x0; break;
                case 90: progress = int64_t(g.y1) - g.y0; break;
                case 180: progress = int64_t(g.x0) - g.x1; break;
                default: progress = int64_t(g.y0) - g.y1; break;
            }
            acc += progress + (int64_t(g.x1) - g.x0);
            score = acc / int64_t(k - s + 1);
            rem -= g.length;
            if (rem < 0) break;
        }
        if (rem <= 0 && (!best.fits || score > best.score)) {
            best.fits = true;
            best.score = static_cast<int32_t>(score);
        }
    }
    return best;
}

namespace {

// The sharpest turn between the chords of two neighbouring glyphs that
// still reads as one run, and the farthest a glyph may lean back against
// the reading direction before the text counts as upside down.
constexpr double max_glyph_turn = 0.6;            // radians, about 34 degrees
constexpr double max_lean = 1.5707963 + 0.06;     // a quarter turn and a little

// The reading direction of the screen angle, counter-clockwise on the
// picture (legend space runs y downward).
double reading_angle(float screen_angle) {
    switch (reading_degrees(screen_angle)) {
        case 90: return -std::numbers::pi / 2;
        case 180: return std::numbers::pi;
        case 270: return std::numbers::pi / 2;
        default: return 0.0;
    }
}

double wrapped(double a) {
    while (a > std::numbers::pi) a -= 2 * std::numbers::pi;
    while (a <= -std::numbers::pi) a += 2 * std::numbers::pi;
    return a;
}

}  // namespace

Laid_label lay_out_text(const Legend& legend, const Label_path& path) {
    Laid_label laid;
    const size_t g = legend.glyphs.size();
    const int64_t width = legend.text_width;
    if (g == 0 || path.segments.empty() || width <= 0 || path.length < width) return laid;
    const double reading = reading_angle(legend.screen_angle);
    // The run stands in the middle of the path, every glyph at its advance
    // from the one before: its chord joins the path's points at its start
    // and end advance.
    int64_t at = (int64_t(path.length) - width) / 2;
    std::vector<Label_point> near_side, far_side;
    near_side.reserve(g + 1);
    far_side.reserve(g + 1);
    laid.records.reserve(g);
    double previous = 0.0, cos_sum = 0.0, sin_sum = 0.0;
    Path_walker walker(path);
    for (size_t j = 0; j < g; ++j) {
        const int32_t adv = legend.glyphs[j].advance;
        size_t ka = 0, kb = 0;
        const Label_point a = walker.point_along(at, &ka);
        const Label_point b = walker.point_along(at + adv, &kb);
        at += adv;
        double direction;
        if (ka == kb) {
            const Label_segment& seg = path.segments[ka];
            direction = std::atan2(-(double(seg.y1) - seg.y0), double(seg.x1) - seg.x0);
        } else {
            // Across a joint the chord is shorter than the advance; folded
            // back on itself it no longer carries the glyph.
            const double chord = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
            if (chord * 2 < adv) return laid;
            direction = std::atan2(-(double(b.y) - a.y), double(b.x) - a.x);
        }
        const double lean = wrapped(direction - reading);
        if (std::fabs(lean) > max_lean) return laid;
        if (j > 0 && std::fabs(wrapped(direction - previous)) > max_glyph_turn) return laid;
        previous = direction;
        cos_sum += std::cos(lean);
        sin_sum += std::sin(lean);
        // The glyph's box stands on the chord's direction at a: its near side
        // half the height toward the top of the text.
        const int32_t ux = static_cast<int32_t>(std::lround(std::cos(direction) * 4096.0));
        const int32_t uy = static_cast<int32_t>(std::lround(-std::sin(direction) * 4096.0));
        const Label_point n = side_normal(ux, uy, legend.height / 2, Label_side::b);
        const Label_point end{static_cast<int32_t>(a.x + std::lround(std::cos(direction) * adv)),
                              static_cast<int32_t>(a.y - std::lround(std::sin(direction) * adv))};
        near_side.push_back({a.x + n.x, a.y + n.y});
        far_side.push_back({a.x - n.x, a.y - n.y});
        if (j + 1 == g) {
            near_side.push_back({end.x + n.x, end.y + n.y});
            far_side.push_back({end.x - n.x, end.y - n.y});
        }
        const int32_t tenths = static_cast<int32_t>(direction * 572.958);
        laid.records.push_back({legend.glyphs[j].code_point, tenths, a.x + n.x, a.y + n.y, legend.glyphs[j].fd});
    }
    std::vector<Label_point> ring = near_side;
    ring.insert(ring.end(), far_side.rbegin(), far_side.rend());
    ring.push_back(near_side.front());
    laid.outline = outline_of(path_from_points(ring));
    laid.ok = true;
    laid.score = cos_sum;
    laid.rise = sin_sum;
    return laid;
}

void commit_label(Legend& legend, Laid_label&& laid) {
    legend.glyph_records.insert(legend.glyph_records.end(), laid.records.begin(), laid.records.end());
    legend.placed_outlines.push_back(laid.outline.path);
}

bool lay_out_glyphs(Legend& legend, const Label_path& path, size_t) {
    Laid_label laid = lay_out_text(legend, path);
    if (!laid.ok) return false;
    commit_label(legend, std::move(laid));
    return true;
}

Laid_label lay_out_readable(const Legend& legend, const Label_path& candidate) {
    Laid_label fwd = lay_out_text(legend, candidate);
    Laid_label rev = lay_out_text(legend, reverse_path(candidate));
    if (!fwd.ok) return rev;
    if (!rev.ok) return fwd;
    // Both upright (a path across the reading direction): the one that
    // reads more along it, then the one that rises.
    constexpr double eps = 1e-6;
    if (fwd.score > rev.score + eps) return fwd;
    if (rev.score > fwd.score + eps) return rev;
    return fwd.rise >= rev.rise ? fwd : rev;
}

bool place_on_path(Legend& legend, const Label_path& candidate) {
    Laid_label laid = lay_out_readable(legend, candidate);
    if (!laid.ok) return false;
    commit_label(legend, std::move(laid));
    return true;
}

namespace {

bool same_text(const Legend& a, const Legend& b) {
    if (a.glyphs.size() != b.glyphs.size()) return false;
    for (size_t i = 0; i < a.glyphs.size(); ++i)
        if (a.glyphs[i].code_point != b.glyphs[i].code_point || a.glyphs[i].fd != b.glyphs[i].fd) return false;
    return true;
}

// A point label repeats one placed nearby with the same text (a stop on
// each side of a road, a square and its stop): the reader sees one.
bool repeats_nearby(const std::vector<std::unique_ptr<Legend>>& legends, size_t li) {
    const Legend& legend = *legends[li];
    if (legend.kind != Legend::point) return false;
    const auto& anchors = static_cast<const Point_legend&>(legend).anchors;
    if (anchors.empty()) return false;
    const double reach = 2.0 * legend.text_width;
    for (size_t other = 0; other < li; ++other) {
        const Legend& o = *legends[other];
        if (o.kind != Legend::point || o.placed_count == 0 || !same_text(o, legend)) continue;
        const auto& theirs = static_cast<const Point_legend&>(o).anchors;
        if (theirs.empty()) continue;
        if (std::hypot(double(theirs[0].x) - anchors[0].x, double(theirs[0].y) - anchors[0].y) < reach) return true;
    }
    return false;
}

}  // namespace

void place_legends(Legend_analyzer& analyzer, size_t first, size_t end) {
    auto& legends = analyzer.legends;
    const bool geographic = analyzer.analyze_strategy == analyze_geographic;
    end = std::min(end, legends.size());
    for (size_t li = first; li < end; ++li) {
        Legend& legend = *legends[li];
        const int32_t w = legend.text_width;
        // A text without width cannot be spread along a path.
        if (w <= 0) continue;
        if (repeats_nearby(legends, li)) continue;
        const Label_point* own_icon = nullptr;
        if (legend.kind == Legend::point && !static_cast<Point_legend&>(legend).anchors.empty())
            own_icon = &static_cast<Point_legend&>(legend).anchors.front();
        const uint32_t path_count = static_cast<uint32_t>(legend.candidate_paths.size());
        for (const Label_path& path : legend.candidate_paths) {
            if (path.length < w) continue;
            const size_t n = path.points.size();
            uint32_t q = static_cast<uint32_t>(legend.max_names) / path_count;
            const int32_t f = path.length / w;
            if (int64_t(q) > int64_t(f) - 1) q = static_cast<uint32_t>(f - 1);
            if (q == 0) q = 1;
            const uint32_t spacing = static_cast<uint32_t>(path.length) / (q + 1);
            // The start segment: the first whose running length reaches
            // spacing - W/2.
            size_t o = 0;
            {
                const uint32_t reach = spacing - static_cast<uint32_t>(w / 2);
                uint32_t sum = 0;
                for (size_t k = 0; k < path.segments.size(); ++k) {
                    o = k;
                    sum += static_cast<uint32_t>(path.segments[k].length);
                    if (sum >= reach) break;
                }
            }
            if (o + 1 >= n) continue;
            while (static_cast<uint32_t>(legend.placed_count) < static_cast<uint32_t>(legend.max_names)) {
                Label_path window;
                size_t j = o;
                bool accepted = false;
                while (!accepted && j < n) {
                    Label_path shaped;
                    for (;;) {
                        if (j < n) path_add_point(window, path.points[j]);
                        ++j;
                        if (j >= n) break;
                        const int32_t length = geographic ? (shaped = shape_geographic(window)).length : window.length;
                        if (length > w) break;
                    }
                    const Label_path& candidate = geographic ? (shaped = shape_geographic(window)) : window;
                    if (candidate.length < w) continue;
                    // A label that cannot be laid here, or meets a box
                    // reserved before, waits for a longer window: the text
                    // moves along with the window's middle.
                    Laid_label laid = lay_out_readable(legend, candidate);
                    if (laid.ok && analyzer.is_free(laid.outline, own_icon)) {
                        analyzer.reserve_label(laid.outline);
                        commit_label(legend, std::move(laid));
                        accepted = true;
                        o = j - 1;
                    }
                }
                if (accepted) ++legend.placed_count;
                uint32_t sum = 0;
                const uint32_t gap = spacing - static_cast<uint32_t>(w);
                do {
                    if (o + 1 < n) sum += static_cast<uint32_t>(path.segments[o].length);
                    ++o;
                } while (o + 1 < n && sum < gap);
                if (o + 1 >= n) break;
            }
        }
    }
}

void collect_placed_glyphs(Legend_analyzer& analyzer) {
    analyzer.glyph_records.reserve(1000);
    for (const auto& legend : analyzer.legends)
        analyzer.glyph_records.insert(analyzer.glyph_records.end(), legend->glyph_records.begin(),
                                      legend->glyph_records.end());
}

namespace {

// Equal ranks keep the order in which they were exported, at any length.
void sort_by_rank(std::vector<std::unique_ptr<Legend>>& legends, size_t first) {
    std::stable_sort(legends.begin() + static_cast<std::ptrdiff_t>(first), legends.end(),
                     [](const std::unique_ptr<Legend>& a, const std::unique_ptr<Legend>& b) { return a->rank > b->rank; });
}

}  // namespace

void Legend_analyzer::place(int32_t strategy) {
    analyze_strategy = strategy;
    placed_through = std::min(placed_through, legends.size());
    sort_by_rank(legends, placed_through);
    place_legends(*this, placed_through);
    placed_through = legends.size();
}

void Legend_analyzer::place_above(int32_t rank) {
    placed_through = std::min(placed_through, legends.size());
    sort_by_rank(legends, placed_through);
    size_t end = placed_through;
    while (end < legends.size() && static_cast<int64_t>(legends[end]->rank) > rank) ++end;
    place_legends(*this, placed_through, end);
    placed_through = end;
}

Shared_ptr<Placed_glyph_lists> calculate_legend_placement(Text_context& context, int32_t strategy) {
    Shared_ptr<Placed_glyph_lists> result(new Placed_glyph_lists);
    Legend_analyzer* px = context.analyzer.get();
    NAVCORE_ASSERT(px != 0);
    Perf_timer placing, converting;
    px->place(strategy);
    collect_placed_glyphs(*px);
    result->emplace_back();
    std::vector<Placed_glyph>& glyphs = result->back();
    glyphs.reserve(px->glyph_records.size());
    const int64_t picture_height = (int64_t(context.viewport_rect[3]) - context.viewport_rect[1]) * 64;
    for (const Glyph_record& r : px->glyph_records)
        glyphs.push_back({r.x, static_cast<int32_t>(picture_height - r.y), static_cast<float>(r.angle) * 0.0017453294f,
                          r.code_point, r.fd});
    const double total = timer_ms(context.timer), a = timer_ms(placing), b = timer_ms(converting);
    platform::log_printf("calculate_legend_placement(): elapsed %.2f (%d events)/%.2f/%.2f (total %.2f) ms", total,
                         static_cast<int>(context.timer.count), a, b, total + a + b);
    return result;
}

}  // namespace navcore
