// What the guidance rules are told of a road, from the road's attributes:
// the form of way of every road kind, the flag bits and the fork flags of
// the two ends as the direction of travel reads them.
#include <gtest/gtest.h>

#include "navcore/route_edge.h"

namespace {

using namespace navcore;

Map_path road(uint32_t kind, uint32_t flags = 0, uint32_t node_flags = 0) {
    Map_path p;
    p.network_attributes[4] = kind;
    p.network_attributes[3] = flags;       // bit 0: 0x200, bit 1: 0x400
    p.network_attributes[1] = node_flags;  // bit 0: first point, bit 1: last
    return p;
}

TEST(Route_edge_attributes, FormOfWayAndKindFlagsOfEveryRoadKind) {
    struct Case {
        uint32_t kind;
        int32_t fow;
        bool roundabout, special;
    } cases[] = {
        {1, 1, false, false},  {2, 2, false, false},   {3, 3, false, false},  {4, 4, true, false},
        {5, 8, true, false},   {6, 10, false, false},  {7, 11, false, false}, {8, 11, false, false},
        {9, 14, false, false}, {10, 15, false, false}, {11, 17, false, true}, {12, 0, false, false},
        {0, 0, false, false},  {13, 0, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(form_of_way(c.kind), c.fow) << c.kind;
        Route_edge_fields f;
        read_road_attributes(road(c.kind), 1, f);
        EXPECT_EQ(f.fow, c.fow) << c.kind;
        EXPECT_EQ(f.roundabout, c.roundabout) << c.kind;
        EXPECT_EQ(f.special_traffic_figure, c.special) << c.kind;
        EXPECT_FALSE(f.manoeuvre || f.through_route) << c.kind;
    }
}

TEST(Route_edge_attributes, FlagWordAndForkFlagsByDirection) {
    struct Case {
        uint32_t flags, node_flags;
        uint8_t direction;
        bool manoeuvre, through, in_fork, out_fork;
    } cases[] = {
        {1, 0, 1, true, false, false, false},
        {2, 0, 1, false, true, false, false},
        {3, 0, 0, true, true, false, false},
        // The first point's flag is the entry side along the stored order,
        // the exit side against it.
        {0, 1, 1, false, false, true, false},
        {0, 1, 0, false, false, false, true},
        {0, 2, 1, false, false, false, true},
        {0, 2, 0, false, false, true, false},
        {0, 3, 0, false, false, true, true},
    };
    for (const Case& c : cases) {
        Route_edge_fields f;
        read_road_attributes(road(3, c.flags, c.node_flags), c.direction, f);
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " nodes " << c.node_flags << " direction "
                                        << int(c.direction));
        EXPECT_EQ(f.manoeuvre, c.manoeuvre);
        EXPECT_EQ(f.through_route, c.through);
        EXPECT_EQ(f.in_bifurcation, c.in_fork);
        EXPECT_EQ(f.out_bifurcation, c.out_fork);
    }
}

TEST(Route_edge_attributes, HeadingsInWholeDegreesTruncated) {
    EXPECT_EQ(heading_degrees(1.5707964f), 90);
    EXPECT_EQ(heading_degrees(0.0174f), 0);  // 0.997 degrees
    EXPECT_EQ(heading_degrees(6.2831f), 359);
    // A road's layer: the list the path's item index names, in its database.
    const obj_id path = obj_id_from_words(uint32_t(o_path) << 28 | 3u << 20 | 17, 5u << 16 | 9);
    EXPECT_EQ(road_layer_id(path), make_layer_obj_id(9, 3u << 20));
}

}  // namespace
