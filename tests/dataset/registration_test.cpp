// Registering databases: the packed metadata fills the dataset's tables,
// the search trees are opened, the spatial context is marked stale.
#include <gtest/gtest.h>

#include <thread>

#include "dataset/town_fixture.h"
#include "mapbuild/packed_metadata.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "navcore/env.h"
#include "navcore/errors.h"
#include "navcore/store2/db_indexes.h"
#include "navcore/store2/jam_table.h"
#include "navcore/store2/map_block_cache.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/sp_index.h"

using namespace navcore;

namespace {

obj_id global(Obj_type type, uint32_t index) { return make_integral_obj_id(type, 0, index); }

std::vector<std::string> names_of(const auto& table) {
    std::vector<std::string> out;
    for (const auto& r : table.records()) out.emplace_back(r.name.c_str());
    return out;
}

TEST(Registration, TwoDatabaseTownFillsTheTables) {
    navtest::Town town(false);
    Global_dataset& d = *town.f.dataset;
    EXPECT_FALSE(d.sp_index().stale());
    for (uint32_t slot : town.slots) EXPECT_EQ(d.register_db(slot), slot);
    EXPECT_TRUE(d.sp_index().stale());
    auto t = d.tables();
    EXPECT_EQ(names_of(t->languages), (std::vector<std::string>{"ru_RU", "en_US"}));
    EXPECT_EQ(t->languages.records()[0].label, "RU_ru");  // the label is the last database's
    EXPECT_EQ(names_of(t->layers),
              (std::vector<std::string>{"road", "admin:city", "building", "poi", "admin:region", "water"}));
    EXPECT_EQ(t->layers.records()[0].type, 2);
    EXPECT_EQ(t->layers.records()[2].type, 1);
    EXPECT_EQ(names_of(t->nameclasses), (std::vector<std::string>{"street", "avenue"}));
    EXPECT_EQ(names_of(t->tags), (std::vector<std::string>{"city", "street", "region", "lake"}));

    const Tag_record& city = t->tags.records()[0];
    EXPECT_EQ(city.flags, 5u);  // 1 from the town, 4 from the suburb
    EXPECT_EQ(city.layers, (std::set<obj_id>{global(o_layer, 1)}));
    EXPECT_EQ(city.texts, (std::set<String>{"town"}));
    EXPECT_EQ(city.display_names.at(global(o_language, 0)), "город");
    // The suburb numbers its layers differently: 1 is its road.
    EXPECT_EQ(d.to_global_id(make_integral_obj_id(o_layer, town.slots[1], 1)), global(o_layer, 0));
    EXPECT_EQ(d.to_db_id(global(o_layer, 0), town.slots[1]), make_integral_obj_id(o_layer, town.slots[1], 1));
    EXPECT_EQ(d.to_db_id(global(o_layer, 3), town.slots[1]), invalid_obj_id);  // no poi there

    const Nameclass_record& street = t->nameclasses.records()[0];
    EXPECT_EQ(street.texts_by_language.at(global(o_language, 1))[2], "Street");
    EXPECT_EQ(street.db_ids.size(), 2u);
    EXPECT_EQ(t->hier_tag_keywords.size(), 7u);
    EXPECT_EQ(d.find_tags_by_prefix("го").size(), 3u);  // city and its id in both databases

    for (uint32_t slot : town.slots) {
        Shared_ptr<Db_indexes> indexes = d.db_indexes(slot);
        EXPECT_EQ(indexes->db_slot(), slot);
        EXPECT_TRUE(indexes->rtree_.is_open());
        EXPECT_TRUE(indexes->keyword_btree_.is_open());
        EXPECT_TRUE(indexes->parent_keyword_btree_.is_open());  // both databases have regions
        EXPECT_TRUE(indexes->source_id_map_btree_.is_open());
        EXPECT_EQ(indexes.get(), d.db_indexes(slot).get());
    }
    // Registering again changes nothing but what is set again.
    d.register_db(town.slots[0]);
    EXPECT_EQ(d.tables()->layers.size(), 6u);
    EXPECT_EQ(d.tables()->tags.records()[0].flags, 5u);

    d.sp_index().set_current();
    uint32_t pins = town.f.pager->pin_count();
    EXPECT_EQ(d.unregister_db(town.slots[1]), town.slots[1]);
    EXPECT_TRUE(d.sp_index().stale());
    EXPECT_EQ(town.f.pager->pin_count(), pins - 1);  // its dataset page is let go before the close
    town.f.pager->close(town.slots[1]);
    EXPECT_EQ(d.tables()->layers.size(), 6u);  // tables never forget
}

mapbuild::Vocabulary sample_vocabulary() {
    mapbuild::Vocabulary v;
    v.languages = {{0, "ru_RU"}, {1, "en_US"}};
    v.layers = {{0, 2, "road"}, {1, 1, "water"}};
    v.nameclasses = {{0, "street", {{0, {"улица", "ул.", "", "", ""}}, {7, {"?", "", "", "", ""}}}}};
    v.tags = {{0, 3, "first", {{1, "first tag"}}, {"one"}, {0, 9}},
              {1, 0, "second", {{0, "второй"}}, {}, {1}},
              {2, 0, "third", {}, {}, {}}};
    return v;
}

// A database holding nothing but the packed metadata given.
uint32_t open_with_packed(navtest::Dataset_fixture& f, const std::string& name, const std::vector<uint8_t>& bytes) {
    mapbuild::Db_image image = mapbuild::make_metadata_db("{}");
    mapbuild::write_packed_metadata(image, bytes);
    return f.open(name, image);
}

TEST(Registration, PackedMetadataEntries) {
    navtest::Dataset_fixture f;
    uint32_t db = open_with_packed(f, "a.ndb", mapbuild::encode_packed_metadata(sample_vocabulary()));
    f.dataset->register_db(db);
    auto t = f.dataset->tables();
    ASSERT_EQ(t->tags.size(), 3u);
    const Tag_record& first = t->tags.records()[0];
    // Layer 9 is unknown to the database: its translation, 0, is kept.
    EXPECT_EQ(first.layers, (std::set<obj_id>{invalid_obj_id, global(o_layer, 0)}));
    EXPECT_EQ(first.display_names.at(global(o_language, 1)), "first tag");
    EXPECT_EQ(first.flags, 3u);
    // Texts of a language the database did not register stand under 0.
    const Nameclass_record& street = t->nameclasses.records()[0];
    EXPECT_EQ(street.texts_by_language.at(invalid_obj_id)[0], "?");
    EXPECT_EQ(street.texts_by_language.at(global(o_language, 0))[1], "ул.");

    mapbuild::Vocabulary no_languages = sample_vocabulary();
    no_languages.with_languages = false;
    navtest::Dataset_fixture g;
    g.dataset->register_db(open_with_packed(g, "b.ndb", mapbuild::encode_packed_metadata(no_languages)));
    EXPECT_EQ(g.dataset->tables()->languages.size(), 0u);
    EXPECT_EQ(g.dataset->tables()->layers.size(), 2u);
    EXPECT_EQ(g.dataset->tables()->tags.records()[1].display_names.count(invalid_obj_id), 1u);
}

// The packed metadata of sample_vocabulary() with a filler layer whose name
// is so long that the one-page chain ends `into` bytes after the start of
// the part `part` names (the part's offset in the encoding).
std::vector<uint8_t> cut_at_chain_end(size_t (*part)(const mapbuild::Vocabulary&), size_t into) {
    const size_t room = 8192 - 20;  // the data area of one page
    auto with_filler = [](size_t filler) {
        mapbuild::Vocabulary v = sample_vocabulary();
        v.layers.push_back({2, 1, std::string(filler, 'x')});
        return v;
    };
    // Each filler byte moves the part by one, the filler's length prefix
    // by one more at each varint step: start from the estimate and go down.
    size_t guess = room - into - part(with_filler(1)) + 1;
    for (size_t filler = guess; filler + 3 > guess && filler > 0; --filler) {
        mapbuild::Vocabulary v = with_filler(filler);
        if (part(v) + into != room) continue;
        std::vector<uint8_t> bytes = mapbuild::encode_packed_metadata(v);
        bytes.resize(room);
        return bytes;
    }
    ADD_FAILURE() << "no filler fits";
    return {};
}

size_t nameclasses_start(const mapbuild::Vocabulary& v) {
    mapbuild::Vocabulary head = v;
    head.nameclasses.clear();
    head.tags.clear();
    return mapbuild::encode_packed_metadata(head).size();
}
size_t third_tag_start(const mapbuild::Vocabulary& v) {
    mapbuild::Vocabulary head = v;
    head.tags.pop_back();
    return mapbuild::encode_packed_metadata(head).size();
}
size_t the_end(const mapbuild::Vocabulary& v) { return mapbuild::encode_packed_metadata(v).size(); }

TEST(Registration, TruncatedPackedMetadataKeepsTheEntriesBeforeTheCut) {
    struct Case {
        const char* where;
        std::vector<uint8_t> bytes;
        size_t languages, layers, nameclasses, tags;
    } cases[] = {
        {"no packed metadata (a zero page)", {}, 0, 0, 0, 0},
        {"inside the name class", cut_at_chain_end(nameclasses_start, 3), 2, 3, 0, 0},
        {"after the third tag's index", cut_at_chain_end(third_tag_start, 1), 2, 3, 1, 2},
        {"before the third tag's last count", cut_at_chain_end(the_end, size_t(-1)), 2, 3, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        navtest::Dataset_fixture f;
        mapbuild::Db_image image = mapbuild::make_metadata_db("{}");
        if (!c.bytes.empty()) {
            EXPECT_EQ(mapbuild::write_packed_metadata(image, c.bytes).size(), 1u);
        }
        f.dataset->register_db(f.open("a.ndb", image));
        auto t = f.dataset->tables();
        EXPECT_EQ(t->languages.size(), c.languages);
        EXPECT_EQ(t->layers.size(), c.layers);
        EXPECT_EQ(t->nameclasses.size(), c.nameclasses);
        EXPECT_EQ(t->tags.size(), c.tags);
        EXPECT_TRUE(f.dataset->sp_index().stale());
    }
}

TEST(Registration, PackedMetadataAcrossSeveralPages) {
    mapbuild::Vocabulary v;
    for (uint32_t i = 0; i < 3000; ++i) v.layers.push_back({i, 1, "layer number " + std::to_string(i)});
    std::vector<uint8_t> bytes = mapbuild::encode_packed_metadata(v);
    ASSERT_GT(bytes.size(), 3 * 8192u);
    navtest::Dataset_fixture f;
    mapbuild::Db_image image = mapbuild::make_metadata_db("{}");
    EXPECT_GE(mapbuild::write_packed_metadata(image, bytes).size(), 4u);
    uint32_t db = f.open("a.ndb", image);
    uint32_t pins = f.pager->pin_count();
    f.dataset->register_db(db);
    EXPECT_EQ(f.dataset->tables()->layers.size(), 3000u);
    EXPECT_EQ(f.dataset->layer_name(global(o_layer, 2999)), "layer number 2999");
    EXPECT_EQ(f.pager->pin_count(), pins + 1);  // only the dataset page stays pinned
}

// Packed metadata is read only from pages of its kind: a chain whose pages
// carry another tag (a hierarchy page here, or one continuation page) is
// read no further than its last page of the right kind.
TEST(Registration, PackedMetadataOnlyFromItsOwnPages) {
    mapbuild::Vocabulary v;
    for (uint32_t i = 0; i < 3000; ++i) v.layers.push_back({i, 1, "layer number " + std::to_string(i)});
    const std::vector<uint8_t> bytes = mapbuild::encode_packed_metadata(v);
    const struct {
        const char* name;
        size_t retagged;  // index in the chain
        bool some_layers;
    } cases[] = {{"first page", 0, false}, {"a continuation page", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mapbuild::Db_image image = mapbuild::make_metadata_db("{}");
        std::vector<uint32_t> chain = mapbuild::write_packed_metadata(image, bytes);
        ASSERT_GT(chain.size(), c.retagged);
        image.set_page_kind(chain[c.retagged], Store2_page::tag_hierarchy);
        navtest::Dataset_fixture f;
        navtest::LogCapture log;
        f.dataset->register_db(f.open("a.ndb", image));
        const size_t layers = f.dataset->tables()->layers.size();
        EXPECT_LT(layers, 3000u);
        EXPECT_EQ(layers > 0, c.some_layers);
        EXPECT_TRUE(log.contains("is not the records' kind"));
    }
}

// The engine host's road: the environment's pager and dataset, a file
// opened once however often it is asked for, closed after unregistering.
TEST(Registration, EngineHostOpensAndClosesMapsThroughTheEnvironment) {
    navtest::TempDir dir;
    std::vector<std::string> files;
    for (const mapbuild::Database_spec& spec : mapbuild::read_scene(navtest::town_scene())) {
        files.push_back((dir.path() / ("town" + std::to_string(files.size()) + ".ndb")).string());
        mapbuild::build_database(spec).image.write_file(files.back());
    }
    Shared_ptr<Global_dataset> dataset = install_map_dataset();
    EXPECT_EQ(install_map_dataset().get(), dataset.get());
    EXPECT_EQ(Env_ref::get().dataset.get(), dataset.get());
    EXPECT_EQ(Env_ref::get().pager.get(), &dataset->pager());
    EXPECT_FALSE(map_is_open());

    uint32_t town = open_map_database(files[0]);
    EXPECT_EQ(open_map_database(files[0]), town);
    uint32_t suburb = open_map_database(files[1]);
    EXPECT_TRUE(map_is_open());
    EXPECT_EQ(dataset->tables()->layers.size(), 6u);
    EXPECT_EQ(tag_display_name(dataset->find_tag_by_name("lake")), "");  // no ru_RU name, empty default
    EXPECT_EQ(tag_display_name(dataset->find_tag_by_name("city")), "город");
    EXPECT_THROW(open_map_database((dir.path() / "missing.ndb").string()), std::exception);

    dataset->sp_index().set_current();
    close_map_database(suburb);
    EXPECT_TRUE(dataset->sp_index().stale());
    close_map_database(town);
    EXPECT_FALSE(map_is_open());
}

// Switching maps: unregistering a database drops what the dataset's object
// caches read from it, so its ids are no longer answered from memory (nor
// its objects kept for the run), and the next map's objects come from that
// map.
TEST(Registration, UnregisteringDropsTheDatabasesCachedObjects) {
    auto one_road = [](const std::string& name, int y) {
        std::string scene = R"({"origin": [37.6, 55.75], "databases": [{"map-id": "m", "block-size": 500,
            "languages": ["ru_RU"], "layers": [{"name": "road", "type": 2}],
            "features": [{"layer": "road", "line": [[0, )" + std::to_string(y) + R"(], [100, 0]],
                          "names": {"ru_RU": ")" + name + R"("}}]}]})";
        return mapbuild::build_database(mapbuild::read_scene(scene)[0]);
    };
    struct Read {
        obj_id path, hier;
    };
    navtest::Dataset_fixture f;
    Map_objects& objects = f.dataset->objects();
    auto read_road = [&](uint32_t slot, const mapbuild::Built_database& db) {
        const mapbuild::Written_place& p = db.written.paths.at(0).at(0).at(0).place;
        const mapbuild::Written_place& h = db.written.hier_objs.at(0);
        Read ids{make_path_obj_id(make_page_id(slot, p.page_index), p.page_offset, p.item_index),
                 make_hier_obj_id(make_page_id(slot, h.page_index), h.page_offset)};
        const Map_path& path = objects.get_path(ids.path);
        const Map_hier_obj& hier = objects.get_hier_obj(ids.hier);
        EXPECT_EQ(hier.paths, std::vector<obj_id>{ids.path});
        return std::make_pair(ids, std::make_pair(path.first_point, hier.names.at(0).text));
    };
    auto cached = [&] { return objects.paths().size() + objects.hier_objs().size(); };

    mapbuild::Built_database first = one_road("Первая", 0), second = one_road("Вторая", 50);
    uint32_t a = f.open("first.ndb", first.image);
    f.dataset->register_db(a);
    auto [old_ids, old_road] = read_road(a, first);
    EXPECT_EQ(old_road.second, "Первая");
    EXPECT_EQ(cached(), 2u);

    f.dataset->unregister_db(a);
    f.pager->close(a);
    EXPECT_EQ(cached(), 0u);
    EXPECT_THROW(objects.get_path(old_ids.path), E_assertion_failed) << "an object of a closed database was served";
    EXPECT_THROW(objects.get_hier_obj(old_ids.hier), E_assertion_failed) << "an object of a closed database was served";

    uint32_t b = f.open("second.ndb", second.image);
    f.dataset->register_db(b);
    auto [new_ids, new_road] = read_road(b, second);
    EXPECT_EQ(new_road.second, "Вторая");
    EXPECT_NE(new_road.first, old_road.first);
    EXPECT_EQ(cached(), 2u);
}

}  // namespace

