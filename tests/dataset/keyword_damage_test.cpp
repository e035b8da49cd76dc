// A damaged keyword entry or name record of a map costs only its own names:
// the name search logs it once per database and answers the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dataset/keyword_fixture.h"
#include "dataset/town_fixture.h"
#include "mapbuild/complete_db.h"
#include "mapbuild/scene.h"
#include "navcore/store2/db_format.h"
#include "navcore/store2/hier_manager.h"
#include "navcore/store2/hier_name.h"
#include "navcore/store2/map_block.h"
#include "navcore/store2/map_objects.h"
#include "support/log_capture.h"

using namespace navcore;

namespace {

const char* scene = R"({"origin": [10, 50], "databases": [
  {"map-id": "a", "languages": ["en_US"], "layers": [{"name": "admin:region"}, {"name": "road", "type": 2}],
   "features": [
     {"layer": "admin:region", "area": [[0, 0], [1000, 0], [1000, 1000], [0, 1000]], "names": {"en_US": "Oakland"}},
     {"layer": "road", "line": [[10, 10], [100, 10]], "names": {"en_US": "Oak Street"}, "houses": ["1", "2"]},
     {"layer": "road", "line": [[10, 50], [100, 50]], "names": {"en_US": "Oakwood Lane"}},
     {"layer": "road", "line": [[10, 90], [100, 90]], "names": {"en_US": "Oakmont Road"}, "houses": ["1"]}]}]})";

