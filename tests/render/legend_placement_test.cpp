// The legend placement: ranks and creation order, spacing along lines,
// collisions with earlier labels (a legend's own included), the glyph
// layout round bends, the conversion to the target's frame, the text fit
// in constant memory, and a property test over random label sets.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <stdexcept>

#include "navcore/legendmgr/legend_placement.h"
#include "navcore/render/render_parts.h"
#include "support/log_capture.h"

namespace {

using navcore::Label_path;
using navcore::Label_point;
using navcore::Legend;
using navcore::Legend_analyzer;
using navcore::Legend_spec;
using navcore::path_from_points;

// Stands for a text style; the placement only passes it on.
const navcore::Font_descriptor* const style = reinterpret_cast<const navcore::Font_descriptor*>(uintptr_t(0x1000));

Legend_spec line_spec(std::vector<Label_path> paths, int glyphs, int32_t advance, uint32_t rank = 1, int32_t max_names = 1,
                      int32_t height = 640) {
    Legend_spec spec;
    spec.paths = std::move(paths);
    for (int i = 0; i < glyphs; ++i) spec.glyphs.push_back({uint32_t('A' + i), {}, style, advance});
    spec.height = height;
    spec.rank = rank;
    spec.max_names = max_names;
    return spec;
}

struct Frame {
    Frame() {
        context.viewport_rect[2] = 640;
        context.viewport_rect[3] = 480;
        const int32_t rect[4] = {0, 0, 640 * 64, 480 * 64};
        context.analyzer = navcore::Shared_ptr<Legend_analyzer>(new Legend_analyzer(rect, 0.0f));
    }
    Legend_analyzer& analyzer() { return *context.analyzer; }
    navcore::Text_context context;
};

Label_path straight(int32_t x0, int32_t y, int32_t x1) { return path_from_points({{x0, y}, {x1, y}}); }

TEST(LegendPlacement, NothingToPlace) {
    Frame f;
    auto result = navcore::calculate_legend_placement(f.context, navcore::analyze_city);
    ASSERT_EQ(result->size(), 1u);
    EXPECT_TRUE(result->front().empty());

    Frame g;
    g.analyzer().add_line_legend(line_spec({straight(0, 6400, 20000)}, 3, 640, 1, 0));       // max names 0
    g.analyzer().add_line_legend(line_spec({straight(0, 9600, 1000)}, 3, 640, 1, 3));        // shorter than its text
    g.analyzer().add_line_legend(line_spec({path_from_points({{5, 5}})}, 1, 640, 1, 3));     // one point
    g.analyzer().add_line_legend(line_spec({straight(0, 12800, 20000)}, 3, 0, 1, 3));        // a text of width 0
    g.analyzer().add_line_legend(line_spec({straight(0, 16000, 20000)}, 0, 640, 1, 3));      // no text
    EXPECT_TRUE(navcore::calculate_legend_placement(g.context, navcore::analyze_city)->front().empty());
    for (const auto& legend : g.analyzer().legends) EXPECT_EQ(legend->placed_count, 0);
}

TEST(LegendPlacement, OneSegmentCentresItsLabel) {
    Frame f;
    // 3 glyphs of 10 px on a 100 px segment at y = 100 px.
    f.analyzer().add_line_legend(line_spec({straight(640, 6400, 7040)}, 3, 640));
    navcore::place_legends(f.analyzer());
    const auto& records = f.analyzer().legends[0]->glyph_records;
    ASSERT_EQ(records.size(), 3u);
    // Offset (length - W) / 2 = (6400 - 1920) / 2; the near side is half
    // the height above the path.
    EXPECT_EQ(records[0].x, 640 + (6400 - 1920) / 2);
    EXPECT_EQ(records[0].y, 6400 - 320);
    EXPECT_EQ(records[0].angle, 0);
    // Glyphs follow each other at their advance.
    EXPECT_EQ(records[1].x, records[0].x + 640);
    EXPECT_EQ(records[2].x, records[0].x + 2 * 640);
    EXPECT_EQ(f.analyzer().legends[0]->placed_outlines.size(), 1u);
}

TEST(LegendPlacement, APathBetweenOneAndTwoWidthsCarriesOneLabel) {
    Frame f;
    // Eight segments of 500 (4000 long); a text 2500 wide; five allowed.
    std::vector<Label_point> points;
    for (int i = 0; i <= 8; ++i) points.push_back({1000 + 500 * i, 6400});
    f.analyzer().add_line_legend(line_spec({path_from_points(points)}, 5, 500, 1, 5));
    navcore::place_legends(f.analyzer());
    const Legend& legend = *f.analyzer().legends[0];
    EXPECT_EQ(legend.placed_count, 1);
    ASSERT_EQ(legend.glyph_records.size(), 5u);
    // The start segment is the first whose running length reaches
    // 4000 / 2 - 2500 / 2 = 750: segment 1, from x = 1500. The window grows
    // to x = 4500, and the text stands in its middle.
    EXPECT_EQ(legend.glyph_records[0].x, 1500 + (3000 - 2500) / 2);
}

TEST(LegendPlacement, EarlierLabelsAreObstacles) {
    // Equal ranks on one path: the first exported wins, also beyond 28
    // legends; a higher rank goes first whatever its place in the list.
    for (int count : {2, 40}) {
        Frame f;
        for (int i = 0; i < count; ++i) f.analyzer().add_line_legend(line_spec({straight(0, 6400, 12800)}, 3, 640, 5));
        navcore::place_legends(f.analyzer());  // unsorted: export order
        Frame g;
        for (int i = 0; i < count; ++i) g.analyzer().add_line_legend(line_spec({straight(0, 6400, 12800)}, 3, 640, 5));
        const Legend* first = g.analyzer().legends[0].get();
        g.analyzer().add_line_legend(line_spec({straight(0, 6400, 12800)}, 2, 640, 9));
        const Legend* high = g.analyzer().legends.back().get();
        g.analyzer().place(navcore::analyze_city);
        EXPECT_EQ(g.analyzer().legends[0].get(), high);
        EXPECT_EQ(g.analyzer().legends[1].get(), first) << count;
        EXPECT_EQ(high->placed_count, 1);
        for (size_t i = 1; i < g.analyzer().legends.size(); ++i)
            EXPECT_EQ(g.analyzer().legends[i]->placed_count, 0) << count << " #" << i;
        EXPECT_EQ(f.analyzer().legends[0]->placed_count, 1) << count;
        for (int i = 1; i < count; ++i) EXPECT_EQ(f.analyzer().legends[size_t(i)]->placed_count, 0) << count << " #" << i;
    }
    // Its own earlier label blocks a legend's second label on the same line.
    Frame own;
    own.analyzer().add_line_legend(line_spec({straight(0, 6400, 12800), straight(0, 6400, 12800)}, 3, 640, 1, 2));
    navcore::place_legends(own.analyzer());
    EXPECT_EQ(own.analyzer().legends[0]->placed_count, 1);
    // Two parallel lines far apart both get theirs.
    Frame apart;
    apart.analyzer().add_line_legend(line_spec({straight(0, 6400, 12800), straight(0, 19200, 12800)}, 3, 640, 1, 2));
    navcore::place_legends(apart.analyzer());
    EXPECT_EQ(apart.analyzer().legends[0]->placed_count, 2);
}

// The glyphs of one label along its path, in 26.6 legend space (y down).
struct Laid_case {
    const char* name;
    std::vector<Label_point> path;
    bool laid;
    bool reads_from_end;  // the path runs right to left: laid on its reverse
};

// A label reads as one run when each glyph starts where the one before
// ends (at its advance along the path), no glyph leans past upright, and
// neighbouring glyphs turn by little.
void expect_one_readable_run(const Legend& legend, const char* name) {
    const auto& r = legend.glyph_records;
    ASSERT_EQ(r.size(), legend.glyphs.size()) << name;
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_LE(std::abs(r[i].angle), 900 + 35) << name << " glyph " << i << " leans past upright";
        if (i == 0) continue;
        // The glyphs' feet on the path (the corner less half the height
        // toward the top of the text) lie one advance apart: no gaps, no
        // overlaps, the whole text one run.
        auto foot = [&](const navcore::Glyph_record& g) {
            const double t = g.angle * M_PI / 1800, d = legend.height / 2;
            return std::pair{g.x + std::sin(t) * d, g.y + std::cos(t) * d};
        };
        const auto [x0, y0] = foot(r[i - 1]);
        const auto [x1, y1] = foot(r[i]);
        const double advance = legend.glyphs[i - 1].advance;
        EXPECT_NEAR(std::hypot(x1 - x0, y1 - y0), advance, advance * 0.02 + 3) << name << " glyph " << i;
        EXPECT_LE(std::abs(r[i].angle - r[i - 1].angle), 350) << name << " glyph " << i;
        // Each glyph stands ahead of the last in the direction it is written.
        const double a = r[i - 1].angle * M_PI / 1800;
        EXPECT_GT((r[i].x - r[i - 1].x) * std::cos(a) - (r[i].y - r[i - 1].y) * std::sin(a), 0) << name << " glyph " << i;
    }
}

