// The route highlight: casing and line passes of the travelled and the
// remaining part, their sinks, their order and their batches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dataset/town_fixture.h"
#include "graphics/support/surface_image.h"
#include "navcore/env.h"
#include "navcore/geo_math.h"
#include "navcore/render/highlight_styles.h"
#include "navcore/render/outline_aa_sink.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/route_highlight.h"
#include "navcore/route_nav_fix.h"
#include "navcore/router/route_manager.h"
#include "render/text_canvas.h"
#include "support/temp_dir.h"

namespace navcore {
namespace {

// Each pixel of the target is 16 bits, so a row is width * 2 bytes, the stride given to the
// buffer.
constexpr int width = 200, height = 100;

// Builds one JSON packet shown at every viewmode and at scales 0 to 1e12. Its name is also its
// only layer, and extra is spliced in before the closing brace, so callers start it with a comma.
std::string route_packet(const std::string& name, const std::string& extra) {
    return R"([{"Packet name": ")" + name + R"(", "Viewmodes": ["*"], "Layers": [")" + name +
           R"("], "Scales": [0, 1e12], "Line width": "4", "Polygon frame width": "2")" + extra + "}]";
}

// Route red over a blue casing, the travelled part green over yellow.
std::string style(const std::string& route_extra = "", const std::string& done_extra = "") {
    // Both route packets go under root in the layer settings. The day display mode gives a white
    // background, the colour the drawing tests expect off the route.
    return R"j([{"Layer display settings": [{"Packet name": "root"}, [)j" +
           route_packet("special:Route highlight", R"(, "Line color": [255, 0, 0, 255], "Polygon frame color": [0, 0, 255, 255])" + route_extra) + "," +
           route_packet("special:Route highlight (done part)",
                        R"(, "Line color": [0, 255, 0, 255], "Polygon frame color": [255, 255, 0, 255])" + done_extra) +
           R"j(]], "Display mode settings": [{"Packet name": "root"}, [
        [{"Packet name": "day", "Viewmodes": ["day_*"], "Map background color": [255, 255, 255, 255]}]]]}])j";
}

