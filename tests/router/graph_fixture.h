#pragma once
// A map database with a routing graph, built by the map writer, opened from
// memory and registered with a dataset; and small graphs to build it from.
// Every fixture starts and ends with the process-wide routing state reset.
#include <gtest/gtest.h>

#include <json/value.h>
#include <json/writer.h>
#include <memory>
#include <string>

#include "mapbuild/complete_db.h"
#include "mapbuild/memory_file.h"
#include "navcore/router/routing_params.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/store_pager.h"

namespace navtest {

// Road layers of the test map: 0 "road major", 1 "road ipm", 2 "Road Local".
inline mapbuild::Vocabulary road_vocabulary() {
    mapbuild::Vocabulary v;
    v.with_languages = false;
    v.layers = {{0, 2, "road major"}, {1, 2, "road ipm"}, {2, 2, "Road Local"}};
    return v;
}

// Vertex i at (1000 i, -1000 i); edge i from vertex i to i + 1 (a chain of
// `edges` edges over edges + 1 vertices, or more vertices when asked), base
// speed 14 m/s, length 100 m, road id 0x1000000000000000 | i, source id
// 5000 + i, direction alternating, layer 0.
inline mapbuild::Graph_spec chain_graph(uint32_t edges, uint32_t vertices = 0) {
    mapbuild::Graph_spec g;
    if (vertices < edges + 1) vertices = edges + 1;
    for (uint32_t i = 0; i < vertices; ++i)
        g.vertices.push_back({{int32_t(1000 * i), -int32_t(1000 * i)}, false});
    for (uint32_t i = 0; i < edges; ++i) {
        mapbuild::Graph_edge_spec e;
        e.source = i;
        e.target = i + 1;
        e.road_id = 0x1000000000000000ull | i;
        e.source_id = 5000 + i;
        e.flags = uint16_t(i % 2 ? 0x8000 : 0);
        e.base_speed = 14;
        e.length = 100;
        g.edges.push_back(e);
    }
    return g;
}

inline mapbuild::Database_spec graph_db_spec(const mapbuild::Graph_spec& graph) {
    mapbuild::Database_spec spec;
    spec.metadata_json = R"({"props": {"map-id": "graph-test"}})";
    spec.vocabulary = road_vocabulary();
    spec.graph = graph;
    return spec;
}

// Rewrites the metadata with `member` as its "routing-graph" member.
inline void set_graph_member(mapbuild::Db_image& image, const Json::Value& member) {
    Json::Value metadata(Json::objectValue);
    metadata["props"]["map-id"] = "graph-test";
    metadata["routing-graph"] = member;
    Json::StreamWriterBuilder writer;
    image.write_metadata(Json::writeString(writer, metadata), 1);
}

struct Graph_map {
    std::shared_ptr<std::string> bytes;
    std::shared_ptr<mapbuild::Memory_file_stats> stats = std::make_shared<mapbuild::Memory_file_stats>();
    navcore::Shared_ptr<navcore::Store2_pager> pager;
    navcore::Shared_ptr<navcore::Global_dataset> dataset;
    uint32_t slot = 0;

    explicit Graph_map(const mapbuild::Db_image& image)
        : bytes(std::make_shared<std::string>(image.bytes())),
          pager(new navcore::Store2_pager(
              navcore::Store2_pager::Options{mapbuild::memory_file_factory(bytes, stats), nullptr})),
          dataset(new navcore::Global_dataset(pager)) {
        slot = pager->open("graph.ndb", false);
        dataset->register_db(slot);
    }
    ~Graph_map() {
        dataset->unregister_db(slot);
        pager->close(slot);
    }
};

// Resets the routing state shared by the process around each test.
class Routing_state_test : public ::testing::Test {
protected:
    void SetUp() override { navcore::reset_routing_globals(); }
    void TearDown() override { navcore::reset_routing_globals(); }
};

}  // namespace navtest