TEST(LegendPlacement, LabelsAlongPathsAreWholeAndUprightOrNotLaid) {
    // Eight glyphs of 8 px, 12 px high: 512 wide in 26.6.
    const Laid_case cases[] = {
        {"straight", {{0, 3200}, {8000, 3200}}, true, false},
        {"straight, falling", {{0, 0}, {6000, 6000}}, true, false},
        {"gentle bend", {{0, 3200}, {1500, 3200}, {3000, 3000}, {4500, 2600}, {6000, 2000}}, true, false},
        {"gentle bend, many points",
         {{0, 3200}, {700, 3200}, {1400, 3190}, {2100, 3170}, {2800, 3140}, {3500, 3100}, {4200, 3050}, {4900, 2990},
          {5600, 2920}},
         true, false},
        {"right to left", {{8000, 3200}, {0, 3200}}, true, true},
        {"right to left, climbing", {{6000, 1000}, {3000, 1800}, {0, 2200}}, true, true},
        {"straight up", {{1000, 8000}, {1000, 0}}, true, false},
        {"hairpin", {{0, 3200}, {3000, 3200}, {0, 3700}}, false, false},
        {"right angle", {{0, 3200}, {3000, 3200}, {3000, 0}}, false, false},
        {"zigzag", {{0, 3200}, {600, 2200}, {1200, 3200}, {1800, 2200}, {2400, 3200}, {3000, 2200}}, false, false},
    };
    for (const Laid_case& c : cases) {
        Frame f;
        f.analyzer().add_line_legend(line_spec({}, 8, 64 * 8, 1, 1, 12 * 64));
        Legend& legend = *f.analyzer().legends[0];
        const Label_path path = path_from_points(c.path);
        ASSERT_EQ(navcore::place_on_path(legend, path), c.laid) << c.name;
        if (!c.laid) {
            EXPECT_TRUE(legend.glyph_records.empty()) << c.name;
            EXPECT_TRUE(legend.placed_outlines.empty()) << c.name;
            continue;
        }
        expect_one_readable_run(legend, c.name);
        // The run stands on the path: the first glyph's box corner lies half
        // the height from the path's point at (length - W) / 2 from the end
        // it is read from.
        const Label_path read = c.reads_from_end ? navcore::reverse_path(path) : path;
        const Label_point start = navcore::point_along(read, (read.length - legend.text_width) / 2);
        const auto& first = legend.glyph_records.front();
        EXPECT_NEAR(std::hypot(double(first.x) - start.x, double(first.y) - start.y), 6 * 64, 3) << c.name;
        // The near side is above the path on the picture (y smaller).
        if (std::string(c.name) != "straight up") {
            EXPECT_LT(first.y, start.y) << c.name;
        }
        // Vertical text reads upward, turned a quarter counter-clockwise.
        if (std::string(c.name) == "straight up") {
            EXPECT_EQ(first.angle, 900);
        }
    }
}