// Widens the box by every point and adds the distance between each pair of consecutive points to
// the length. The points are moved in only after the loop has read them.
Shared_ptr<Edge_geometry> piece(std::vector<Map_point> points) {
    Shared_ptr<Edge_geometry> g(new Edge_geometry);
    for (size_t i = 0; i < points.size(); ++i) {
        g->box.widen(points[i].x, points[i].y);
        if (i) g->length += map_point_distance(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    }
    g->own_points = std::move(points);
    return g;
}

// A route of segments with points of their own, in driving order.
Shared_ptr<Route> route_of(const std::vector<std::vector<Map_point>>& segments) {
    // Each segment starts where the previous one ended, so starts are cumulative lengths. For
    // example, a first segment 100 pixels long (200 map units) makes the next start at 200. Every
    // segment runs forward with direction 1.
    Shared_ptr<Route> route(new Route);
    double start = 0;
    for (const auto& points : segments) {
        Route_segment s;
        s.path = piece(points);
        s.start = start;
        s.direction = 1;
        start += s.path->length;
        route->segments.push_back(s);
    }
    return route;
}

struct Route_scene {
    explicit Route_scene(const std::string& text = style())
        : pixels(width * height, 0), buffer(reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 2) {
        // The scene's databases are opened on the host, and their slots are kept for closing in
        // the destructor.
        navtest::open_scene_on_host(dir, navtest::read_text(std::string(NAV_SOURCE_DIR) + "/tests/render/data/three_layers.json"),
                                    slots);
        String kept;
        // The style text is written as default.props in the temporary folder and read back from
        // there. A failed read fails the test but construction goes on.
        EXPECT_TRUE(read_product_props(props, String(dir.write("default.props", text).c_str()), kept));
        rm = std::make_unique<Render_manager>(&props);
        rm->set_display_mode(1, "day");
        rm->set_viewport_reference_point(width / 2, height / 2);
        rm->set_viewport_center(width / 2, height / 2, centre.x, centre.y);
        rm->set_viewport_map_scale(2.0f);
        rm->set_target_buffer(&buffer);
        // The route manager and nav fix are installed in the shared environment under a scoped
        // write lock, so code that reads the environment sees this scene's route and position.
        manager = Shared_ptr<Route_manager>(new Route_manager("", false));
        fix = Shared_ptr<Route_nav_fix>(new Route_nav_fix);
        Env_write_lock lock;
        lock.env().route_manager = manager;
        lock.env().nav_fix = fix;
    }
    // Teardown first clears both environment entries under a lock released at the inner brace. It
    // then shuts the manager down, destroys the render manager and closes the databases last.
    ~Route_scene() {
        {
            Env_write_lock lock;
            lock.env().route_manager = Shared_ptr<Route_manager>();
            lock.env().nav_fix = Shared_ptr<Route_nav_fix>();
        }
        manager->shutdown();
        rm.reset();
        for (uint32_t slot : slots) close_map_database(slot);
    }
    // Setting both hint offsets to d places the vehicle d map units along the route, which splits
    // it into a travelled part and a remaining part.
    void travelled(double d) {
        Route_hint hint;
        hint.start_offset = hint.end_offset = d;
        fix->set_current_hint(hint);
    }
    // A map point `dx`, `dy` pixels from the centre (y up the map).
    Map_point at(int dx, int dy) const { return {centre.x + 2 * dx, centre.y + 2 * dy}; }
    // Projects the map point to the screen through the render manager and returns that pixel of
    // the image. A failed projection is recorded as a test failure.
    const uint8_t* pixel_at(const graphtest::RgbaImage& image, Map_point p) {
        Identity_map_view view;
        int32_t in[2] = {p.x, p.y}, out[2];
        EXPECT_TRUE(rm->map_to_screen_point(view, out, in));
        return image.at(out[0], out[1]);
    }
    graphtest::RgbaImage image() const {
        // Converts the 16-bit target into an RGBA image for per-channel colour checks.
        return graphtest::fromRenderTarget(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, width * 2);
    }
    // The highlight step alone over a prepared render state: its
    // collections stay in the sink map with their sinks.
    void highlight_only() {
        // A full render prepares the render state first. Emptying the sink map afterwards leaves
        // only the collections that highlight_route adds.
        ASSERT_EQ(rm->render(0).outcome, Render_result::completed);
        rm->sink_map.clear();
        rm->completed_render_order = -1;  // as a render from scratch
        highlight_route(*rm, rm->render_state);
    }
    // Pairs each collection's order key with its address, in the sink map's iteration order; the
    // tests index the result by position.
    std::vector<std::pair<int32_t, Sink_coll*>> collections() {
        std::vector<std::pair<int32_t, Sink_coll*>> out;
        for (auto& [order, coll] : rm->sink_map) out.push_back({order, &coll});
        return out;
    }

    texttest::Program_folder program;
    // Beside the scene's map data: nothing of the map under the route.
    Map_point centre = [] {
        const Map_point p = geo_to_map_point(9.52 * M_PI / 180, 47.14 * M_PI / 180);
        return Map_point{p.x + 20000, p.y + 20000};
    }();
    navtest::TempDir dir;
    std::vector<uint32_t> slots;
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
    Product_props props;
    std::unique_ptr<Render_manager> rm;
    Shared_ptr<Route_manager> manager;
    Shared_ptr<Route_nav_fix> fix;
};

// A tolerance of 16 per channel absorbs anti-aliased edges and the colour lost in storing each
// pixel in 16 bits.
bool is(const uint8_t* p, int r, int g, int b) {
    return std::abs(p[0] - r) <= 16 && std::abs(p[1] - g) <= 16 && std::abs(p[2] - b) <= 16;
}

TEST(RouteHighlight, WithoutARouteNothingIsRegistered) {
    Route_scene s;
    s.highlight_only();
    EXPECT_TRUE(s.rm->sink_map.empty());
}

// Even with nothing in view, each of the four passes registers a collection. In order they are:
// remaining casing, travelled casing, remaining line and travelled line, two at each order key.
TEST(RouteHighlight, ARouteOutsideTheViewRegistersFourEmptyCollections) {
    Route_scene s;
    s.manager->set_current_route(route_of({{s.at(2000, 2000), s.at(2100, 2000)}, {s.at(2100, 2000), s.at(2200, 2100)}}));
    s.travelled(10);
    s.highlight_only();
    const auto colls = s.collections();
    ASSERT_EQ(colls.size(), 4u);
    const int32_t orders[4] = {route_casing_order, route_casing_order, route_line_order, route_line_order};
    const char* styles[4] = {route_highlight_style, route_done_highlight_style, route_highlight_style, route_done_highlight_style};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(colls[size_t(i)].first, orders[i]);
        EXPECT_EQ(colls[size_t(i)].second->layer_name, styles[i]);
        EXPECT_TRUE(colls[size_t(i)].second->sinks[Sink_coll::line]->is_empty());
    }
}

