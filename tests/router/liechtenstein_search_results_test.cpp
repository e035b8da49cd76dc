// The search results of the Liechtenstein map for the first letters a
// driver types, each where its map page puts the point it routes to (the
// middle of the result's box): each point is linked to the nearest road
// that cars may take, whatever its distance (the middle of a curved
// street's or of a mountain village's box may lie hundreds of metres from
// any road), and a route reaches it from the middle of Vaduz.
//
// Two results make no route by car, for want of a road that leads there:
// "Am Schellenberg", a street of Feldkirch across the border, which the
// extract joins to the other roads only by a farm track without access for
// cars; and "Schellenberg", whose box's middle lies 49 m from a track open
// to cars that, too, meets the other roads only by tracks without access.
// Each is linked to the nearest road open to cars, as any other point.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine_env_guard.h"
#include "road_sampling_support.h"
#include "liechtenstein_graph.h"
#include "navcore/geo_math.h"
#include "navcore/router/crouter.h"
#include "navcore/router/route.h"
#include "navcore/router/router.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/hier_query_result.h"
#include "navcore/store2/map_objects.h"
#include "zozodi/search/CObjectSearchResults.h"

namespace {

using namespace navcore;

class Liechtenstein_search_results : public navtest::Engine_env_test {};

struct Result_place {
    std::string name;
    Map_point at;
};

// Every object of every name the search lists for `text`, at its box's
// middle.
std::vector<Result_place> result_places(Global_dataset& dataset, const char* text) {
    std::vector<Result_place> places;
    zozodi::CObjectSearchResults results;
    results.search(zozodi::CString(text));
    for (int32_t i = 0; zozodi::Object_search_group* group = results.item(i); ++i) {
        if (group->categoryRow) continue;
        const Map_hier_name* name = dataset.hier_names().find(group->id);
        if (!name) {
            ADD_FAILURE() << "the name of " << group->name.str() << " is not in the name cache";
            continue;
        }
        const auto found = objects_of_name(group->record, *name, invalid_obj_id);
        for (obj_id object : std::set<obj_id>(found.begin(), found.end())) {
            const Map_rect& box = dataset.objects().get_hier_obj(object).box;
            places.push_back({group->name.str(), {int32_t((int64_t(box.min_x) + box.max_x) / 2),
                                                  int32_t((int64_t(box.min_y) + box.max_y) / 2)}});
        }
    }
    return places;
}

TEST_F(Liechtenstein_search_results, EachIsLinkedToTheNearestCarRoadAndRoutedFromVaduz) {
    SKIP_WITHOUT_LIECHTENSTEIN();
    navtest::Graph_map& map = *navtest::liechtenstein_map();
    install(map.dataset);
    Shared_ptr<Router> router = Router::create(0);
    router->set_routing_db(map.slot);
    router->ensure_crouter();
    const double radians = M_PI / 180;
    const Map_point vaduz = geo_to_map_point(9.5215 * radians, 47.1410 * radians);
    const std::set<std::string> unreachable = {"Am Schellenberg", "Schellenberg"};
    const navtest::Road_set roads(router->crouter()->graph(), map.dataset->objects());

    int checked = 0;
    for (const char* text : {"SCH", "VAD", "BAL"}) {
        const std::vector<Result_place> places = result_places(*map.dataset, text);
        EXPECT_FALSE(places.empty()) << text;
        for (const Result_place& place : places) {
            SCOPED_TRACE(text + (": " + place.name));
            ++checked;
            const Hint_entry nearest = navtest::best_hint_by_scanning(roads, place.at);
            ASSERT_TRUE(nearest.valid);
            const Key_point any =
                router->create_route_hint(place.at.x, place.at.y, 0, 0, 0, Key_point::start, 1000, 0, -1, 0);
            EXPECT_EQ(int32_t(any.hint_entry_value6), nearest.distance);
            std::vector<Key_point> hints = {
                router->create_route_hint(vaduz.x, vaduz.y, 0, 0, 0, Key_point::start, 1000, 0, -1, 0),
                router->create_route_hint(place.at.x, place.at.y, 0, 0, 0, Key_point::finish, 1000, 0, -1, 0)};
            hints[0].hint_index = 0;
            hints[1].hint_index = 1;
            const Key_point& linked = hints[1];
            EXPECT_TRUE(linked.edge_a != -1 || linked.edge_b != -1) << "a road without a direction for cars";
            std::vector<Route_edge> edges;
            const Shared_ptr<Route> route = router->route(hints, edges, true, false, true, nullptr, nullptr);
            EXPECT_EQ(route && !route->segments.empty(), !unreachable.count(place.name))
                << std::hex << linked.road_id << std::dec << " at " << linked.hint_entry_value6 << " m from "
                << map_point_to_geo(place.at.x, place.at.y).lat / radians << " "
                << map_point_to_geo(place.at.x, place.at.y).lon / radians;
        }
    }
    EXPECT_GE(checked, 20);
}

}  // namespace
