// The vertices the route commands report for a computed route, on routes
// built by hand along the equator (where a map unit east is a fixed
// length).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "navcore/geo_math.h"
#include "navcore/router/route.h"
#include "zozodi/route/RouteVertices.h"

namespace {

using navcore::Key_point;
using navcore::Map_point;

// A point `metres` east of (0, 0).
Map_point east(double metres) {
    return {int32_t(std::lround(metres / navcore::earth_radius_m * navcore::map_units_per_radian)), 0};
}

struct Piece {
    std::vector<double> at;  // metres east, in the piece's stored order
    double start;            // offset of the piece along the route
    int32_t key = -1;
    uint8_t direction = 1;  // 0: driven against the stored order
};

navcore::Route makeRoute(const std::vector<Piece>& pieces, const std::vector<std::pair<int32_t, double>>& keys) {
    navcore::Route route;
    for (const auto& [kind, offset] : keys) {
        Key_point k;
        const Map_point p = east(offset);
        k.x = p.x;
        k.y = p.y;
        k.kind = kind;
        k.hint.start_offset = offset - 1;
        k.hint.end_offset = offset + 1;
        route.key_points.push_back(k);
    }
    for (const Piece& piece : pieces) {
        navcore::Shared_ptr<navcore::Edge_geometry> g(new navcore::Edge_geometry);
        for (double m : piece.at) g->own_points.push_back(east(m));
        navcore::Route_segment s;
        s.path = g;
        s.start = piece.start;
        s.hint_index = piece.key;
        s.direction = piece.direction;
        route.segments.push_back(s);
    }
    return route;
}

// "type@offset" per vertex.
std::vector<std::string> summary(const Json::Value& vertices) {
    std::vector<std::string> out;
    for (const Json::Value& v : vertices)
        out.push_back(v["vertexType"].asString() + "@" + std::to_string(v["routeOffset"].asInt64()));
    return out;
}

std::vector<std::string> verticesOf(const navcore::Route& route) {
    Json::Value out(Json::arrayValue);
    zozodi::appendRouteVertices(route, out);
    return summary(out);
}

using Expected = std::vector<std::string>;

TEST(RouteVertices, StartAndFinishAtTheVeryEnds) {
    const navcore::Route route = makeRoute(
        {
            {{0, 0.2, 10, 20}, 0, 0},         // first piece: every point, however near
            {{40, 30, 20.3, 20}, 20, -1, 0},  // driven backwards; 20 and 20.3 are within 0.5 m
            {{40, 50, 60}, 40, 1},
        },
        {{Key_point::start, 0}, {Key_point::finish, 60}});
    EXPECT_EQ(verticesOf(route), (Expected{"start@0", "intermediate@0", "intermediate@10", "intermediate@20",
                                            "intermediate@30", "intermediate@40", "intermediate@50", "finish@60"}));
}

TEST(RouteVertices, KeyPointsInsideTheirPieces) {
    // The start lies 30 m into the first piece, a via point 0.2 m after a
    // point, the finish 5 m before the end of the last piece.
    const navcore::Route route = makeRoute(
        {
            {{0, 20, 40, 60}, 0, 0},
            {{60, 70.2, 80, 90}, 60, 1},
            {{90, 100, 110}, 90, 2},
        },
        {{Key_point::start, 30}, {Key_point::via, 70}, {Key_point::finish, 105}});
    Json::Value out(Json::arrayValue);
    zozodi::appendRouteVertices(route, out);
    EXPECT_EQ(summary(out), (Expected{"edgeBoundary@0", "intermediate@20", "start@30", "intermediate@40",
                                      "intermediate@60", "via@70", "intermediate@80", "intermediate@90",
                                      "intermediate@100", "finish@105", "edgeBoundary@110"}));
    // A key point of its own stands at its map position.
    const Json::Value& start = out[2];
    const navcore::Geo_point geo = navcore::map_point_to_geo(east(30).x, 0);
    EXPECT_NEAR(start["point"]["lon"].asDouble(), geo.lon * 180 / M_PI, 1e-6);
    EXPECT_EQ(start["point"]["lat"].asDouble(), 0.0);
    EXPECT_TRUE(start["point"]["lat"].isDouble());
    EXPECT_TRUE(start["routeOffset"].isIntegral());
    // Offsets never decrease.
    for (Json::ArrayIndex i = 1; i < out.size(); ++i)
        EXPECT_GE(out[i]["routeOffset"].asInt64(), out[i - 1]["routeOffset"].asInt64()) << i;
}

TEST(RouteVertices, DeltaBoundsAtHalfAMetre) {
    // Pieces start at exactly known offsets: the key point's mean offset
    // decides by the delta at the piece's first point.
    struct Case {
        const char* what;
        double keyAt;
        Expected vertices;
    } cases[] = {
        {"delta 0.5: the point takes the name", 99.5,
         {"intermediate@50", "intermediate@99", "via@100", "intermediate@150", "edgeBoundary@200"}},
        {"delta above 0.5: the key point comes first", 99.4,
         {"intermediate@50", "intermediate@99", "via@99", "edgeBoundary@100", "intermediate@150", "edgeBoundary@200"}},
        {"delta -0.5: skipped here, its own vertex later", 100.5,
         {"intermediate@50", "intermediate@99", "edgeBoundary@100", "via@101", "intermediate@150", "edgeBoundary@200"}},
        {"delta above -0.5: the point takes the name", 100.4,
         {"intermediate@50", "intermediate@99", "via@100", "intermediate@150", "edgeBoundary@200"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A gap of a metre before the last piece: its first point is a
        // vertex, at the piece's own offset.
        const navcore::Route route = makeRoute({{{0, 50}, 0}, {{50, 99}, 50}, {{100, 150, 200}, 100, 0}},
                                               {{Key_point::via, c.keyAt}});
        Expected got = verticesOf(route);
        got.erase(got.begin());  // the first point of the first piece
        EXPECT_EQ(got, c.vertices);
    }
}

TEST(RouteVertices, ARelabelledKeyPointIsNotEmittedAgain) {
    const navcore::Route route =
        makeRoute({{{0, 10}, 0, 0}, {{10, 20, 30}, 10, 1}}, {{Key_point::start, 0}, {Key_point::finish, 20.2}});
    const Expected got = verticesOf(route);
    EXPECT_EQ(got, (Expected{"start@0", "intermediate@10", "finish@20", "edgeBoundary@30"}));
}

TEST(RouteVertices, MissingPiecesAndBadKeyIndicesAreHarmless) {
    navcore::Route route = makeRoute({{{0, 10}, 0, 7}, {{10, 20}, 10, -3}}, {{Key_point::start, 0}});
    route.segments.push_back({});  // no road piece at all
    EXPECT_EQ(verticesOf(route), (Expected{"edgeBoundary@0", "intermediate@10", "intermediate@20"}));
}

}  // namespace
