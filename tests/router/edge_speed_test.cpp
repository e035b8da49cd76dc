// Time factors from base speeds and jam records, the weights of the
// time/distance preference and the time part of an edge's cost; and the
// reset of computed factors when a new jam table arrives.
#include <gtest/gtest.h>

#include "graph_fixture.h"
#include "navcore/cache_manager.h"
#include "navcore/router/crouter.h"
#include "navcore/router/edge_speed.h"
#include "navcore/router/layer_weight_table.h"
#include "navcore/router/routing_params.h"
#include "navcore/store2/jam_table.h"

namespace {

using namespace navcore;

class EdgeSpeed : public navtest::Routing_state_test {};

// A jam table whose entry for `source` has the given records for direction
// flag 1 (bytes 2-4) and flag 0 (bytes 6-8).
Shared_ptr<Jam_table> jams(uint64_t source, std::array<uint8_t, 3> forward, std::array<uint8_t, 3> backward) {
    Shared_ptr<Jam_table> table(new Jam_table);
    Jam_table::Value& v = table->entry(source);
    std::copy(forward.begin(), forward.end(), v.begin() + 2);
    std::copy(backward.begin(), backward.end(), v.begin() + 6);
    return table;
}

TEST_F(EdgeSpeed, TimeFactorFromBaseSpeedAndJamRecord) {
    struct Case {
        const char* name;
        uint8_t base;
        bool with_jam;
        std::array<uint8_t, 3> record;  // state, speed km/h, fill
        uint8_t factor;
    } cases[] = {
        {"no jam data, base 0: undrivable", 0, false, {0, 0, 0}, 255},
        {"no jam data, base 14", 14, false, {0, 0, 0}, 9},
        {"jam speed 0 closes the edge", 14, true, {1, 0, 0}, 255},
        {"jam speed 0 closes it whatever the base", 100, true, {1, 0, 255}, 255},
        {"fill 0 keeps the base speed", 14, true, {1, 50, 0}, 9},
        {"fill 255, base 0, jam 10 km/h: v = 2", 0, true, {1, 10, 255}, 64},
        {"absent record (state 0): the base", 14, true, {0, 0, 255}, 9},
        {"speed above 128: factor 0", 200, false, {0, 0, 0}, 0},
        {"fill 128 mixes half and half", 20, true, {4, 36, 128}, 128 / ((128u * 20 * 256 + 128u * 36 * 71) >> 16)},
    };
    for (const Case& c : cases) {
        Shared_ptr<Jam_table> table = jams(77, c.record, {0, 0, 0});
        EXPECT_EQ(compute_time_factor(c.base, c.with_jam ? table.get() : nullptr, 77, 1), c.factor) << c.name;
    }
    // A jam table without the edge's source id.
    EXPECT_EQ(compute_time_factor(14, jams(78, {1, 0, 0}, {1, 0, 0}).get(), 77, 0), 9);
}

TEST_F(EdgeSpeed, DirectionPicksTheRecordAndTheFactorIsComputedOnce) {
    // Edge 0: direction 0, edge 1: direction 1 (flag bit 15); edge 2 base
    // 200 m/s; all other edges base 14.
    mapbuild::Graph_spec g = navtest::chain_graph(3);
    g.edges[0].source_id = g.edges[1].source_id = 42;
    g.edges[2].base_speed = 200;
    navtest::Graph_map map(mapbuild::build_database(navtest::graph_db_spec(g)).image);
    CRouter router(map.dataset, map.slot);
    Road_graph& graph = router.graph();
    // Direction flag 1 (bytes 2-4) is closed, flag 0 (bytes 6-8) is free.
    routing_params().jam_table = jams(42, {1, 0, 0}, {0, 0, 0});
    EXPECT_EQ(graph.time_factor(0), 9);
    EXPECT_EQ(graph.time_factor(1), 255);
    EXPECT_TRUE(graph.edge(0).time_factor_known());
    EXPECT_EQ(graph.time_factor(2), 0);
    EXPECT_EQ(graph.speed(2), 128u);
    EXPECT_EQ(graph.speed(0), 14u);
    // A new jam table alone changes nothing: the factors are kept.
    routing_params().jam_table = jams(42, {0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(graph.time_factor(0), 9);
    EXPECT_EQ(graph.time_factor(1), 255);
    graph.reset_edge_speeds();
    EXPECT_EQ(graph.time_factor(0), 255);
    EXPECT_EQ(graph.time_factor(1), 9);
}

TEST_F(EdgeSpeed, WeightsFromThePreferenceAndTheTimePartOfTheCost) {
    struct Weights {
        float p;
        uint32_t distance, time;
    } weights[] = {{0.9f, 229, 26}, {0.5f, 127, 128}, {1.0f, 255, 0}, {0.0f, 0, 255}, {7.0f, 255, 0}, {-1.0f, 0, 255}};
    for (const Weights& w : weights) {
        set_weights_from_preference(w.p);
        EXPECT_EQ(routing_params().distance_weight, w.distance) << w.p;
        EXPECT_EQ(routing_params().time_weight, w.time) << w.p;
    }

    mapbuild::Graph_spec g = navtest::chain_graph(2);
    g.edges[0].length = g.edges[1].length = 1000;
    g.edges[1].flags = 1;  // layer 1
    navtest::Graph_map map(mapbuild::build_database(navtest::graph_db_spec(g)).image);
    CRouter router(map.dataset, map.slot);
    Layer_weight_table::instance().resize(3);
    Layer_weight_table::instance().set_weight(1, 512);
    routing_params().time_weight = 128;
    // Factor 9 over 1,000 m: 70 s; x 128 / 256 with weight 1.0, twice that with 2.0.
    EXPECT_EQ(router.graph().cost(0, 0), 35u);
    EXPECT_EQ(router.graph().cost(1, 0), 70u);
    EXPECT_EQ(router.graph().cost(0, 30), 50u);  // added time counts as seconds
}

// 850 edges on four pages (255, 255, 255, 85): pages 0 and 1 read and
// given back to the pager, page 3 (partly filled) held by the cache, page 2
// never read before the reset.
TEST_F(EdgeSpeed, ResetClearsResidentPagesOnlyAndLaterReadsTakeTheNewSpeeds) {
    mapbuild::Built_database db = mapbuild::build_database(navtest::graph_db_spec(navtest::chain_graph(850)));
    // The unused tail of the last page: a set "known" flag where no edge
    // lies must stay as it is.
    store_u16le(db.image.page(db.graph->edge_pages[3]) + 8 + 32 * 85 + 20, 0x2000);
    navtest::Graph_map map(db.image);
    CRouter router(map.dataset, map.slot);
    Road_graph& g = router.graph();
    Store2_vector::Page_cache& cache = g.edges().cache();
    Page_id first = cache.first_page();

    for (uint32_t e : {0u, 300u}) EXPECT_EQ(g.time_factor(e), 9);
    router.end_routing();  // pages 0 and 1 leave the cache, stay loaded in the pager
    EXPECT_FALSE(cache.holds(0));
    EXPECT_TRUE(map.pager->is_page_loaded(first));
    EXPECT_EQ(g.time_factor(800), 9);
    EXPECT_TRUE(cache.holds(3));
    EXPECT_FALSE(map.pager->is_page_loaded(first + 2));

    // Every edge jammed to 36 km/h at fill 255: v = 10, factor 12.
    Shared_ptr<Jam_table> table(new Jam_table);
    for (uint64_t s = 5000; s < 5850; ++s) {
        Jam_table::Value& v = table->entry(s);
        v[2] = v[6] = 1;
        v[3] = v[7] = 36;
    }
    routing_params().jam_table = table;
    EXPECT_EQ(g.time_factor(0), 9);  // kept until the reset
    g.reset_edge_speeds();
    EXPECT_FALSE(map.pager->is_page_loaded(first + 2));  // skipped, not read
    for (uint32_t e : {0u, 1u, 254u, 255u, 300u, 509u, 765u, 849u, 510u, 764u})
        EXPECT_EQ(g.time_factor(e), 12) << e;  // resident pages, then the page read now
    EXPECT_EQ(load_u16le(cache.slot(3).page + 8 + 32 * 85 + 20), 0x2000);

    // A page dropped from memory comes back from the file with its flags
    // clear: its edges take the current speeds without a reset.
    routing_params().jam_table.reset();
    router.end_routing();
    Cache_manager::instance().shrink_caches(uint64_t(1) << 40, true);
    EXPECT_FALSE(map.pager->is_page_loaded(first));
    EXPECT_EQ(g.time_factor(0), 9);
}

}  // namespace
