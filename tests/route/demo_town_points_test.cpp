// Positions on the demo town's streets converted between degrees and map
// units: every conversion lands on the unit of the map's own projection,
// so that a point on a street's centre line stays on the same side of it
// whichever part of the program converts it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "navcore/router/crouter.h"
#include "navcore/router/route_request.h"
#include "navcore/store2/global_dataset.h"
#include "route/route_fixture.h"
#include "zozodi/route/RoutePointGeometry.h"

namespace routetest {
namespace {

constexpr double kRadiansPerDegree = M_PI / 180;

// The map's projection of a position in degrees, in double precision.
navcore::Map_point projected(double lat, double lon) {
    return navcore::geo_to_map_point(lon * kRadiansPerDegree, lat * kRadiansPerDegree);
}

void expectWithinOneUnit(navcore::Map_point got, navcore::Map_point want) {
    EXPECT_LE(std::abs(int64_t(got.x) - want.x), 1) << got.x << " " << want.x;
    EXPECT_LE(std::abs(int64_t(got.y) - want.y), 1) << got.y << " " << want.y;
}

class DemoTownPointsTest : public RouterTest {
protected:
    void SetUp() override {
        RouterTest::SetUp();
        ASSERT_TRUE(host->openMapDataset(CString(NAV_DEMO_MAP)));
        // Junctions of the town's streets: points on their centre lines.
        navcore::CRouter router(navcore::Env_ref::get().dataset, uint32_t(host->currentDbIndex()));
        navcore::Road_graph& graph = router.graph();
        const uint32_t step = std::max<uint32_t>(1, graph.vertex_count() / 40);
        for (uint32_t v = 0; v < graph.vertex_count(); v += step) {
            const navcore::Vertex_record r = graph.vertex(v);
            streetPoints.push_back({r.x, r.y});
        }
        router.graph().release_cursors();
    }
    std::vector<navcore::Map_point> streetPoints;
};

TEST_F(DemoTownPointsTest, DegreesRoundTripAndMatchTheMapsProjection) {
    ASSERT_GE(streetPoints.size(), 20u);
    for (const navcore::Map_point& street : streetPoints) {
        SCOPED_TRACE(testing::Message() << street.x << "," << street.y);
        const GeoDegrees geo = CMapDataset::mapToDegrees(street);
        const navcore::Map_point m = CMapDataset::degreesToMap(geo.lat, geo.lon);
        expectWithinOneUnit(m, street);
        expectWithinOneUnit(m, projected(geo.lat, geo.lon));
        // Back to degrees: within a unit's angle of where it started.
        const GeoDegrees back = CMapDataset::mapToDegrees(m);
        EXPECT_NEAR(back.lat, geo.lat, 180.0 / (1 << 30));
        EXPECT_NEAR(back.lon, geo.lon, 180.0 / (1 << 30));
    }
}

// A route point (degrees in single precision) on a street: the routing
// controller's key point, the point the screens hit-test and the map's own
// projection of the same degrees agree to a unit.
TEST_F(DemoTownPointsTest, RoutePointsOnStreetsLandWhereTheMapPutsThem) {
    CRouterMain& c = controller();
    for (size_t i = 0; i + 1 < streetPoints.size(); i += 2) {
        const GeoDegrees a = CMapDataset::mapToDegrees(streetPoints[i]);
        const GeoDegrees b = CMapDataset::mapToDegrees(streetPoints[i + 1]);
        const RoutePoint from{float(a.lat), float(a.lon)}, to{float(b.lat), float(b.lon)};
        SCOPED_TRACE(testing::Message() << from.lat << "," << from.lon);
        ASSERT_EQ(c.route(makePlan({from, to})), 1);
        auto items = pending();
        ASSERT_EQ(items.size(), 1u);
        auto* request = dynamic_cast<navcore::Route_request_base*>(items[0].get());
        ASSERT_NE(request, nullptr);
        ASSERT_EQ(request->key_points.size(), 2u);
        const navcore::Key_point& start = request->key_points[0];
        const navcore::Map_point expected = projected(from.lat, from.lon);
        expectWithinOneUnit({start.x, start.y}, expected);
        expectWithinOneUnit(routePointToMap(from), expected);
        // Single-precision degrees hold a street point to well under a
        // metre (some 20 units in latitude here).
        EXPECT_LE(std::abs(int64_t(start.x) - streetPoints[i].x), 24);
        EXPECT_LE(std::abs(int64_t(start.y) - streetPoints[i].y), 24);
    }
}

}  // namespace
}  // namespace routetest
