// The label export: which objects get legends, where point and area labels
// are anchored in legend space, how lines are thinned and cut into runs,
// and the per-render limit of point labels per name.
#include <gtest/gtest.h>

#include "navcore/interior_point.h"
#include "navcore/legendmgr/label_export.h"
#include "navcore/legendmgr/legend_analyzer.h"
#include "navcore/render/render_parts.h"
#include "navcore/render/text_drawing.h"
#include "text_canvas.h"

namespace {

using navcore::Label_export_input;
using navcore::Label_point;
using navcore::Tagged_path_storage;

struct Export_fixture : ::testing::Test {
    Export_fixture() {
        context.viewport_rect[2] = 320;
        context.viewport_rect[3] = 240;
        context.font_manager = &fonts;
        const int32_t rect[4] = {0, 0, 320 * 64, 240 * 64};
        context.analyzer = navcore::Shared_ptr<navcore::Legend_analyzer>(new navcore::Legend_analyzer(rect, 0.0f));
        in.points = &points;
        in.polylines = &lines;
        in.polygons = &polygons;
        in.text = "Main";
        in.style = &style;
        in.place_strategy = 0;
        in.label_rect[2] = 320;
        in.label_rect[3] = 240;
        in.mode_legends = in.layer_legends = true;
        in.rank = 2;
        in.max_names = 1;
        in.context = &context;
        in.names = &names;
    }
    std::vector<std::unique_ptr<navcore::Legend>>& legends() { return context.analyzer->legends; }
    void clear() {
        points.remove_all();
        lines.remove_all();
        polygons.remove_all();
    }