TEST(LegendPlacement, LabelsKeepOffEachOtherAndOffIcons) {
    // A point label wholly inside a long line label's box: no edges cross,
    // still the second is not placed.
    Frame f;
    f.analyzer().add_line_legend(line_spec({straight(0, 6400, 64 * 300)}, 30, 640, 5, 1, 32 * 64));
    Legend_spec point;
    point.points = {{64 * 150, 6400}};
    for (int i = 0; i < 2; ++i) point.glyphs.push_back({uint32_t('a' + i), {}, style, 320});
    point.height = 640;
    point.rank = 1;
    point.max_names = 1;
    f.analyzer().add_point_legend(point);
    f.analyzer().place(navcore::analyze_city);
    EXPECT_EQ(f.analyzer().legends[0]->placed_count, 1);
    EXPECT_EQ(f.analyzer().legends[1]->placed_count, 0);

    // An icon's box keeps line labels away; the label of the icon's own
    // point may stand beside it; a second icon over the first is refused.
    Frame g;
    const Label_point icon{64 * 100, 6400};
    ASSERT_TRUE(g.analyzer().reserve_icon(icon, icon.x - 320, icon.y - 320, icon.x + 320, icon.y + 320));
    EXPECT_FALSE(g.analyzer().reserve_icon({icon.x + 200, icon.y}, icon.x - 120, icon.y - 320, icon.x + 520, icon.y + 320));
    g.analyzer().add_line_legend(line_spec({straight(64 * 80, 6400, 64 * 120)}, 3, 640));
    Legend_spec own = point;
    own.points = {icon};
    own.place_strategy = 0;  // centred on its point, over its own icon: it would hide the point
    g.analyzer().add_point_legend(own);
    own.place_strategy = 2;  // to the right, reaching into its icon's box only
    own.glyphs[0].code_point = 'r';
    g.analyzer().add_point_legend(own);
    Legend_spec other = own;
    other.points = {{icon.x + 64, icon.y + 64}};
    other.glyphs[0].code_point = 'x';
    g.analyzer().add_point_legend(other);
    g.analyzer().place(navcore::analyze_city);
    EXPECT_EQ(g.analyzer().legends[0]->placed_count, 0);  // the line through the icon
    EXPECT_EQ(g.analyzer().legends[1]->placed_count, 0);  // over its own point
    EXPECT_EQ(g.analyzer().legends[2]->placed_count, 1);  // beside its own point
    EXPECT_EQ(g.analyzer().legends[3]->placed_count, 0);  // over another's icon and label

    // The same text at two points close together is shown once, though
    // the labels' boxes would not meet; far apart it is shown at both.
    for (const auto& [dx, placed] : {std::pair{64 * 20, 0}, std::pair{64 * 200, 1}}) {
        Frame h;
        Legend_spec a = point;
        for (auto& glyph : a.glyphs) glyph.advance = 640;
        a.points = {{64 * 100, 64 * 100}};
        h.analyzer().add_point_legend(a);
        a.points = {{64 * 100 + dx, 64 * 100 + 64 * 20}};
        h.analyzer().add_point_legend(a);
        h.analyzer().place(navcore::analyze_city);
        EXPECT_EQ(h.analyzer().legends[0]->placed_count, 1);
        EXPECT_EQ(h.analyzer().legends[1]->placed_count, placed) << dx;
    }

    // Names that outrank the icons go down first and keep the icons off;
    // the rest are placed later, once, and keep off the icons drawn.
    Frame k;
    k.analyzer().add_line_legend(line_spec({straight(64 * 50, 64 * 200, 64 * 150)}, 3, 640, 1));
    Legend_spec town = point;
    town.points = {{64 * 100, 64 * 100}};
    town.place_strategy = 0;
    town.rank = 5;
    k.analyzer().add_point_legend(town);
    k.analyzer().place_above(2);
    const Legend& placed_town = *k.analyzer().legends[0];
    const Legend& street = *k.analyzer().legends[1];
    ASSERT_EQ(placed_town.rank, 5u);
    EXPECT_EQ(placed_town.placed_count, 1);
    EXPECT_EQ(street.placed_count, 0);
    EXPECT_FALSE(k.analyzer().reserve_icon({64 * 100, 64 * 100}, 64 * 95, 64 * 95, 64 * 105, 64 * 105));
    EXPECT_TRUE(k.analyzer().reserve_icon({64 * 100, 64 * 200}, 64 * 95, 64 * 195, 64 * 105, 64 * 205));
    k.analyzer().place(navcore::analyze_city);
    EXPECT_EQ(placed_town.placed_count, 1);
    EXPECT_EQ(street.placed_count, 0);  // through the icon
}