// With the travelled packet disabled, all four collections carry the route's style name, yet the
// travelled and remaining passes still stay separate.
TEST(RouteHighlight, ASwitchedOffTravelledStyleFallsBackToTheRoutes) {
    Route_scene s(style("", R"(, "Layer enabled": false)"));
    s.manager->set_current_route(route_of({{s.at(-80, 0), s.at(80, 0)}}));
    s.travelled(20);
    s.highlight_only();
    const auto colls = s.collections();
    ASSERT_EQ(colls.size(), 4u);
    for (const auto& [order, coll] : colls) EXPECT_EQ(coll->style_name, route_highlight_style) << order;
    EXPECT_FALSE(colls[1].second->sinks[Sink_coll::line]->is_empty());  // the travelled casing got its part
}

// The flat view uses an outline sink with a miter join, a round cap and stroke_lines off. The
// perspective view, display mode 2 tilted by pi/3 (60 degrees), uses a scanline sink with
// stroke_lines on and a stroker with a round cap and a bevel join.
TEST(RouteHighlight, FlatRoutesUseTheOutlineRendererAndPerspectiveOnesAreStroked) {
    {
        Route_scene s;
        s.manager->set_current_route(route_of({{s.at(-80, 0), s.at(80, 0)}}));
        s.highlight_only();
        const auto colls = s.collections();
        ASSERT_EQ(colls.size(), 4u);
        auto* line = dynamic_cast<Outline_aa_sink*>(colls[2].second->sinks[Sink_coll::line].get());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->line_join, 1);  // miter
        EXPECT_TRUE(line->round_cap);
        EXPECT_FALSE(line->fill_strokes);
        EXPECT_FALSE(s.rm->render_state.style.packet->stroke_lines.peek());
    }
    {
        Route_scene s;
        s.rm->set_display_mode(2, "day");
        s.rm->set_viewport_perspective_angle(1.0471976f);
        s.rm->set_viewport_center(width / 2, height / 2, s.centre.x, s.centre.y);
        s.manager->set_current_route(route_of({{s.at(-80, 0), s.at(80, 0)}}));
        s.highlight_only();
        const auto colls = s.collections();
        ASSERT_EQ(colls.size(), 4u);
        EXPECT_NE(dynamic_cast<Scanline_aa_solid_sink*>(colls[2].second->sinks[Sink_coll::line].get()), nullptr);
        EXPECT_TRUE(s.rm->render_state.style.packet->stroke_lines.peek());
        const agg::vcgen_stroke& g = s.rm->render_state.tagged_stroker.generator();
        EXPECT_EQ(g.line_cap(), agg::round_cap);
        EXPECT_EQ(g.line_join(), agg::bevel_join);
    }
}

