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

Label_point point_on(const Label_segment& s, float t) {
    return {static_cast<int32_t>(static_cast<float>(s.x0) + static_cast<float>(s.x1 - s.x0) * t),
            static_cast<int32_t>(static_cast<float>(s.y0) + static_cast<float>(s.y1 - s.y0) * t)};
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

bool lay_out_glyphs(Legend& legend, const Label_path& path, size_t i0) {
    const auto& segs = path.segments;
    const size_t m = segs.size(), g = legend.glyphs.size();
    const int32_t height = legend.height;
    int32_t offset = m == 1 ? (path.length - legend.text_width) / 2 : 0;
    size_t i = i0, j = 0;
    Label_path previous_box;
    std::vector<Label_point> near_side, far_side;
    std::vector<Glyph_record> records;
    records.reserve(g);
    bool down = i < m && segs[i].x1 < segs[i].x0;
    while (j < g && i < m) {
        if (offset == 0) down = segs[i].x1 < segs[i].x0;
        const Label_segment& seg = segs[i];
        const int32_t len = seg.length;
        const int32_t adv = legend.glyphs[j].advance;
        const Label_point a = point_on(seg, static_cast<float>(offset) / static_cast<float>(len));
        const Label_point b = point_on(seg, static_cast<float>(offset + adv) / static_cast<float>(len));
        Label_path box = glyph_box(a, b, height);
        if (paths_intersect(box, previous_box)) {
            const int32_t step = static_cast<int32_t>(static_cast<uint32_t>(adv) >> 2);
            offset += step != 0 ? step : 2;
            if (offset > len) {
                ++i;
                offset = 0;
            }
            continue;
        }
        const Label_point n = side_normal(b.x - a.x, b.y - a.y, height / 2, Label_side::b);
        const Label_point near_a{a.x + n.x, a.y + n.y}, near_b{b.x + n.x, b.y + n.y};
        const Label_point far_a{a.x - n.x, a.y - n.y}, far_b{b.x - n.x, b.y - n.y};
        previous_box = std::move(box);
        const float slope = static_cast<float>(seg.y1 - seg.y0) / static_cast<float>(seg.x1 - seg.x0);
        // A segment between equal points has no slope: read it as level.
        const double rise = std::isnan(slope) ? 0.0 : std::atan(static_cast<double>(slope));
        const int32_t angle = static_cast<int32_t>((down ? 1800.0 : 0.0) - rise * 572.958);
        records.push_back({legend.glyphs[j].code_point, angle, near_a.x, near_a.y, legend.glyphs[j].fd});
        if (j == 0) {
            near_side.push_back(near_a);
            far_side.push_back(far_a);
        }
        if (j == g - 1) {
            near_side.push_back(near_b);
            far_side.push_back(far_b);
        }
        if (len < adv + offset) {
            near_side.push_back(near_a);
            near_side.push_back(near_b);
            far_side.push_back(far_a);
            far_side.push_back(far_b);
            ++j;
            offset = 0;
            ++i;
        } else {
            ++j;
            offset += adv + static_cast<int32_t>(static_cast<uint32_t>(adv) >> 3);
        }
    }
    if (j < g || g == 0) return false;
    legend.glyph_records.insert(legend.glyph_records.end(), records.begin(), records.end());
    far_side.push_back(near_side.front());
    near_side.insert(near_side.end(), far_side.rbegin(), far_side.rend());
    legend.placed_outlines.push_back(path_from_points(near_side));
    return true;
}

bool place_on_path(Legend& legend, const Label_path& candidate) {
    const Label_path reversed = reverse_path(candidate);
    const Text_fit fwd = fit_text(candidate, legend.text_width, legend.screen_angle);
    const Text_fit rev = fit_text(reversed, legend.text_width, legend.screen_angle);
    const Label_path* chosen = nullptr;
    if (fwd.fits && rev.fits)
        chosen = fwd.score > rev.score ? &candidate : &reversed;
    else if (fwd.fits && fwd.score >= 0)
        chosen = &candidate;
    else if (rev.fits && rev.score >= 0)
        chosen = &reversed;
    if (!chosen) return false;
    return lay_out_glyphs(legend, *chosen, 0);
}

void place_legends(Legend_analyzer& analyzer) {
    auto& legends = analyzer.legends;
    const bool geographic = analyzer.analyze_strategy == analyze_geographic;
    for (size_t li = 0; li < legends.size(); ++li) {
        Legend& legend = *legends[li];
        const int32_t w = legend.text_width;
        // A text without width cannot be spread along a path.
        if (w <= 0) continue;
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
                    const Label_path band = label_band(candidate, legend.height);
                    bool collides = false;
                    for (size_t other = 0; other <= li && !collides; ++other)
                        for (const Label_path& outline : legends[other]->placed_outlines)
                            if (paths_intersect(band, outline)) {
                                collides = true;
                                break;
                            }
                    if (!collides) {
                        accepted = place_on_path(legend, candidate);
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

void Legend_analyzer::place(int32_t strategy) {
    analyze_strategy = strategy;
    // Equal ranks keep the order in which they were exported, at any length.
    std::stable_sort(legends.begin(), legends.end(),
                     [](const std::unique_ptr<Legend>& a, const std::unique_ptr<Legend>& b) { return a->rank > b->rank; });
    place_legends(*this);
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