TEST(LegendPlacement, OutputIsInTheTargetsFrame) {
    Frame f;
    // A line rising to the right in the picture (y falls in legend space).
    f.analyzer().add_line_legend(line_spec({path_from_points({{640, 12800}, {12800, 6400}})}, 3, 640));
    auto result = navcore::calculate_legend_placement(f.context, navcore::analyze_city);
    const auto& records = f.analyzer().glyph_records;
    ASSERT_EQ(records.size(), 3u);
    ASSERT_EQ(result->size(), 1u);
    ASSERT_EQ(result->front().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const navcore::Placed_glyph& g = result->front()[i];
        EXPECT_EQ(g.x, records[i].x);
        EXPECT_EQ(g.y, 480 * 64 - records[i].y);
        EXPECT_EQ(g.angle, float(records[i].angle) * 0.0017453294f);
        EXPECT_EQ(g.code_point, records[i].code_point);
        EXPECT_EQ(g.fd, style);
    }
    EXPECT_GT(records[0].angle, 0);  // counter-clockwise on the picture
    EXPECT_EQ(records[0].angle, int32_t(-std::atan(double(-6400.0f / 12160.0f)) * 572.958));

    navcore::Text_context none;
    EXPECT_THROW(navcore::calculate_legend_placement(none, 1), navcore::E_assertion_failed);
}