    texttest::Program_folder folder;
    navcore::Font_manager fonts;
    navcore::Font_descriptor style{fonts.get_font("", 0), 12, navcore::Rgba_colour(), false, false, navcore::Rgba_colour(), true, 54};
    navcore::Text_context context;
    navcore::Exported_name_table names;
    Tagged_path_storage points, lines, polygons;
    Label_export_input in;
};

TEST_F(Export_fixture, PointsInTheLabelRectangleGetAnchoredLegends) {
    EXPECT_EQ(navcore::legend_space_point(context, 10.0f, 20.0f), (Label_point{640, 14080}));
    points.move_to(10.0, 20.0);
    points.move_to(320.7, 100.0);  // 320 after truncation: inside
    points.move_to(321.0, 100.0);  // outside
    points.move_to(50.0, -0.5);    // 0 after truncation: inside
    in.text = "Pier";
    navcore::export_point_object(in);
    // Two labels per name and render: the third point is refused.
    ASSERT_EQ(legends().size(), 2u);
    const auto& first = static_cast<const navcore::Point_legend&>(*legends()[0]);
    EXPECT_EQ(first.anchors.front(), (Label_point{640, 14080}));
    EXPECT_EQ(first.kind, navcore::Legend::point);
    EXPECT_EQ(first.rank, 2u);
    EXPECT_EQ(first.height, 12 * 64);
    ASSERT_EQ(first.glyphs.size(), 4u);
    EXPECT_EQ(first.glyphs[0].code_point, uint32_t('P'));
    EXPECT_EQ(first.glyphs[0].fd, &style);
    EXPECT_EQ(first.glyphs[0].advance, fonts.get_glyph_advance(*style.font, 12, 'P'));
    EXPECT_EQ(static_cast<const navcore::Point_legend&>(*legends()[1]).anchors.front(), (Label_point{20525, 8960}));
    EXPECT_EQ(names.at(navcore::String("Pier")), 2);

    // Further objects of that name: no point label, but lines still get one.
    clear();
    points.move_to(100.0, 100.0);
    navcore::export_point_object(in);
    EXPECT_EQ(legends().size(), 2u);
    clear();
    lines.move_to(10.0, 100.0);
    lines.line_to(300.0, 100.0);
    navcore::export_point_object(in);
    ASSERT_EQ(legends().size(), 3u);
    EXPECT_EQ(legends()[2]->kind, navcore::Legend::line);
}

TEST_F(Export_fixture, ObjectsThatGetNoLegends) {
    points.move_to(10.0, 10.0);
    struct Row {
        const char* name;
        std::function<void(Label_export_input&)> change;
    } rows[] = {
        {"legends off in the display mode", [](Label_export_input& i) { i.mode_legends = false; }},
        {"legends off in the layer", [](Label_export_input& i) { i.layer_legends = false; }},
        {"no text style", [](Label_export_input& i) { i.style = nullptr; }},
        {"no name", [](Label_export_input& i) { i.text = ""; }},
    };
    for (const auto& row : rows) {
        Label_export_input changed = in;
        row.change(changed);
        navcore::export_point_object(changed);
        EXPECT_TRUE(legends().empty()) << row.name;
    }
    navcore::Font_descriptor tiny(style.font, 1, {}, false, false, {}, false, 54);
    in.style = &tiny;
    navcore::export_point_object(in);
    EXPECT_TRUE(legends().empty()) << "height 1";

    // Without an analyzer the export fails its assertion.
    in.style = &style;
    context.analyzer = navcore::Shared_ptr<navcore::Legend_analyzer>();
    EXPECT_THROW(navcore::export_point_object(in), navcore::E_assertion_failed);
}

TEST_F(Export_fixture, LinesShorterThanTwoThirdsOfTheirTextAreNotLabelled) {
    const float width = navcore::measure_legend_text(context, "Main", style);
    ASSERT_GT(width, 10.0f);
    lines.move_to(10.0, 50.0);
    lines.line_to(10.0 + std::floor(width / 1.5f), 50.0);  // length * 1.5 <= width
    navcore::export_point_object(in);
    EXPECT_TRUE(legends().empty());
    lines.remove_all();
    lines.move_to(10.0, 50.0);
    lines.line_to(10.0 + std::ceil(width / 1.5f) + 1, 50.0);
    navcore::export_point_object(in);
    EXPECT_EQ(legends().size(), 1u);

    // A line whose every vertex lies at or below the label rectangle's
    // bottom (y1) gets none.
    lines.remove_all();
    lines.move_to(10.0, 240.0);
    lines.line_to(300.0, 250.0);
    navcore::export_point_object(in);
    EXPECT_EQ(legends().size(), 1u);
}

TEST_F(Export_fixture, LinesAreThinnedAndCutWhereTheyTurnBack) {
    in.text = "A";
    struct Row {
        const char* name;
        std::vector<std::array<double, 2>> vertices;
        float snap_sq;
        std::vector<size_t> run_sizes;
    } rows[] = {
        {"zigzag is one run", {{0, 0}, {10, 10}, {0, 20}}, 0.0f, {3}},
        {"double reversals start runs", {{0, 0}, {10, 10}, {0, 0}, {10, 10}}, 0.0f, {2, 1, 1}},
        {"no snapping keeps every distinct vertex", {{0, 50}, {1, 50}, {1, 50}, {1.5, 50}, {40, 50}}, 0.0f, {4}},
        {"snapping drops close vertices", {{0, 50}, {1, 50}, {1.5, 50}, {40, 50}}, 4.0f, {2}},
    };
    for (const auto& row : rows) {
        legends().clear();
        lines.remove_all();
        for (size_t i = 0; i < row.vertices.size(); ++i) {
            if (i == 0)
                lines.move_to(row.vertices[i][0], row.vertices[i][1]);
            else
                lines.line_to(row.vertices[i][0], row.vertices[i][1]);
        }
        navcore::export_line_legend(context, "A", style, 1, 1, lines, row.snap_sq, 100.0f, 240.0f);
        ASSERT_EQ(legends().size(), 1u) << row.name;
        const auto& runs = legends()[0]->candidate_paths;
        ASSERT_EQ(runs.size(), row.run_sizes.size()) << row.name;
        for (size_t r = 0; r < runs.size(); ++r) EXPECT_EQ(runs[r].points.size(), row.run_sizes[r]) << row.name << " run " << r;
    }
    // Run points are in legend space.
    EXPECT_EQ(legends()[0]->candidate_paths[0].points[0], (Label_point{0, 240 * 64 - 50 * 64}));

    // The length counts whole-pixel steps of line-to vertices only.
    lines.remove_all();
    lines.move_to(0.9, 0.9);
    lines.line_to(3.9, 4.2);
    lines.move_to(100, 100);
    lines.line_to(100, 110.7);
    EXPECT_FLOAT_EQ(navcore::polyline_length(lines), 5.0f + 10.0f);
}

TEST_F(Export_fixture, AreasAreLabelledAtTheCentreOfTheirLongestContour) {
    // A small square and a large one: the large one's vertex mean.
    polygons.move_to(10, 10);
    polygons.line_to(20, 10);
    polygons.line_to(20, 20);
    polygons.end_poly();
    polygons.move_to(100, 50);
    polygons.line_to(200, 50);
    polygons.line_to(200, 150);
    polygons.line_to(100, 150);
    polygons.end_poly();
    float cx = 0, cy = 0;
    ASSERT_TRUE(navcore::area_label_centre(polygons, 240.0f, cx, cy));
    EXPECT_FLOAT_EQ(cx, 150.0f);
    EXPECT_FLOAT_EQ(cy, 100.0f);
    navcore::export_point_object(in);
    ASSERT_EQ(legends().size(), 1u);
    EXPECT_EQ(static_cast<const navcore::Point_legend&>(*legends()[0]).anchors.front(),
              navcore::legend_space_point(context, 150.0f, 100.0f));

    struct Row {
        const char* name;
        std::vector<std::array<float, 2>> contour;
    } rows[] = {
        {"degenerate contours", {{50, 50}, {50, 50}, {50, 50}}},
        {"all but the first at or beyond y1", {{50, 50}, {80, 240}, {90, 260}, {50, 300}}},
    };
    for (const auto& row : rows) {
        polygons.remove_all();
        legends().clear();
        names.clear();
        for (size_t i = 0; i < row.contour.size(); ++i) {
            if (i == 0)
                polygons.move_to(row.contour[i][0], row.contour[i][1]);
            else
                polygons.line_to(row.contour[i][0], row.contour[i][1]);
        }
        polygons.end_poly();
        polygons.move_to(60, 60);
        polygons.end_poly();
        EXPECT_FALSE(navcore::area_label_centre(polygons, 240.0f, cx, cy)) << row.name;
        navcore::export_point_object(in);
        EXPECT_TRUE(legends().empty()) << row.name;
    }
}

// A concave area's vertex mean may lie outside it, a ring's in its hole,
// or so near its shore that the name would stick out: such an area is named
// at the point farthest inside it, when its name fits inside there; a centre
// where the whole name lies inside stays.
TEST_F(Export_fixture, AreasWhoseCentreIsOutsideAreNamedInside) {
    using Ring = std::vector<std::array<float, 2>>;
    // A rectangle whose many vertices along its left side draw its mean to
    // within a few pixels of that side.
    Ring shore = {{0, 0}, {300, 0}, {300, 200}, {0, 200}};
    for (int i = 59; i >= 0; --i) shore.push_back({0, 40.0f + 2.0f * float(i)});
    const struct Row {
        const char* name;
        std::vector<Ring> rings;
        bool centre_inside;
        float clearance;  // 0: at the centre; else at least this far from every edge; < 0: no label
    } rows[] = {
        {"a square", {{{100, 50}, {200, 50}, {200, 150}, {100, 150}}}, true, 0},
        {"a rectangle whose centre lies by its shore", {shore}, true, 90},
        {"a U whose mean lies in its notch",
         {{{0, 0}, {300, 0}, {300, 200}, {200, 200}, {200, 50}, {100, 50}, {100, 200}, {0, 200}}}, false, 45},
        {"a C opening to the right",
         {{{20, 20}, {220, 20}, {220, 60}, {60, 60}, {60, 180}, {220, 180}, {220, 220}, {20, 220}}}, false, 18},
        {"a square with a square hole",
         {{{0, 0}, {300, 0}, {300, 230}, {0, 230}}, {{100, 60}, {200, 60}, {200, 170}, {100, 170}}}, false, 45},
        // Only the part in the label rectangle can carry the name.
        {"a U wider than the view, its arms outside it",
         {{{-400, 0}, {700, 0}, {700, 200}, {600, 200}, {600, 50}, {-300, 50}, {-300, 200}, {-400, 200}}}, false, 23},
        // A river narrower than its name: no name rather than one on land.
        {"a bent sliver narrower than its name", {{{0, 0}, {300, 0}, {300, 8}, {8, 8}, {8, 230}, {0, 230}}}, false, -1},
    };
    const float width = navcore::measure_legend_text(context, in.text, style);
    ASSERT_GT(width, 12.0f);
    for (const Row& row : rows) {
        polygons.remove_all();
        legends().clear();
        names.clear();
        std::vector<navcore::Plane_ring> rings;
        for (const Ring& ring : row.rings) {
            rings.emplace_back();
            for (size_t i = 0; i < ring.size(); ++i) {
                if (i == 0)
                    polygons.move_to(ring[i][0], ring[i][1]);
                else
                    polygons.line_to(ring[i][0], ring[i][1]);
                rings.back().push_back({ring[i][0], ring[i][1]});
            }
            polygons.end_poly();
        }
        float cx = 0, cy = 0, x = 0, y = 0;
        ASSERT_TRUE(navcore::area_label_centre(polygons, 240.0f, cx, cy)) << row.name;
        EXPECT_EQ(navcore::point_in_rings(rings, cx, cy, true), row.centre_inside) << row.name;
        const bool named = navcore::area_label_point(polygons, in.label_rect, true, width, 12.0f, x, y);
        navcore::export_point_object(in);
        if (row.clearance < 0) {
            EXPECT_FALSE(named) << row.name;
            EXPECT_TRUE(legends().empty()) << row.name;
            continue;
        }
        ASSERT_TRUE(named) << row.name;
        if (row.clearance == 0) {
            EXPECT_EQ(x, cx) << row.name;
            EXPECT_EQ(y, cy) << row.name;
        } else {
            EXPECT_GE(navcore::signed_distance_to_rings(rings, x, y, true), row.clearance) << row.name << " at " << x << " " << y;
            EXPECT_GE(x, 0.0f) << row.name;
            EXPECT_LE(x, 320.0f) << row.name;
            EXPECT_GE(y, 0.0f) << row.name;
            EXPECT_LE(y, 240.0f) << row.name;
        }
        // The legend is anchored there.
        ASSERT_EQ(legends().size(), 1u) << row.name;
        EXPECT_EQ(static_cast<const navcore::Point_legend&>(*legends()[0]).anchors.front(),
                  navcore::legend_space_point(context, x, y))
            << row.name;
    }
}

}  // namespace