// In perspective a layer is read only as far into the distance as its
// scales reach, and its reach stays in the render state after it. The
// route is read as far as its own style reaches: a piece of it far ahead,
// on a page the map query did not visit, is drawn though the layer before
// it stopped short.
TEST(RouteHighlight, InPerspectiveTheRouteReachesAsFarAsItsOwnStyle) {
    Route_scene s;
    s.rm->set_display_mode(2, "day");
    s.rm->set_viewport_perspective_angle(1.0471976f);
    s.rm->set_viewport_center(width / 2, height / 2, s.centre.x, s.centre.y);
    Shared_ptr<Route> route = route_of({{s.at(-20, 200), s.at(20, 200)}});
    // A piece of a map path, found by its box before its points are read.
    route->segments[0].path->id = obj_id_from_words(0x10100000 | 0x7F << 20, 0x00010001);
    s.manager->set_current_route(route);
    ASSERT_EQ(s.rm->render(0).outcome, Render_result::completed);
    s.rm->sink_map.clear();
    s.rm->completed_render_order = -1;
    // What a layer shown only up to about this scale leaves: the view up
    // to a little beyond the vehicle.
    const int32_t near_part[4] = {0, 0, width, height / 2 + 10};
    s.rm->render_state.set_viewport_quad(near_part);
    highlight_route(*s.rm, s.rm->render_state);
    const auto colls = s.collections();
    ASSERT_EQ(colls.size(), 4u);
    // The piece lies 200 pixels up the map from the centre, so it reaches the line sink only if
    // the route is read past the reduced quad.
    EXPECT_FALSE(colls[2].second->sinks[Sink_coll::line]->is_empty()) << "the route ahead was skipped";
}

// There are 50 segments of 100 points, 5000 vertices in all, reported as four runs of 1100 and a
// final run of 600. 4 * 1100 + 600 = 5000.
TEST(RouteHighlight, TheChainRunsEveryThousandVerticesAndAtTheEnd) {
    Route_scene s;
    std::vector<std::vector<Map_point>> segments;
    for (int k = 0; k < 50; ++k) {
        std::vector<Map_point> points;
        // x alternates by 3 pixels between points, so each segment is a zigzag along row -40 + k.
        for (int i = 0; i < 100; ++i) points.push_back(s.at(-90 + (i % 2) * 3, -40 + k));
        segments.push_back(points);
    }
    s.manager->set_current_route(route_of(segments));
    std::vector<unsigned> runs;
    set_route_chain_observer([&runs](unsigned vertices) { runs.push_back(vertices); });
    ASSERT_EQ(s.rm->render(0).outcome, Render_result::completed);
    s.rm->sink_map.clear();
    // The full render's runs are cleared, so only the direct call below is compared.
    runs.clear();
    const Route_span whole(*s.manager->get_route(), 0, -1);
    render_route_highlight(whole, 0, route_highlight_style);
    // The observer captures runs by reference, so it is removed before runs goes out of scope.
    set_route_chain_observer(nullptr);
    EXPECT_EQ(runs, (std::vector<unsigned>{1100, 1100, 1100, 1100, 600}));
}

TEST(RouteHighlight, DrawingOrderCasingsThenLinesTravelledOverRemaining) {
    Route_scene s;
    const Shared_ptr<Route> route = route_of({{s.at(-80, 0), s.at(80, 0)}});
    s.manager->set_current_route(route);
    // The vehicle halfway along the single segment puts the split at the centre point.
    s.travelled(route->segments[0].path->length / 2);  // the junction at the centre
    ASSERT_EQ(s.rm->render(0).outcome, Render_result::completed);
    const graphtest::RgbaImage image = s.image();
    // Line half width 3.8 px, casing half width 7.6 px.
    EXPECT_TRUE(is(s.pixel_at(image, s.at(-40, 0)), 0, 255, 0));     // travelled line
    EXPECT_TRUE(is(s.pixel_at(image, s.at(-40, 6)), 255, 255, 0));   // travelled casing
    EXPECT_TRUE(is(s.pixel_at(image, s.at(40, 0)), 255, 0, 0));      // remaining line
    EXPECT_TRUE(is(s.pixel_at(image, s.at(40, 6)), 0, 0, 255));      // remaining casing
    EXPECT_TRUE(is(s.pixel_at(image, s.at(0, 0)), 0, 255, 0));       // travelled line over the remaining one
    EXPECT_TRUE(is(s.pixel_at(image, s.at(5, 0)), 255, 0, 0));       // remaining line over the travelled casing's cap
    EXPECT_TRUE(is(s.pixel_at(image, s.at(2, 6)), 255, 255, 0));     // travelled casing's cap over the remaining casing
    EXPECT_TRUE(is(s.pixel_at(image, s.at(40, 20)), 255, 255, 255));  // background
}