TEST(LegendPlacement, AnalyzeStrategyNames) {
    navtest::LogCapture log;
    EXPECT_EQ(navcore::get_AnalyzeStrategy("city"), 1);
    EXPECT_EQ(navcore::get_AnalyzeStrategy("geographic"), 0);
    EXPECT_FALSE(log.contains("invalid argument"));
    EXPECT_EQ(navcore::get_AnalyzeStrategy("Geographic"), 0);
    EXPECT_TRUE(log.contains("get_AnalyzeStrategy(Geographic): invalid argument"));
    EXPECT_EQ(navcore::get_AnalyzeStrategy("City"), 0);
}

// The fit as first described: every window listed, then the best taken.
navcore::Text_fit fit_by_window_list(const Label_path& path, int32_t width) {
    struct Window {
        int64_t score;
    };
    std::vector<Window> windows;
    const auto& segs = path.segments;
    for (size_t s = 0; s < segs.size(); ++s) {
        int64_t rem = width, acc = 0, score = 0;
        for (size_t k = s; k < segs.size(); ++k) {
            acc += 2 * (int64_t(segs[k].x1) - segs[k].x0);
            score = acc / int64_t(k - s + 1);
            rem -= segs[k].length;
            if (rem < 0) break;
        }
        if (rem <= 0) windows.push_back({score});
    }
    navcore::Text_fit fit;
    for (const Window& w : windows)
        if (!fit.fits || w.score > fit.score) fit = {true, static_cast<int32_t>(w.score)};
    return fit;
}

