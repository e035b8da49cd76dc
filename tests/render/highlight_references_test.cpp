// The highlights over the demo town: an object highlight of one street and
// the route with its travelled part, flat and in perspective.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "graphics/support/surface_image.h"
#include "navcore/env.h"
#include "navcore/geo_math.h"
#include "navcore/render/ld_packet.h"
#include "navcore/render/map_path_sink.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/render_path_query.h"
#include "navcore/route_nav_fix.h"
#include "navcore/router/route_manager.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/jam_table.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_block_cache.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/path_query.h"
#include "navcore/store2/store_pager.h"
#include "render/text_canvas.h"

namespace navcore {
namespace {

const std::string demo_map = std::string(NAV_BINARY_DIR) + "/maps/demo-town.ndb";
const std::string style_file = std::string(NAV_BINARY_DIR) + "/apps/default.props";
constexpr int width = 640, height = 480;

// One flushed road path as road_lines records it: the layer name, the path id, and its points in
// map coordinates.
struct Line {
    std::string layer;
    uint64_t path_id = 0;
    std::vector<Map_point> points;
};

// Builds the whole render setting for one test. It installs the dataset, opens the demo map,
// installs the style and creates a Render_manager over the environment's props, using display mode
// 2 in perspective and 1 flat. It targets a 640 by 480 buffer of 16-bit pixels and centres the
// view on the town at display scale 5000. A route manager and a nav fix go into the environment
// under a write lock, where the route test sets its route and hint.
struct Town {
    explicit Town(bool perspective)
        : pixels(width * height, 0), buffer(reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 2) {
        install_map_dataset();
        slot = open_map_database(demo_map);
        EXPECT_TRUE(install_product_props(String(style_file.c_str())));
        rm = std::make_unique<Render_manager>(Env_ref::get().product_props);
        rm->set_display_mode(perspective ? 2 : 1, "day");
        rm->set_target_buffer(&buffer);
        centre = geo_to_map_point(37.529 * M_PI / 180.0, 55.511 * M_PI / 180.0);
        rm->set_viewport_reference_point(width / 2, height / 2);
        rm->set_viewport_center(width / 2, height / 2, centre.x, centre.y);
        // 1.0471976 radians is 60 degrees.
        if (perspective) rm->set_viewport_perspective_angle(1.0471976f);
        rm->set_viewport_map_scale(map_scale_for_display_scale(5000.0f, centre.x, centre.y, rm->screen_dpi_x));
        manager = Shared_ptr<Route_manager>(new Route_manager("", false));
        fix = Shared_ptr<Route_nav_fix>(new Route_nav_fix);
        Env_write_lock lock;
        lock.env().route_manager = manager;
        lock.env().nav_fix = fix;
    }
    ~Town() {
        {
            Env_write_lock lock;
            lock.env().route_manager = Shared_ptr<Route_manager>();
            lock.env().nav_fix = Shared_ptr<Route_nav_fix>();
        }
        manager->shutdown();
        rm.reset();
        close_map_database(slot);
    }
    // The road lines in view as the map reading delivers them.
    std::vector<Line> road_lines() {
        std::vector<Line> lines;
        auto stage = rm->map_data_stage;
        rm->map_data_stage = [&](Render_manager& m, Render_state& st) {
            Env& env = Env_ref::get();
            {
                Env_write_lock lock;
                // The block cache is created on first use, under the write lock, from the
                // environment's pager and dataset.
                if (!lock.env().map_block_cache)
                    lock.env().map_block_cache =
                        Shared_ptr<Map_block_cache>(new Map_block_cache(*lock.env().pager, *lock.env().dataset));
            }
            Ng_render_path_sink sink(m, st, env.map_block_cache.get());
            sink.flush = [&](Ng_render_path_sink& s) {
                const std::string layer = env.dataset->layer_name(s.current_layer).c_str();
                // A flush is kept only when its layer name starts with road and the reading's
                // current_op is 2; every other flush is ignored.
                if (layer.rfind("road", 0) != 0 || st.reading.current_op != 2) return;
                Line line{layer, s.buffer_path_id, {}};
                for (const auto& p : st.point_buffer) line.points.push_back({p.x, p.y});
                lines.push_back(line);
            };
            const int32_t* r = st.map_rect;
            // The spatial query covers the stage's map rectangle and goes through the dataset's
            // spatial index over the open database slots.
            Spatial_query query(r[0], r[1], r[2], r[3]);
            query_render_paths_ng(env.dataset->sp_index(), query, open_db_slots(*env.pager), st.visible_layers, st, sink,
                                  nullptr);
        };
        rm->render(0);
        rm->map_data_stage = stage;
        // Resets the renderer's completed order so the capture render's progress is not carried
        // into the test's own render.
        rm->completed_render_order = -1;
        return lines;
    }
    graphtest::RgbaImage image() const {
        return graphtest::fromRenderTarget(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, width * 2);
    }