TEST(RouteHighlight, ColoursSetBetweenRendersAreDrawnByTheNext) {
    Route_scene s;
    const Shared_ptr<Route> route = route_of({{s.at(-80, 0), s.at(80, 0)}});
    s.manager->set_current_route(route);
    s.travelled(route->segments[0].path->length / 2);
    // The arguments run: line, travelled line, casing, travelled casing. That order matches the
    // pixels checked below.
    set_route_colors(*s.rm, "day", Rgba_colour(0, 200, 200, 255), Rgba_colour(200, 0, 200, 128), Rgba_colour(90, 90, 90, 255),
                     Rgba_colour(10, 10, 10, 255));
    ASSERT_EQ(s.rm->render(0).outcome, Render_result::completed);
    const graphtest::RgbaImage image = s.image();
    EXPECT_TRUE(is(s.pixel_at(image, s.at(40, 0)), 0, 200, 200));
    EXPECT_TRUE(is(s.pixel_at(image, s.at(40, 6)), 90, 90, 90));
    EXPECT_TRUE(is(s.pixel_at(image, s.at(-40, 6)), 10, 10, 10));
    // Half transparent over the dark casing: premultiplied at drawing time.
    const uint8_t* done = s.pixel_at(image, s.at(-40, 0));
    // Worked value: 200 * 128 >> 8 = 100 from the travelled colour plus 10 * 127 >> 8 = 4 from the
    // casing below, so about 104, 4, 104.
    EXPECT_TRUE(is(done, (200 * 128 >> 8) + (10 * 127 >> 8), 10 * 127 >> 8, (200 * 128 >> 8) + (10 * 127 >> 8)))
        << int(done[0]) << " " << int(done[1]) << " " << int(done[2]);
    Rgba_colour line, done_line, casing, done_casing;
    get_route_colors(*s.rm, "day", line, done_line, casing, done_casing);
    // The getter returns the colour as it was set, alpha 128, not a premultiplied value.
    EXPECT_EQ(done_line, Rgba_colour(200, 0, 200, 128));
}

TEST(RouteHighlight, ACasingWithoutFrameWidthHidesUnderTheLine) {
    // Frame width 0 is given to both packets, so neither casing may show a blue-dominant pixel
    // anywhere within 6 pixels of the line.
    Route_scene s(style(R"(, "Polygon frame width": "0")", R"(, "Polygon frame width": "0")"));
    s.manager->set_current_route(route_of({{s.at(-80, 0), s.at(80, 0)}}));
    ASSERT_EQ(s.rm->render(0).outcome, Render_result::completed);
    const graphtest::RgbaImage image = s.image();
    for (int dy = -6; dy <= 6; ++dy) {
        const uint8_t* p = s.pixel_at(image, s.at(40, dy));
        EXPECT_FALSE(p[2] > 100 && p[0] < 100) << "casing colour at " << dy;
    }
    EXPECT_TRUE(is(s.pixel_at(image, s.at(40, 0)), 255, 0, 0));
}

TEST(RouteHighlight, AtTheEndOfTheRouteNothingRemains) {
    Route_scene s;
    const Shared_ptr<Route> route = route_of({{s.at(-80, 0), s.at(80, 0)}});
    const double end = route->segments[0].path->length;
    // A span starting at the route's full length yields no segment at all.
    Route_span remaining(*route, end, -1.0);
    EXPECT_FALSE(remaining.next());
    s.manager->set_current_route(route);
    // The vehicle is 5 units past the end, so the remaining casing is empty and the travelled
    // casing holds the whole route.
    s.travelled(end + 5);
    s.highlight_only();
    const auto colls = s.collections();
    ASSERT_EQ(colls.size(), 4u);
    EXPECT_TRUE(colls[0].second->sinks[Sink_coll::line]->is_empty());   // remaining casing
    EXPECT_FALSE(colls[1].second->sinks[Sink_coll::line]->is_empty());  // travelled casing
    // At the start: the travelled part is one point, the rest the whole route.
    Route_span done(*route, 0, 0);
    ASSERT_TRUE(done.next());
    EXPECT_EQ(done.current_segment().path->own_points.size(), 2u);
    EXPECT_EQ(done.current_segment().path->length, 0.0);
    EXPECT_FALSE(done.next());
}

}  // namespace
}  // namespace navcore