TEST(LegendPlacement, TextFitKeepsOnlyTheBestWindow) {
    std::mt19937 rng(5);
    for (int round = 0; round < 500; ++round) {
        std::vector<Label_point> points{{int32_t(rng() % 40000), int32_t(rng() % 30000)}};
        const int segments = 1 + int(rng() % 50);
        for (int i = 0; i < segments; ++i)
            points.push_back({points.back().x + int32_t(rng() % 2001) - 1000, points.back().y + int32_t(rng() % 2001) - 1000});
        const Label_path path = path_from_points(points);
        const int32_t width = 1 + int32_t(rng() % 8000);
        const auto fast = navcore::fit_text(path, width, 0.0f);
        const auto full = fit_by_window_list(path, width);
        ASSERT_EQ(fast.fits, full.fits) << round;
        if (full.fits) ASSERT_EQ(fast.score, full.score) << round;
    }
    // A river of 5,000 segments.
    std::vector<Label_point> river;
    for (int i = 0; i <= 5000; ++i) river.push_back({i * 64, 10000 + (i % 7) * 30});
    const auto fit = navcore::fit_text(path_from_points(river), 640 * 64, 0.0f);
    EXPECT_TRUE(fit.fits);
    EXPECT_GT(fit.score, 0);
    // Screen angles other than quarter turns are refused.
    EXPECT_THROW(navcore::fit_text(path_from_points(river), 640, 0.3f), navcore::E_assertion_failed);
}

// 50 random point and line legends in a 640 x 480 view.
void random_legends(Legend_analyzer& a, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int i = 0; i < 50; ++i) {
        Legend_spec spec;
        const int glyphs = 1 + int(rng() % 12);
        for (int g = 0; g < glyphs; ++g) spec.glyphs.push_back({uint32_t('a' + g), {}, style, int32_t(300 + rng() % 500)});
        spec.height = int32_t(600 + rng() % 400);
        spec.rank = rng() % 4;
        spec.max_names = int32_t(rng() % 4);
        if (rng() % 2) {
            spec.points = {{int32_t(rng() % (640 * 64)), int32_t(rng() % (480 * 64))}};
            spec.place_strategy = int32_t(rng() % 5);
            a.add_point_legend(spec);
        } else {
            const int paths = 1 + int(rng() % 3);
            for (int p = 0; p < paths; ++p) {
                std::vector<Label_point> pts{{int32_t(rng() % (640 * 64)), int32_t(rng() % (480 * 64))}};
                const int n = 1 + int(rng() % 20);
                for (int k = 0; k < n; ++k)
                    pts.push_back({pts.back().x + int32_t(rng() % 6401) - 3200, pts.back().y + int32_t(rng() % 6401) - 3200});
                spec.paths.push_back(path_from_points(pts));
            }
            a.add_line_legend(spec);
        }
    }
}

TEST(LegendPlacement, RandomSetsPlaceWithinTheirLimitsAndRepeatably) {
    int range_errors = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        for (int strategy : {navcore::analyze_geographic, navcore::analyze_city}) {
            std::vector<std::vector<navcore::Placed_glyph>> runs;
            for (int run = 0; run < 2; ++run) {
                Frame f;
                random_legends(f.analyzer(), seed);
                try {
                    auto result = navcore::calculate_legend_placement(f.context, strategy);
                    runs.push_back(result->front());
                } catch (const std::range_error& e) {
                    ASSERT_EQ(strategy, navcore::analyze_geographic) << seed;
                    const std::string what = e.what();
                    ASSERT_TRUE(what == "fixmul" || what == "fixdiv") << what;
                    ++range_errors;
                    runs.emplace_back();
                    continue;
                }
                for (const auto& legend : f.analyzer().legends) {
                    ASSERT_LE(uint32_t(legend->placed_count), uint32_t(legend->max_names)) << seed;
                    ASSERT_EQ(legend->glyph_records.size(), size_t(legend->placed_count) * legend->glyphs.size()) << seed;
                }
            }
            ASSERT_EQ(runs[0].size(), runs[1].size()) << seed;
            for (size_t i = 0; i < runs[0].size(); ++i) {
                ASSERT_EQ(runs[0][i].x, runs[1][i].x) << seed;
                ASSERT_EQ(runs[0][i].y, runs[1][i].y) << seed;
                ASSERT_EQ(runs[0][i].angle, runs[1][i].angle) << seed;
                ASSERT_EQ(runs[0][i].code_point, runs[1][i].code_point) << seed;
            }
        }
    }
    RecordProperty("range_errors", range_errors);
}

}  // namespace