    texttest::Program_folder program;
    uint32_t slot = 0;
    // Declared before buffer, which is built over pixels.data() with a stride of width * 2 bytes.
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
    std::unique_ptr<Render_manager> rm;
    Map_point centre{};
    Shared_ptr<Route_manager> manager;
    Shared_ptr<Route_nav_fix> fix;
};

// Sums the map distances between consecutive points; fewer than two points give 0.
double length_of(const std::vector<Map_point>& points) {
    double l = 0;
    for (size_t i = 1; i < points.size(); ++i) l += map_point_distance(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    return l;
}

// The longest road line in view: the route drives along it.
const Line& longest(const std::vector<Line>& lines) {
    // Needs a non-empty list. On equal lengths the earlier line wins, since only a strictly longer
    // one replaces it.
    const Line* best = &lines.front();
    for (const Line& l : lines)
        if (length_of(l.points) > length_of(best->points)) best = &l;
    return *best;
}

TEST(HighlightReferences, AnObjectHighlightOfOneStreet) {
    Town t(false);
    const std::vector<Line> lines = t.road_lines();
    ASSERT_FALSE(lines.empty());
    const Line& street = longest(lines);
    std::vector<Highlight_entry, Heap_allocator<Highlight_entry>> ids;
    // The pieces the reading delivered along the street of the longest
    // line (each the last road path of its run).
    for (const Line& l : lines)
        if (l.points.front().y == street.points.front().y && l.points.back().y == street.points.back().y)
            ids.push_back({l.path_id, 0});
    ASSERT_FALSE(ids.empty());
    // The ids replace the renderer's whole highlight set before the render.
    t.rm->highlighted_objects.replace(ids);
    ASSERT_EQ(t.rm->render(0).outcome, Render_result::completed);
    EXPECT_TRUE(graphtest::matchesReference("town_object_highlight", t.image(), 24, 0.01));
}

Ld_packet* find_packet(Ld_packet& node, const char* name) {
    // Pre-order search that returns the first node with that name, or nullptr if none has it.
    if (node.packet_name.peek() == name) return &node;
    for (Ld_packet* child : node.children)
        if (Ld_packet* found = find_packet(*child, name)) return found;
    return nullptr;
}

TEST(HighlightReferences, AHighlightedStreetWithDirectionArrows) {
    Town t(false);
    const std::vector<Line> lines = t.road_lines();
    ASSERT_FALSE(lines.empty());
    const Line& street = longest(lines);
    std::vector<Highlight_entry, Heap_allocator<Highlight_entry>> ids;
    for (const Line& l : lines)
        if (l.points.front().y == street.points.front().y && l.points.back().y == street.points.back().y)
            ids.push_back({l.path_id, 0});
    t.rm->highlighted_objects.replace(ids);
    // The object highlight style of its own, with an arrow as its
    // direction texture: the second pass lays arrows along the street.
    t.rm->refresh_packets();
    Ld_packet* style = find_packet(t.rm->layer_display_root(), "special:Object highlight");
    ASSERT_NE(style, nullptr);
    Rgba_img arrow(12, 7);
    // A 12 by 7 arrow pointing to +x with a transparent background. For x below 7 the shaft covers
    // rows 2 to 4. The head covers x - 7 <= 3 - |y - 3|, so x runs from 7 to 10 on row 3 and only
    // x = 7 on rows 0 and 6.
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            const int half = 3 - std::abs(y - 3);
            const bool inside = x < 7 ? (y >= 2 && y <= 4) : (x - 7) <= half;
            arrow.set_pixel(x, y, inside ? Rgba_pixel{30, 30, 160, 255} : Rgba_pixel{0, 0, 0, 0});
        }
    style->direction_texture.get() = arrow;
    // The interval is given as text, the way the style file gives its values.
    style->direction_texture_interval.get() = "3";
    t.rm->object_highlight_style = "special:Object highlight";
    ASSERT_EQ(t.rm->render(0).outcome, Render_result::completed);
    EXPECT_TRUE(graphtest::matchesReference("town_object_highlight_arrows", t.image(), 24, 0.01));
}

TEST(HighlightReferences, ARouteWithItsTravelledPartFlatAndInPerspective) {
    for (bool perspective : {false, true}) {
        SCOPED_TRACE(perspective ? "perspective" : "flat");
        Town t(perspective);
        std::vector<Line> lines = t.road_lines();
        ASSERT_FALSE(lines.empty());
        // The line is copied rather than referenced, so the route's geometry does not depend on
        // the vector it came from.
        const Line street = longest(lines);
        Shared_ptr<Route> route(new Route);
        Route_segment segment;
        segment.path = Shared_ptr<Edge_geometry>(new Edge_geometry);
        segment.path->own_points = street.points;
        // The geometry's box is widened by every point so that it covers the whole street.
        for (const Map_point& p : street.points) segment.path->box.widen(p.x, p.y);
        segment.path->length = length_of(street.points);
        segment.direction = 1;
        route->segments.push_back(segment);
        t.manager->set_current_route(route);
        Route_hint hint;
        // Start and end offsets both at 40% of the length mark the route's travelled part up to
        // that point.
        hint.start_offset = hint.end_offset = segment.path->length * 0.4;
        t.fix->set_current_hint(hint);
        ASSERT_EQ(t.rm->render(0).outcome, Render_result::completed);
        EXPECT_TRUE(graphtest::matchesReference(perspective ? "town_route_persp" : "town_route_flat", t.image(), 24, 0.01));
    }
}

TEST(HighlightReferences, ATwoWayRoadWithAJamEachWay) {
    Town t(false);
    const std::vector<Line> lines = t.road_lines();
    // A horizontal two-way piece near the middle of the picture's height,
    // by the path's own geometry (the line read may join several paths),
    // its middle on the picture.
    Identity_map_view view;
    auto on_screen = [&](const Map_point& p, int32_t (&at)[2]) {
        int32_t in[2] = {p.x, p.y};
        return t.rm->map_to_screen_point(view, at, in) && at[0] >= 0 && at[0] < width && at[1] >= 0 && at[1] < height;
    };
    const Map_path* road = nullptr;
    // The road chosen is the path whose first part has exactly two points of equal y and has both
    // a forward and a backward edge. It must have a non-zero traffic source and a midpoint that
    // projects inside the picture. Among these, the one with y nearest the centre's wins.
    for (const Line& l : lines) {
        const Map_path& path = Env_ref::get().dataset->objects().get_path(l.path_id);
        if (path.parts.empty()) continue;
        const std::vector<Map_point>& own = path.parts[0].points;
        if (own.size() != 2 || own[0].y != own[1].y) continue;
        if (path.forward_edge() == -1 || path.backward_edge() == -1 || path.traffic_source_id() == 0) continue;
        int32_t at[2];
        if (!on_screen({(own[0].x + own[1].x) / 2, own[0].y}, at)) continue;
        if (!road || std::abs(own[0].y - t.centre.y) < std::abs(road->parts[0].points[0].y - t.centre.y)) road = &path;
    }
    ASSERT_NE(road, nullptr);
    const Map_path& path = *road;
    Shared_ptr<Jam_table> jams(new Jam_table);
    // The path's traffic entry gets one 4-byte record in each direction; the two records differ so
    // that each direction is drawn differently.
    Jam_table::Value& v = jams->entry(path.traffic_source_id());
    const uint8_t green[4] = {2, 40, 255, 1}, red[4] = {2, 5, 255, 3};
    std::copy(green, green + 4, v.begin() + Jam_table::forward_record);
    std::copy(red, red + 4, v.begin() + Jam_table::backward_record);
    // The table is installed in the environment for the render and cleared at the end so later
    // tests draw no jams.
    Env_ref::get().jam_table_ref->set(jams);
    ASSERT_EQ(t.rm->render(0).outcome, Render_result::completed);
    const graphtest::RgbaImage image = t.image();
    EXPECT_TRUE(graphtest::matchesReference("town_jams_both_ways", image, 24, 0.01));

    // The bands lie on opposite sides of the road's centre line, along the
    // piece (a label may cover part of it).
    const std::vector<Map_point>& own = path.parts.at(0).points;
    int32_t from[2], to[2];
    on_screen(own.front(), from);
    on_screen(own.back(), to);
    auto greenish = [](const uint8_t* p) { return p[1] > p[0] + 40 && p[1] > p[2] + 40; };
    auto reddish = [](const uint8_t* p) { return p[0] > p[1] + 60 && p[0] > p[2] + 60; };
    // The columns run from 4 px inside one projected end to 4 px inside the other, clamped to the
    // picture, along the row midway between the ends.
    const int x0 = std::max(0, std::min(from[0], to[0]) + 4), x1 = std::min(width - 1, std::max(from[0], to[0]) - 4);
    const int y = (from[1] + to[1]) / 2;
    int columns = 0, both = 0;
    for (int x = x0; x <= x1; ++x, ++columns) {
        int green_side = 0, red_side = 0;
        // Up to 8 px above and below the row are checked. For each colour, the first side where it
        // turns up is kept, -1 above and +1 below, and the scan stops at the picture's edge.
        for (int dy = 1; dy <= 8; ++dy) {
            if (y - dy < 0 || y + dy >= height) break;
            if (greenish(image.at(x, y - dy))) green_side = green_side ? green_side : -1;
            if (greenish(image.at(x, y + dy))) green_side = green_side ? green_side : 1;
            if (reddish(image.at(x, y - dy))) red_side = red_side ? red_side : -1;
            if (reddish(image.at(x, y + dy))) red_side = red_side ? red_side : 1;
        }
        // Columns where either colour is missing, such as under a label, are skipped. At least
        // half of all the columns must show both.
        if (green_side == 0 || red_side == 0) continue;
        ++both;
        EXPECT_EQ(green_side, -red_side) << "column " << x;
    }
    EXPECT_GT(columns, 10);
    EXPECT_GE(both * 2, columns) << "both bands in " << both << " of " << columns << " columns";
    Env_ref::get().jam_table_ref->clear();
}

}  // namespace
}  // namespace navcore
