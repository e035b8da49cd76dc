// Boxes of path records: a bounding-box entry wins over the points, points
// widen the box otherwise, and a record without either keeps the empty box.
#include <gtest/gtest.h>

#include "dataset/dataset_fixture.h"
#include "mapbuild/complete_db.h"
#include "navcore/store2/map_block.h"
#include "navcore/store2/obj_page_source.h"
#include "navcore/store2/path_box_reader.h"

using namespace navcore;
using namespace mapbuild;

namespace {

TEST(Path_box_reader, EntryPointsOrNothing) {
    Database_spec spec;
    spec.vocabulary.layers = {{0, 1, "admin:region"}};
    Block_spec block;
    block.rect = {1000, 2000, 1100, 2100};
    Path_spec boxed, pointed, empty;
    // The entry (dx 10, dy 20, w -5, h 7) from the block's min corner.
    boxed.entries = {Bbox_entry{{1005, 2020, 1010, 2027}}};
    boxed.parts = {{2, {{1000, 2000}, {1100, 2100}}}};
    pointed.parts = {{2, {{1003, 2004}, {1000, 2009}}}, {0, {{1001, 2050}}}};
    empty.parts = {{2, {}}};
    block.lists.push_back({0, {boxed, pointed, empty}});
    spec.content.blocks.push_back(block);
    Built_database db = build_database(spec);
    navtest::Dataset_fixture f;
    uint32_t slot = f.open("boxes.ndb", db.image);
    Page_id page = make_page_id(slot, db.written.block_pages.at(0).at(0));

    std::vector<Map_rect> boxes;
    Path_box_reader reader({}, [&](obj_id, const Map_rect& box) {
        boxes.push_back(box);
        return true;
    });
    Obj_page_source source(*f.pager, page, 0, 0, Record_window::map_block);
    Path_record_reader records(source);
    while (records.read_record(reader, 0)) {
    }
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], (Map_rect{1005, 2020, 1010, 2027}));
    EXPECT_EQ(boxes[1], (Map_rect{1000, 2004, 1003, 2050}));
    EXPECT_EQ(boxes[2], Map_rect::empty_box());

    // A refusing consumer ends the list.
    int calls = 0;
    Path_box_reader refusing({}, [&](obj_id, const Map_rect&) { return ++calls < 2; });
    Obj_page_source again(*f.pager, page, 0, 0, Record_window::map_block);
    Path_record_reader second(again);
    while (second.read_record(refusing, 0) && !refusing.refused()) {
    }
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(refusing.refused());
}

}  // namespace