namespace {

// What rendering adds to the engine host: one jam-table holder published
// with the dataset, and closing a map drops its decoded blocks.
TEST(Registration, EngineHostPublishesTheJamHolderAndDropsBlocksOfClosedMaps) {
    Shared_ptr<Jam_table_ref> seen[2];
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&seen, i] {
            install_map_dataset();
            seen[i] = Env_ref::get().jam_table_ref;
        });
    for (std::thread& t : threads) t.join();
    ASSERT_TRUE(seen[0]);
    EXPECT_EQ(seen[0].get(), seen[1].get());
    EXPECT_EQ(Env_ref::get().jam_table_ref.get(), seen[0].get());
    ASSERT_TRUE(seen[0]->get());
    EXPECT_EQ(seen[0]->get()->size(), 0u);

    navtest::TempDir dir;
    std::vector<uint32_t> slots;
    std::vector<mapbuild::Built_database> built = navtest::open_scene_on_host(dir, navtest::town_scene(), slots);
    Shared_ptr<Global_dataset> dataset = install_map_dataset();
    Shared_ptr<Map_block_cache> blocks(new Map_block_cache(dataset->pager(), *dataset));
    {
        Env_write_lock lock;
        lock.env().map_block_cache = blocks;
    }
    std::vector<Page_id> pages;
    for (size_t i = 0; i < slots.size(); ++i) {
        pages.push_back(make_page_id(slots[i], built[i].written.block_pages.at(0).at(0)));
        blocks->get_block_ptr(pages.back());
        blocks->release_block_ptr(pages.back());
    }
    const int decoded = blocks->decode_count();
    close_map_database(slots[0]);
    EXPECT_EQ(blocks->drop_db(slots[0]), 0u) << "closing dropped the closed map's blocks";
    blocks->get_block_ptr(pages[1]);
    EXPECT_EQ(blocks->decode_count(), decoded) << "the other map's block stayed";
    blocks->release_block_ptr(pages[1]);
    close_map_database(slots[1]);
    EXPECT_EQ(blocks->drop_db(slots[1]), 0u);
    Env_write_lock lock;
    lock.env().map_block_cache = Shared_ptr<Map_block_cache>();
}

}  // namespace