// The payload bytes of the keyword tree entry for `word`, as the tree holds them.
std::string payload_of(const mapbuild::Db_image& image, const std::string& word) {
    navtest::Dataset_fixture f;
    uint32_t slot = f.open("probe.ndb", image);
    std::vector<uint8_t> key = navtest::bocu(word);
    Gist_index tree(f.pager.get());
    tree.open("", Store2_pager::default_keyword_btree_root_page_index, &bt_str_ext);
    tree.set_db(slot);
    Bt_query query = Bt_query::prefix(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
    Gist_cursor cursor;
    NAVCORE_ASSERT(tree.fetch_init(cursor, query) == RCOK);
    const uint8_t *k = nullptr, *data = nullptr;
    uint32_t klen = 0, dlen = 0;
    bool eof = false;
    NAVCORE_ASSERT(tree.fetch_buf(cursor, k, klen, data, dlen, eof) == RCOK && !eof);
    NAVCORE_ASSERT(klen - 1 == key.size() && std::memcmp(k, key.data(), key.size()) == 0);
    std::string bytes(reinterpret_cast<const char*>(data), dlen);
    cursor.close();
    tree.unpin_pages();
    return bytes;
}

// Changes the payload of `word` wherever a page holds its bytes (the
// writer may leave a copy in a page the tree no longer uses); the image
// writes the pages' checksums anew, as a map built wrong would carry them.
void damage_payload(mapbuild::Db_image& image, const std::string& word,
                    const std::function<void(uint8_t* payload, size_t size)>& damage) {
    const std::string payload = payload_of(image, word);
    const auto* wanted = reinterpret_cast<const uint8_t*>(payload.data());
    int found = 0;
    for (uint32_t index = 1; index <= image.page_count(); ++index) {
        uint8_t* page = image.page(index);
        uint8_t* end = page + image.page_size();
        for (uint8_t* at = std::search(page, end, wanted, wanted + payload.size()); at != end;
             at = std::search(at + payload.size(), end, wanted, wanted + payload.size())) {
            damage(at, payload.size());
            ++found;
        }
    }
    EXPECT_GT(found, 0) << "payload of " << word << " not found";
}

std::vector<std::string> search(Global_dataset& dataset, const char* text) {
    Hier_manager_impl manager(&dataset);
    auto result = manager.name_query(text, 0);
    Name_cursor& cursor = *result->item_cursor();
    std::vector<std::string> names;
    while (cursor.step()) {
        const Map_hier_name* name = dataset.hier_names().find(cursor.current_id());
        if (name) names.push_back(name->display_name.c_str());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Keyword_damage, DamagedEntriesAreSkippedAndTheOtherNamesAnswer) {
    const mapbuild::Built_database built = mapbuild::build_database(mapbuild::read_scene(scene).at(0));
    {
        navtest::Dataset_fixture f;
        f.dataset->register_db(f.open("whole.ndb", built.image));
        ASSERT_EQ(search(*f.dataset, "oak"),
                  (std::vector<std::string>{"Oak Street", "Oakland", "Oakmont Road", "Oakwood Lane"}));
    }
    ASSERT_FALSE(built.written.hier_objs.empty());
    const uint32_t hier_page = built.written.hier_objs[0].page_index;
    const struct {
        const char* name;
        std::function<void(uint8_t*, size_t)> damage;
    } cases[] = {
        {"more names than the payload has offsets for", [](uint8_t* p, size_t) { p[0] = 0xFF; p[1] = 0xFF; }},
        {"a name offset beyond the payload", [](uint8_t* p, size_t) { store_u32le(p + 4, 0xFFFF); }},
        {"a name record's string longer than any",
         [](uint8_t* p, size_t) {
             const uint32_t record = load_u32le(p + 4);
             p[record] = 0xFF;
             p[record + 1] = 0xFF;
         }},
        {"a link into a page that holds no records (the metadata page)",
         [](uint8_t* p, size_t) {
             store_u32le(p, keyword_payload_linked_flag | 40);
             p[4] = 1;  // page 1, offset 0
             p[5] = p[6] = p[7] = p[8] = 0;
         }},
        {"a link to a record beyond its page",
         [hier_page](uint8_t* p, size_t) {
             store_u32le(p, keyword_payload_linked_flag | 40);
             p[4] = uint8_t(hier_page);  // a hierarchy page, offset 0xFFFF
             p[5] = uint8_t(hier_page >> 8);
             p[6] = uint8_t(hier_page >> 16);
             p[7] = p[8] = 0xFF;
         }},
    };
    for (const auto& c : cases) {
        mapbuild::Db_image image = built.image;
        damage_payload(image, "oakwood", c.damage);
        navtest::Dataset_fixture f;
        const uint32_t slot = f.open("damaged.ndb", image);
        f.dataset->register_db(slot);
        navtest::LogCapture log;
        EXPECT_EQ(search(*f.dataset, "oak"), (std::vector<std::string>{"Oak Street", "Oakland", "Oakmont Road"}))
            << c.name;
        size_t said = 0;
        for (const std::string& line : log.lines())
            said += line.find("Map_hier_name_cursor: database " + std::to_string(slot)) != std::string::npos;
        EXPECT_EQ(said, 1u) << c.name;
        // A search that meets only the damaged entry answers nothing, cleanly.
        EXPECT_EQ(search(*f.dataset, "oakwood"), std::vector<std::string>{}) << c.name;
    }
}

// A damaged object record behind a name costs that name only: a house
// number search, which reads the objects, answers the other streets.
TEST(Keyword_damage, DamagedObjectRecordCostsOnlyItsName) {
    const mapbuild::Built_database built = mapbuild::build_database(mapbuild::read_scene(scene).at(0));
    {
        navtest::Dataset_fixture f;
        f.dataset->register_db(f.open("whole.ndb", built.image));
        ASSERT_EQ(search(*f.dataset, "oak 1"), (std::vector<std::string>{"Oak Street", "Oakmont Road"}));
    }
    // Every object record in turn: the one of Oak Street is among them.
    bool oak_street_lost = false;
    for (const mapbuild::Written_place& place : built.written.hier_objs) {
        mapbuild::Db_image image = built.image;
        uint8_t* record = image.page(place.page_index) + Hier_page_fmt::data_offset + place.page_offset;
        // Present, value 0, no parents or paths, and more names than the page holds.
        record[0] = 1;
        record[1] = record[2] = record[3] = 0;
        record[4] = record[5] = record[6] = 0xFF;
        record[7] = 0x0F;
        navtest::Dataset_fixture f;
        f.dataset->register_db(f.open("damaged.ndb", image));
        std::vector<std::string> names = search(*f.dataset, "oak 1");
        EXPECT_GE(names.size(), 1u);
        oak_street_lost = oak_street_lost || names == std::vector<std::string>{"Oakmont Road"};
    }
    EXPECT_TRUE(oak_street_lost);
}

}  // namespace
