/*
 * Decodes a map block written by the fixture and checks the cache that holds decoded blocks. Each
 * block is fetched by page id with get_block_ptr, which pins it, and every fetch must be matched
 * by a release_block_ptr. Released blocks wait in a queue and are served again without a new
 * decode until a purge or drop_db forgets them; decode_count shows how many decodes ran. A
 * translator can shift the decoded ids, and the last test races drop_db against reader threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "map_fixture.h"
#include "navcore/errors.h"
#include "navcore/store2/map_block_cache.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;
using namespace mapbuild;
using navtest::Opened_map;

// Dataset-wide ids are the database's numbers + 1000, in slot 0.
class Shifting_translator final : public Obj_id_translator {
public:
    // Zero stays zero; any other id keeps its type, moves to slot 0 and gains 1000, so integral
    // value 2 of type o_language becomes 1002.
    obj_id to_global(obj_id id) const override {
        if (id == 0) return 0;
        return make_integral_obj_id(Obj_type(obj_type(id)), 0, obj_integral_value(id) + 1000);
    }
};

// Builds one part from the given points, with its first field set to 0.
Part_spec line(std::vector<Map_point> points) { return {0, std::move(points)}; }

// Builds one block: list 3 holds five paths that mix one name entry with two link entries, and
// list 9 holds a network road of two parts and a point; the two hierarchy objects give the links
// something to refer to.
Map_content one_block() {
    Map_content c;
    Block_spec b;
    b.rect = {0, 0, 100000, 100000};
    // The road's network id of 5077 is stored relative to this base, so it decodes as 77.
    b.network_id_base = 5000;
    Name_spec street{0, 0, 2, 4, "Main"};
    // The test reads to_a back as the first hierarchy object with level 3 and tags 7 and 0, and
    // to_b as the second, with its 20 capped to level 15.
    Hier_link_entry to_a{1, 3, 0, {7, no_number}};
    Hier_link_entry to_b{2, 20, 1, {8}};
    Path_spec p0, p1, p2, p3, p4;
    p0.entries = {street, to_a};  // the name and link are written once ...
    p1.entries = {street, to_a};  // ... and referred to here
    p2.entries = {street, to_b};  // same name, another link
    p3.entries = {to_a, to_b};    // the second link wins
    p4.entries = {street};        // no link after paths with one
    for (Path_spec* p : {&p0, &p1, &p2, &p3, &p4}) p->parts = {line({{10, 10}, {20, 30}})};
    Path_spec road;
    road.kind = path_kind_network;
    road.network = {0x3FFFFFFFFull, -1, 12, 300, 4, 5000 + 77};
    road.parts = {line({{1, 1}, {2, 2}}), line({{3, 3}, {4, 4}, {5, 5}})};
    Path_spec poi;
    poi.kind = path_kind_point;
    poi.entries = {Name_spec{0, 0, 1, no_number, "Café"}};
    poi.parts = {line({{500, 600}})};
    b.lists = {{3, {p0, p1, p2, p3, p4}}, {9, {road, poi}}};
    c.blocks.push_back(b);
    Hier_obj_spec a, bb;
    a.box = bb.box = {0, 0, 1, 1};
    c.hier_objs = {a, bb};
    return c;
}

// Follows the block's singly linked path list from block.paths through next, keeping its order.
std::vector<const Block_path_base*> paths_of(const Map_block& block) {
    std::vector<const Block_path_base*> out;
    for (const Block_path_base* p = block.paths; p; p = p->next) out.push_back(p);
    return out;
}

// Collects every name record of the path that is a Block_path_hier_link.
std::vector<const Block_path_hier_link*> names_of(const Block_path_base* p) {
    std::vector<const Block_path_hier_link*> out;
    p->names.for_each<Block_path_hier_link>([&](const Block_path_hier_link* r) { out.push_back(r); });
    return out;
}

TEST(DecodedMapBlock, PathsInPageOrderWithSharedRecordsAndTranslatedIds) {
    Db_image image = make_metadata_db("{}");
    Written_map written = write_map(image, one_block());
    // The whole block fits in one page, so block_pages[0][0] is the only page to fetch.
    ASSERT_EQ(written.block_pages[0].size(), 1u);
    Opened_map map(image);
    Shifting_translator translator;
    Map_block_cache cache(*map.pager, translator);
    Page_id page = map.page(written.block_pages[0][0]);
    // This pins the block, and the release at the end of the test unpins it.
    const Map_block& block = cache.get_block_ptr(page);
    EXPECT_EQ(block.box, (Map_rect{0, 0, 100000, 100000}));

    std::vector<const Block_path_base*> paths = paths_of(block);
    ASSERT_EQ(paths.size(), 7u);
    size_t k = 0;
    // The written paths are walked list by list in the same order as the decoded chain, so index k
    // matches both.
    for (const auto& list : written.paths[0])
        for (const Written_path& w : list) {
            // Only the low 13 bits of the header are compared with the page offset.
            EXPECT_EQ(paths[k]->header & 0x1FFF, w.place.page_offset & 0x1FFF) << k;
            EXPECT_EQ(paths[k]->kind(), w.decoded->kind) << k;
            // The layer index goes through the translator, which adds 1000 to the written item
            // index.
            EXPECT_EQ(paths[k]->layer_index(), w.place.item_index + 1000) << k;
            ++k;
        }

    auto lang = [](uint32_t n) { return make_integral_obj_id(o_language, 0, n + 1000); };
    auto tag = [](uint32_t n) { return make_integral_obj_id(o_tag, 0, n + 1000); };
    obj_id hier_a = map.hier_id(written.hier_objs[0]), hier_b = map.hier_id(written.hier_objs[1]);
    auto n0 = names_of(paths[0]), n1 = names_of(paths[1]), n2 = names_of(paths[2]), n3 = names_of(paths[3]),
         n4 = names_of(paths[4]);
    // Each of the five list-3 paths decodes to exactly one record, because the name and link of a
    // path share it.
    ASSERT_TRUE(n0.size() == 1 && n1.size() == 1 && n2.size() == 1 && n3.size() == 1 && n4.size() == 1);
    EXPECT_STREQ(n0[0]->text, "Main");
    EXPECT_EQ(n0[0]->language, lang(2));
    // The street spec gives language 2 and name class 4, and both come back shifted by 1000.
    EXPECT_EQ(n0[0]->name_class, make_integral_obj_id(o_nameclass, 0, 1004));
    EXPECT_EQ(n0[0]->hier_obj, hier_a);
    EXPECT_EQ(n0[0]->roles(), 1u);
    EXPECT_EQ(paths[0]->level(), 3u);
    ASSERT_EQ(n0[0]->tag_count(), 2u);
    EXPECT_EQ(n0[0]->tags()[0], tag(7));
    EXPECT_EQ(n0[0]->tags()[1], 0u);
    // p1 repeats p0's name and link, so both paths point at the same record rather than at equal
    // copies.
    EXPECT_EQ(n1[0], n0[0]) << "one record for the same name and link";
    EXPECT_NE(n2[0], n0[0]);
    EXPECT_EQ(n2[0]->text, n0[0]->text) << "another link, the same text";
    EXPECT_EQ(n2[0]->hier_obj, hier_b);
    // to_b asks for level 20, and the decoded value stops at 15.
    EXPECT_EQ(paths[2]->level(), 15u) << "levels stop at 15";
    // p3 has only links, so its record has no text and takes its hierarchy object from the later
    // link.
    EXPECT_EQ(n3[0]->text, nullptr);
    EXPECT_EQ(n3[0]->hier_obj, hier_b) << "the second link wins";
    EXPECT_EQ(n4[0]->roles(), 0u);
    EXPECT_EQ(n4[0]->hier_obj, 0u);

    auto* road = static_cast<const Block_path*>(paths[5]);
    std::vector<const Block_network_segment*> parts;
    road->parts.for_each<Block_network_segment>([&](const Block_network_segment* s) { parts.push_back(s); });
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1]->point_count(), 3u);
    EXPECT_EQ(parts[1]->points()[2], (Map_point{5, 5}));
    EXPECT_EQ(parts[0]->link_a_forward, 0xFFFFFFu | (300u & 0xFF) << 24);
    EXPECT_EQ(parts[0]->link_b_backward, 12u | 4u << 24);
    // 5000 + 77 written, minus the block's base of 5000, gives 77.
    EXPECT_EQ(parts[0]->network_id, 77u) << "relative to the block's base";
    EXPECT_EQ(parts[0]->word3 >> 28, 7u);
    EXPECT_EQ(road->box, (Map_rect{1, 1, 5, 5}));

    auto* poi = static_cast<const Block_path_point*>(paths[6]);
    EXPECT_EQ(poi->kind(), path_kind_point);
    EXPECT_EQ(poi->x, 500);
    EXPECT_EQ(poi->y, 600);
    EXPECT_STREQ(names_of(poi)[0]->text, "Café");
    // This release matches the one get_block_ptr above.
    cache.release_block_ptr(page);
}

TEST(MapBlockCache, ReleasedBlocksWaitInTheQueueAndComeBackDecodedAgainAfterAPurge) {
    Db_image image = make_metadata_db("{}");
    Written_map written = write_map(image, one_block());
    Opened_map map(image);
    Map_block_cache cache(*map.pager);
    Page_id page = map.page(written.block_pages[0][0]);

    const Map_block* first = &cache.get_block_ptr(page);
    // Each get adds a pin, so the two gets here need the two releases that follow.
    EXPECT_EQ(&cache.get_block_ptr(page), first);
    cache.release_block_ptr(page);
    cache.release_block_ptr(page);
    EXPECT_EQ(&cache.get_block_ptr(page), first) << "taken back from the queue";
    // One decode so far: the second get reused the pinned block, and the third took it back from
    // the queue.
    EXPECT_EQ(cache.decode_count(), 1);
    cache.release_block_ptr(page);

    // A huge target with purging on empties the queue, and the purged block's arena pages go back
    // with it.
    Cache_manager::instance().shrink_caches(uint64_t(1) << 40, true);
    for (const Shared_ptr<Map_block_arena>& arena : cache.arena_pool().arenas())
        EXPECT_EQ(arena->committed_pages(), 0) << "the purged block gave its pages back";
    EXPECT_EQ(paths_of(cache.get_block_ptr(page)).size(), 7u);
    EXPECT_EQ(cache.decode_count(), 2);
    cache.release_block_ptr(page);

    // Page 1 holds metadata, so decoding it as a block throws; releasing a page that was never
    // fetched, or one already fully released, is an assertion failure.
    EXPECT_THROW(cache.get_block_ptr(map.page(1)), E_store_db_error);  // metadata page
    EXPECT_THROW(cache.release_block_ptr(map.page(1)), E_assertion_failed);
    EXPECT_THROW(cache.release_block_ptr(page), E_assertion_failed);
}

// A database's blocks go when its owner drops them: those in the queue give
// their memory back at once, the others' databases keep theirs, and a page
// of the closed database is not served from memory afterwards.
TEST(MapBlockCache, DroppingADatabaseForgetsItsBlocks) {
    Db_image image = make_metadata_db("{}");
    Written_map written = write_map(image, one_block());
    Opened_map map(image);
    // The second slot serves the same bytes, so its page decodes as a separate block.
    uint32_t other = map.pager->open("other.ndb", false);  // the same bytes in a second slot
    Map_block_cache cache(*map.pager);
    Page_id page = map.page(written.block_pages[0][0]);
    Page_id other_page = make_page_id(other, written.block_pages[0][0]);
    for (Page_id p : {page, other_page}) {
        cache.get_block_ptr(p);
        cache.release_block_ptr(p);
    }
    // drop_db returns how many blocks of that slot it forgot: 1 the first time, 0 once nothing is
    // left.
    EXPECT_EQ(cache.drop_db(map.slot), 1u);
    EXPECT_EQ(cache.drop_db(map.slot), 0u);
    cache.get_block_ptr(other_page);
    // Still two decodes, one per slot, because dropping map.slot left the other slot's block
    // queued.
    EXPECT_EQ(cache.decode_count(), 2) << "the other database's block stays";
    cache.release_block_ptr(other_page);
    EXPECT_EQ(cache.drop_db(other), 1u);
    for (const Shared_ptr<Map_block_arena>& arena : cache.arena_pool().arenas())
        EXPECT_EQ(arena->committed_pages(), 0) << "dropped blocks gave their pages back";

    const Map_block& held = cache.get_block_ptr(page);
    EXPECT_EQ(cache.decode_count(), 3) << "decoded again after the drop";
    navtest::LogCapture capture;
    // A held block is still dropped and counted, with a log line that names how many were held.
    EXPECT_EQ(cache.drop_db(map.slot), 1u);  // still held: dropped all the same, and said so
    EXPECT_TRUE(capture.contains("1 blocks still held"));
    EXPECT_EQ(paths_of(held).size(), 7u) << "valid until its release";
    EXPECT_EQ(cache.drop_db(map.slot), 0u);
    cache.release_block_ptr(page);
    // The drop let the last release free the block, so one more release has nothing to match.
    EXPECT_THROW(cache.release_block_ptr(page), E_assertion_failed) << "gone with its last release";

    map.pager->close(map.slot);
    // Once the pager has closed the slot, a fetch from it fails its assertion instead of being
    // served from memory.
    EXPECT_THROW(cache.get_block_ptr(page), E_assertion_failed);
}

// Readers pin and unpin a block on several threads while its database is
// dropped again and again, as a close does: the readers miss the page
// together and decode it at once, a decode that a drop overtook serves its
// caller only, and a block held across a drop stays valid until its
// release. Once the readers stop, nothing of the database is held.
TEST(MapBlockCache, DropsRacingReadersLeaveEveryHeldBlockValid) {
    Db_image image = make_metadata_db("{}");
    Written_map written = write_map(image, one_block());
    Opened_map map(image);
    Map_block_cache cache(*map.pager);
    const Page_id page = map.page(written.block_pages[0][0]);
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    // Four readers each fetch, check and release the same page in a loop until stop is set.
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                const Map_block& block = cache.get_block_ptr(page);
                EXPECT_EQ(paths_of(block).size(), 7u);
                cache.release_block_ptr(page);
                ++reads;
            }
        });
    {
        navtest::LogCapture capture;
        // At least 400 drops, and the loop goes on until the readers have made 400 reads, so drops
        // and reads overlap.
        for (int i = 0; i < 400 || reads.load() < 400; ++i) {
            cache.drop_db(map.slot);
            std::this_thread::yield();
        }
    }
    stop = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_GT(cache.decode_count(), 1);
    navtest::LogCapture capture;
    // At most the block from the readers' last decode can still be queued; none may still be held.
    EXPECT_LE(cache.drop_db(map.slot), 1u);
    EXPECT_FALSE(capture.contains("still held"));
    EXPECT_EQ(cache.drop_db(map.slot), 0u);
}

}  // namespace
