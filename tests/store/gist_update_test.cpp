// Node updates on nodes the map writer made: entries inserted until the node
// is full, removed, compacted, split, and the resulting nodes read back by
// the search engine from a database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gist_tree_support.h"
#include "mapbuild/gist_node_builder.h"
#include "navcore/store2/gist/bt_ext.h"
#include "navcore/store2/gist/gist_node_edit.h"
#include "navcore/store2/gist/rt_ext.h"

namespace {

using namespace navcore;
using navtest::doubles;
using navtest::Result;
using Bytes = std::vector<std::uint8_t>;
using Format = Gist_node_format;

// An 8,192-byte node page as the writer lays it out.
Bytes writer_node(int level, const std::vector<std::pair<Bytes, Bytes>>& entries = {}) {
    // Entries go to the builder in the order given, and the page is laid out over a zeroed buffer
    // of the format's page size.
    mapbuild::Gist_node_builder builder(level);
    for (const auto& [key, data] : entries) builder.add(key, data);
    Bytes page(Format::page_size, 0);
    builder.write(page.data());
    return page;
}

Bytes str(const std::string& s) { return Bytes(s.begin(), s.end() + 1); }  // with its zero
Bytes value(std::int32_t v) { return Bt_query::int_key(v); }

// A leaf insert: one key piece and one data piece, with child reference 0.
Gist_rc insert(const Gist_ext& ext, Bytes& page, const Bytes& key, const Bytes& data) {
    Gist_piece k{key.data(), std::uint32_t(key.size())}, d{data.data(), std::uint32_t(data.size())};
    return ext.insert_entry(page.data(), &k, 1, &d, 1, 0);
}

// An inner insert: the key has no data pieces, and the child is carried as a page reference in the
// default database.
Gist_rc insert_child(const Gist_ext& ext, Bytes& page, const Bytes& key, std::uint32_t child_page) {
    Gist_piece k{key.data(), std::uint32_t(key.size())};
    return ext.insert_entry(page.data(), &k, 1, nullptr, 0, make_page_ref(default_ext_db_index, child_page));
}

// A failed check() records a test failure, but the node is still returned so that callers can go
// on.
Gist_node node_of(const Bytes& page) {
    Gist_node node(page.data(), 0);
    EXPECT_TRUE(node.check());
    return node;
}

// Returns copies of every entry in slot order, as plain key and data bytes.
std::vector<std::pair<Bytes, Bytes>> entries_of(const Bytes& page) {
    Gist_node node = node_of(page);
    std::vector<std::pair<Bytes, Bytes>> out;
    for (int i = 0; i < node.entry_count(); ++i) {
        Gist_entry e;
        EXPECT_TRUE(node.entry(i, e));
        out.push_back({Bytes(e.key, e.key + e.klen), Bytes(e.data, e.data + e.dlen)});
    }
    return out;
}

// Free bytes as the writer counts them: everything but the header record
// and the entries, each at its rounded size plus its slot.
int expected_free(const Bytes& page) {
    // Starts with the 8-byte header record and its 4-byte slot. Each entry's record is a 4-byte
    // length prefix followed by its key and data.
    int used = 8 + 4;
    for (const auto& [key, data] : entries_of(page))
        used += int(Gist_node_edit::record_cost(std::uint32_t(4 + key.size() + data.size())));
    return int(Format::directory_end - Format::record_area) - used;
}

// Puts node pages into a database (tag 2) and opens it.
struct Node_db : navtest::Tree_db {
    void put(std::uint32_t index, const Bytes& page) {
        std::memcpy(image.page(index), page.data(), page.size());
        // Tags the page as a tree node so the pager will read it as one.
        image.set_page_kind(index, Store2_page::tag_tree_node);
    }
    std::vector<Result> search(std::uint32_t root, const Gist_ext& ext, const Gist_query& query) {
        Gist_index index(pager.get());
        index.open("", root, &ext);
        index.set_db(db);
        std::vector<Result> results = navtest::fetch_all(index, query);
        // Releases the pages the search pinned before the index goes out of scope.
        index.unpin_pages();
        return results;
    }
};

std::vector<Bytes> keys_of(const std::vector<Result>& results) {
    std::vector<Bytes> keys;
    for (const Result& r : results) keys.push_back(r.key);
    return keys;
}

// Keys of many lengths, equal keys among them (ordered by their data),
// inserted into a writer's leaf until it is full; the leaf then reads back
// in key and data order through a search.
TEST(GistUpdate, BtreeInsertUntilFullKeepsOrder) {
    // A leaf at level 1 that starts with three entries; the loop below adds more until the node
    // refuses.
    Bytes page = writer_node(1, {{str("c"), value(0)}, {str("m"), value(0)}, {str("x"), value(0)}});
    std::vector<std::pair<std::string, std::int32_t>> expected = {{"c", 0}, {"m", 0}, {"x", 0}};

    // A fixed seed makes the key sequence, and with it the point where the node fills, the same on
    // every run.
    std::mt19937 random(33);
    int inserted = 0;
    for (int i = 1;; ++i) {
        // Keys are 1 to 12 letters from a to d, so many keys share prefixes and some repeat.
        std::string key(1 + random() % 12, 'a');
        for (char& c : key) c = char('a' + random() % 4);
        if (i % 7 == 0) key = "c";  // equal keys, ordered by data
        // Data is drawn from the range -1000 to 999.
        std::int32_t data = std::int32_t(random() % 2000) - 1000;
        // A key and data pair that is already expected is skipped, so each pair appears only once
        // in the expected list.
        if (std::find(expected.begin(), expected.end(), std::make_pair(key, data)) != expected.end()) continue;
        Bytes before = page;
        Gist_rc rc = insert(bt_str_ext, page, str(key), value(data));
        if (rc == RC_NODE_FULL) {
            EXPECT_EQ(page, before) << "a refused insert changed the node";
            // The refusal must be real: the node's free bytes are fewer than the cost of this
            // record, which is a 4-byte prefix, the key, its zero and 4 data bytes.
            EXPECT_LT(Gist_node_edit(page.data()).free_bytes(),
                      int(Gist_node_edit::record_cost(std::uint32_t(4 + key.size() + 1 + 4))));
            break;
        }
        ASSERT_EQ(rc, RCOK);
        expected.push_back({key, data});
        ++inserted;
        // After every accepted insert, the node's own free count must match a recount from its
        // entries.
        ASSERT_EQ(Gist_node_edit(page.data()).free_bytes(), expected_free(page));
    }
    EXPECT_GT(inserted, 250);
    // Sorted by key and then by data, which is the order the search is expected to return.
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });

    Node_db db;
    db.put(Store2_pager::default_keyword_btree_root_page_index, page);
    db.open();
    std::vector<Result> all =
        db.search(Store2_pager::default_keyword_btree_root_page_index, bt_str_ext, Bt_query());
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].key, str(expected[i].first)) << i;
        EXPECT_EQ(navtest::data_value(all[i].data), expected[i].second) << i;
    }
    std::vector<Result> equal = db.search(Store2_pager::default_keyword_btree_root_page_index, bt_str_ext,
                                          Bt_query(Bt_query::equal, str("c")));
    auto c_count = std::count_if(expected.begin(), expected.end(), [](const auto& e) { return e.first == "c"; });
    // An equal search for "c" returns exactly the "c" entries, with their data strictly ascending.
    ASSERT_EQ(std::ptrdiff_t(equal.size()), c_count);
    for (std::size_t i = 1; i < equal.size(); ++i)
        EXPECT_LT(navtest::data_value(equal[i - 1].data), navtest::data_value(equal[i].data));
}

// Removing entries leaves their bytes in place; an insert that needs the
// space compacts the node first. Refused removals change nothing.
TEST(GistUpdate, RemoveAndCompaction) {
    std::vector<std::pair<Bytes, Bytes>> entries;
    // 400 leaf entries with keys 0, 10, …, 3990.
    for (std::int32_t i = 0; i < 400; ++i) entries.push_back({Bt_query::int_key(i * 10), value(i)});
    Bytes page = writer_node(1, entries);
    // Fill to the last byte with whatever fits.
    for (std::int32_t k = 1; insert(bt_int_ext, page, Bt_query::int_key(k * 10 + 5), value(k)) == RCOK; ++k) {
    }
    Gist_node_edit edit(page.data());
    const int full_count = node_of(page).entry_count();
    // The end of the record area is noted so the tests below can tell whether records moved.
    const std::uint32_t end_before = edit.record_end();

    struct Bad {
        std::vector<int> indexes;
    };
    // An index of -1, an index one past the last entry, and an index listed twice are each refused
    // as a whole.
    for (const Bad& bad : {Bad{{-1}}, Bad{{full_count}}, Bad{{3, 7, 3}}}) {
        Bytes before = page;
        EXPECT_EQ(bt_int_ext.remove_entries(page.data(), bad.indexes.data(), int(bad.indexes.size())),
                  RC_BAD_ENTRY);
        EXPECT_EQ(page, before);
    }

    std::vector<std::pair<Bytes, Bytes>> kept = entries_of(page);
    const std::vector<int> removed = {17, 0, 5, 200, 6};  // any order
    // The indexes are given unsorted and are all taken as positions in the node before the
    // removal.
    ASSERT_EQ(bt_int_ext.remove_entries(page.data(), removed.data(), int(removed.size())), RCOK);
    // The expected entries are erased from the highest index down, so earlier erasures do not
    // shift the later ones.
    for (int i : {200, 17, 6, 5, 0}) kept.erase(kept.begin() + i);
    EXPECT_EQ(entries_of(page), kept);
    EXPECT_EQ(edit.free_bytes(), expected_free(page));
    // Removal only drops slots; the records stay where they are as holes.
    EXPECT_EQ(edit.record_end(), end_before) << "removal moved records";

    // The directory shrank by five slots: the first insert fits the gap, the
    // second only the holes, and compacts.
    ASSERT_EQ(insert(bt_int_ext, page, Bt_query::int_key(-7), value(-7)), RCOK);
    // This insert finds no room at the end, so the node compacts first; record_end then drops
    // below its old value.
    ASSERT_EQ(insert(bt_int_ext, page, Bt_query::int_key(1000000), value(1)), RCOK);
    EXPECT_LT(edit.record_end(), end_before);
    EXPECT_EQ(edit.free_bytes(), expected_free(page));
    // -7 sorts before every key and 1000000 after every key, so one lands first and the other
    // last.
    kept.insert(kept.begin(), {Bt_query::int_key(-7), value(-7)});
    kept.push_back({Bt_query::int_key(1000000), value(1)});
    EXPECT_EQ(entries_of(page), kept);

    Node_db db;
    db.put(Store2_pager::default_source_id_map_btree_root_page_index, page);
    db.open();
    std::vector<Result> below =
        db.search(Store2_pager::default_source_id_map_btree_root_page_index, bt_int_ext,
                  Bt_query(Bt_query::below, Bt_query::int_key(30)));
    std::vector<Bytes> keys = keys_of(below);
    // 0 went, -7 came.
    std::vector<Bytes> want;
    // 0 was removed at index 0, and 5 was never inserted, since the filler keys start at k = 1.
    for (std::int32_t k : {-7, 10, 15, 20, 25}) want.push_back(Bt_query::int_key(k));
    EXPECT_EQ(keys, want);
}

TEST(GistUpdate, RefusedInsertsLeaveTheNodeAlone) {
    // An inner node at level 2 with one 32-byte key. Every case below must fail and leave its page
    // byte-for-byte unchanged.
    Bytes inner = writer_node(2, {{Bytes(32, 0), value(0x4000009)}});
    Bytes leaf = writer_node(1);
    struct Case {
        const char* name;
        const Gist_ext& ext;
        Bytes& page;
        Bytes key;
        bool with_data;
        std::uint32_t child;
        Gist_rc rc;
    };
    Bytes damaged = writer_node(1);
    // With a slot count of 0, even the header record has no slot.
    damaged[Format::slot_count_offset] = 0;  // no header slot
    // Each record inside the node, but the entry's over the header record:
    // writing through one would damage the other.
    Bytes overlapping = writer_node(1, {{str("abc"), value(1)}});
    // Zeroing slot 1's offset byte points the entry's record over the header record.
    overlapping[Format::slot_offset(1)] = 0;
    // Cases: an inner entry without a child; a 24-byte key where four doubles are expected; an
    // empty key; a key of 70000 bytes, beyond what a 2-byte length in the record prefix holds; a
    // key of 9000 bytes, beyond the 8192-byte page; and two damaged nodes.
    const Case cases[] = {
        {"inner entry without a child", rt_rect_ext, inner, doubles({0, 1, 0, 1}), false, 0, RC_BAD_ENTRY},
        {"rectangle key of a wrong length", rt_rect_ext, leaf, doubles({0, 1, 0}), true, 0, RC_BAD_ENTRY},
        {"empty B-tree key", bt_str_ext, leaf, Bytes{}, true, 0, RC_BAD_ENTRY},
        {"key longer than a record", bt_str_ext, leaf, Bytes(70000, 'a'), true, 0, RC_NODE_FULL},
        {"key longer than the node", bt_str_ext, leaf, Bytes(9000, 'a'), true, 0, RC_NODE_FULL},
        {"damaged node", bt_str_ext, damaged, str("a"), true, 0, RC_BAD_NODE},
        {"overlapping records", bt_str_ext, overlapping, str("a"), true, 0, RC_BAD_NODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes before = c.page;
        Bytes data = value(1);
        Gist_piece k{c.key.data(), std::uint32_t(c.key.size())}, d{data.data(), 4};
        // Data is passed only when the case asks for it; the child is passed as given.
        EXPECT_EQ(c.ext.insert_entry(c.page.data(), &k, 1, &d, c.with_data ? 1 : 0, c.child), c.rc);
        EXPECT_EQ(c.page, before);
    }
}

// A record that grows takes its growth from the free bytes: written at the
// end while the gap takes it, moved last by a compaction when only the
// holes do, refused when the free bytes do not cover it.
TEST(GistUpdate, RecordsGrowAtTheEndOrAfterCompaction) {
    std::vector<std::pair<Bytes, Bytes>> entries;
    // 100 leaf entries, each with a 16-byte key and 4 data bytes, so each record is 24 bytes.
    for (int i = 0; i < 100; ++i) entries.push_back({Bytes(16, std::uint8_t(i)), Bytes(4, 0)});
    Bytes page = writer_node(1, entries);
    Gist_node_edit edit(page.data());
    auto record = [](std::size_t key_size, std::uint8_t fill) {
        // The record prefix is a 2-byte little-endian key length followed by a data length of 4.
        // The key and data that follow are all filled with the given byte.
        Bytes r = {std::uint8_t(key_size), std::uint8_t(key_size >> 8), 4, 0};
        r.resize(4 + key_size + 4, fill);
        return r;
    };
    auto offset_of = [&](int slot) {
        Gist_entry e;
        EXPECT_TRUE(node_of(page).entry(slot - 1, e));
        // Slot s holds entry s - 1, because slot 0 is the header. The record begins 4 bytes before
        // its key, and the offset is counted from the start of the record area.
        return std::uint32_t(e.key - 4 - page.data()) - Format::record_area;
    };

    std::uint32_t end = edit.record_end();
    // Slot 3 grows from 24 to 48 bytes; the gap still has room, so the new record goes at the old
    // end.
    ASSERT_EQ(edit.replace_record(3, record(40, 0xA3)), RCOK);
    EXPECT_EQ(offset_of(3), end) << "not written at the end";
    EXPECT_EQ(edit.free_bytes(), expected_free(page));

    // Fill the gap, then open holes by shrinking records.
    while (edit.free_bytes() >= 112 + 100) {
        // Each filler record is 4 + 100 + 4 = 108 bytes and is appended after the last slot until
        // the gap is nearly used up.
        Bytes filler = record(100, 0xEE);
        ASSERT_EQ(edit.insert_records(edit.slot_count(), &filler, 1), RCOK);
    }
    // Slots 10 to 39 shrink to 8-byte records with empty keys, which leaves holes behind them.
    for (int s = 10; s < 40; ++s) ASSERT_EQ(edit.replace_record(s, record(0, 0)), RCOK);
    const int free_now = edit.free_bytes();
    end = edit.record_end();
    // The gap between record_end and the directory is now under 224 bytes, so the 224-byte record
    // below cannot simply be written at the end.
    ASSERT_LT(Format::directory_end - Format::record_area - 4 * std::uint32_t(edit.slot_count()) - end, 224u);
    ASSERT_GE(free_now, 200);
    // Slot 5 grows from 24 to 4 + 216 + 4 = 224 bytes, which needs 200 more bytes. The holes cover
    // this, so the node compacts and then writes the record last.
    ASSERT_EQ(edit.replace_record(5, record(16 + 200, 0xA5)), RCOK);
    EXPECT_LT(edit.record_end(), end) << "not compacted";
    EXPECT_EQ(offset_of(5) + 224, edit.record_end()) << "not written last";
    EXPECT_EQ(edit.free_bytes(), free_now - 200);
    EXPECT_EQ(edit.free_bytes(), expected_free(page));

    Bytes before = page;
    // The new record is free + 28 bytes against the old 24, a growth of free + 4. That is 4 bytes
    // more than the node has, so the replace is refused and the page stays unchanged.
    EXPECT_EQ(edit.replace_record(6, record(16 + std::size_t(edit.free_bytes()) + 4, 0)), RC_NODE_FULL);
    EXPECT_EQ(page, before);

    std::vector<std::pair<Bytes, Bytes>> now = entries_of(page);
    // now[i] is the entry in slot i + 1: slot 3 grew, slot 5 grew, slot 10 was emptied, and slots
    // 41 and 100 are untouched.
    EXPECT_EQ(now[2].first, Bytes(40, 0xA3));
    EXPECT_EQ(now[4].first, Bytes(216, 0xA5));
    EXPECT_EQ(now[9].first, Bytes());
    EXPECT_EQ(now[40].first, Bytes(16, 40));
    EXPECT_EQ(now[99].first, Bytes(16, 99));
}

// An R-tree leaf keeps inserts after its last entry; an inner entry's key
// update keeps its child; the tree still answers window queries.
TEST(GistUpdate, RtreeInsertsAndKeyUpdatesReadBack) {
    Node_db db;
    // A rectangle key is four doubles, a minimum and maximum per dimension, as the expected union
    // (0,3,0,3) of (0,1,0,1) and (2,3,2,3) shows.
    Bytes leaf_a = writer_node(1, {{doubles({0, 1, 0, 1}), value(1)}});
    Bytes leaf_b = writer_node(1, {{doubles({50, 51, 50, 51}), value(2)}});
    ASSERT_EQ(insert(rt_rect_ext, leaf_a, doubles({2, 3, 2, 3}), value(3)), RCOK);
    ASSERT_EQ(insert(rt_rect_ext, leaf_b, doubles({60, 61, 60, 61}), value(4)), RCOK);
    // Fresh pages for the two leaves, so the root can name them before they are written.
    std::uint32_t a = db.image.append_page(), b = db.image.append_page();
    Bytes root = writer_node(2);
    ASSERT_EQ(insert_child(rt_rect_ext, root, doubles({0, 1, 0, 1}), a), RCOK);
    ASSERT_EQ(insert_child(rt_rect_ext, root, doubles({50, 51, 50, 51}), b), RCOK);

    // The bounds are stale until the keys are updated from the children.
    for (auto [index, leaf] : {std::pair{0, &leaf_a}, std::pair{1, &leaf_b}}) {
        // Each bound starts as the root entry's key, which is still the leaf's first rectangle
        // only.
        std::vector<std::uint8_t> bound = entries_of(root)[std::size_t(index)].first;
        bool changed = false;
        ASSERT_EQ(rt_rect_ext.union_keys(node_of(*leaf), nullptr, 0, bound, changed), RCOK);
        EXPECT_TRUE(changed);
        // The old parent key does not cover the union of the leaf, so the check fails until the
        // key is replaced.
        EXPECT_FALSE(rt_rect_ext.check_key(entries_of(root)[std::size_t(index)].first.data(), 32, bound.data(), 32, 1));
        // Only the key is rewritten; the data that holds the child reference stays in place, as
        // checked below.
        ASSERT_EQ(rt_rect_ext.update_key(root.data(), index, bound.data(), std::uint32_t(bound.size())), RCOK);
        EXPECT_TRUE(rt_rect_ext.check_key(bound.data(), 32, bound.data(), 32, 1));
        ASSERT_EQ(rt_rect_ext.union_keys(node_of(*leaf), nullptr, 0, bound, changed), RCOK);
        EXPECT_FALSE(changed);
    }
    EXPECT_EQ(entries_of(root)[0].first, doubles({0, 3, 0, 3}));
    // An inner entry's data is the child's page reference, stored as a 4-byte integer key.
    EXPECT_EQ(entries_of(root)[1].second, Bt_query::int_key(std::int32_t(make_page_ref(1, b))));

    db.put(a, leaf_a);
    db.put(b, leaf_b);
    db.put(Store2_pager::default_rtree_root_page_index, root);
    db.open();
    auto window = [&](std::initializer_list<double> w) {
        std::vector<std::int32_t> found;
        for (const Result& r : db.search(Store2_pager::default_rtree_root_page_index, rt_rect_ext,
                                         Rt_query(Rt_query::overlap, Rt_query::rect_argument, Key_buffer::rect(w))))
            found.push_back(navtest::data_value(r.data));
        return found;
    };
    // The point (2.5,2.5) lies only in rectangle (2,3,2,3).
    EXPECT_EQ(window({2.5, 2.5, 2.5, 2.5}), std::vector<std::int32_t>({3}));
    EXPECT_EQ(window({55, 65, 55, 65}), std::vector<std::int32_t>({4}));
    // A window that covers everything returns leaf a's entries and then leaf b's, each in slot
    // order.
    EXPECT_EQ(window({-100, 100, -100, 100}), std::vector<std::int32_t>({1, 3, 2, 4}));
}

TEST(GistUpdate, ChooseEntry) {
    // Entries 0 and 2 have the same rectangle; entry 1 sits to the right of them along x.
    Bytes rtree = writer_node(2, {{doubles({0, 10, 0, 10}), value(0x4000010)},
                                  {doubles({20, 30, 0, 10}), value(0x4000011)},
                                  {doubles({0, 10, 0, 10}), value(0x4000012)}});
    struct Case {
        Bytes key;
        int index;
    };
    // (5,5) lies in entries 0 and 2, and the first one is chosen. For (31,5), widening entry 1 to
    // x 20..31 adds 10 to its area, while entry 0 would add 210. For (12,12), entries 0 and 2
    // would grow alike and entry 0 is chosen.
    for (const Case& c : {Case{doubles({25, 5}), 1}, Case{doubles({5, 5}), 0}, Case{doubles({12, 12}), 0},
                          Case{doubles({19, 21, 1, 2}), 1}, Case{doubles({31, 5}), 1}}) {
        int index = -2;
        ASSERT_EQ(rt_rect_ext.choose_entry(node_of(rtree), c.key.data(), std::uint32_t(c.key.size()), index), RCOK);
        EXPECT_EQ(index, c.index);
    }
    int index = 0;
    Bytes odd = doubles({1, 2, 3});
    // A 3-double key is neither a point nor a rectangle, so it is refused.
    EXPECT_EQ(rt_rect_ext.choose_entry(node_of(rtree), odd.data(), 24, index), RC_BAD_ENTRY);

    // A B-tree separator is the key with its zero, followed by the 4 data bytes.
    auto sep = [](const char* key, std::int32_t data) {
        Bytes b = str(key);
        Bytes d = value(data);
        b.insert(b.end(), d.begin(), d.end());
        return b;
    };
    // The first separator is the empty key with INT32_MIN data, which lies below every key and
    // data pair.
    Bytes btree = writer_node(2, {{sep("", INT32_MIN), value(0x4000010)},
                                  {sep("g", 5), value(0x4000011)},
                                  {sep("p", 0), value(0x4000012)}});
    // Each key goes to the last separator not above it, comparing data when keys are equal: (g,4)
    // is below (g,5) and so goes to entry 0, while (g,5) itself goes to entry 1.
    for (auto [key, want] : {std::pair{sep("h", 0), 1}, std::pair{sep("a", 0), 0}, std::pair{sep("g", 4), 0},
                             std::pair{sep("g", 5), 1}, std::pair{sep("z", 0), 2}}) {
        ASSERT_EQ(bt_str_ext.choose_entry(node_of(btree), key.data(), std::uint32_t(key.size()), index), RCOK);
        EXPECT_EQ(index, want);
    }
}

TEST(GistUpdate, CheckKey) {
    auto sep = [](const char* key, std::int32_t data) {
        Bytes b = str(key);
        Bytes d = value(data);
        b.insert(b.end(), d.begin(), d.end());
        return b;
    };
    struct Case {
        const char* name;
        const Gist_ext& ext;
        Bytes parent, child;
        int level;
        bool fits;
    };
    // At the inner level a child fits when it is not below the parent, comparing key then data; at
    // the leaf level only the keys count. Rectangles must lie inside the parent, with a point on
    // the border counting as inside.
    const Case cases[] = {
        {"child key above", bt_str_ext, sep("b", 5), sep("c", 3), 2, true},
        {"child key below", bt_str_ext, sep("b", 5), sep("a", 9), 2, false},
        {"equal keys, child data below", bt_str_ext, sep("b", 5), sep("b", 3), 2, false},
        {"equal keys, child data not below", bt_str_ext, sep("b", 5), sep("b", 5), 2, true},
        {"leaf level: keys only", bt_str_ext, sep("b", 5), sep("b", 3), 1, true},
        {"rectangle inside", rt_rect_ext, doubles({0, 10, 0, 10}), doubles({0, 10, 2, 3}), 1, true},
        {"rectangle across the border", rt_rect_ext, doubles({0, 10, 0, 10}), doubles({5, 11, 2, 3}), 1, false},
        {"point on the border", rt_point_ext, doubles({0, 10, 0, 10}), doubles({10, 0}), 1, true},
        {"point outside", rt_point_ext, doubles({0, 10, 0, 10}), doubles({10, -1}), 1, false},
        {"dimensions differ", rt_rect_ext, doubles({0, 10, 0, 10}), doubles({1, 2, 3}), 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.ext.check_key(c.parent.data(), std::uint32_t(c.parent.size()), c.child.data(),
                                  std::uint32_t(c.child.size()), c.level),
                  c.fits)
            << c.name;
    }
}

// Applies a split the way a tree-level insert would: the right keys move
// to a new node of the same level, the added keys go where the split put
// them.
void apply_split(const Gist_ext& ext, Bytes& left, Bytes& right, const Gist_split& split,
                 const std::vector<std::pair<Bytes, Bytes>>& added) {
    // Indexes in split.right from n upward name added keys rather than entries; those are placed
    // by added_right below.
    const int n = node_of(left).entry_count();
    right = writer_node(node_of(left).level());
    // Entries are copied before any removal, because the split's indexes refer to the node as it
    // was.
    std::vector<std::pair<Bytes, Bytes>> entries = entries_of(left);
    std::vector<int> moved;
    for (int i : split.right)
        if (i < n) {
            ASSERT_EQ(insert(ext, right, entries[std::size_t(i)].first, entries[std::size_t(i)].second), RCOK);
            moved.push_back(i);
        }
    // All moved entries are removed in one call, after they have been copied to the right node.
    ASSERT_EQ(ext.remove_entries(left.data(), moved.data(), int(moved.size())), RCOK);
    for (std::size_t j = 0; j < added.size(); ++j)
        ASSERT_EQ(insert(ext, split.added_right[j] ? right : left, added[j].first, added[j].second), RCOK);
}

// Two clusters of rectangles and one added key near each: the quadratic
// split keeps each cluster together, and the two halves under a new root
// answer queries as the one node did.
TEST(GistUpdate, QuadraticSplitOfAnRtreeLeaf) {
    // Two clusters of three rectangles, one near the origin and one near 100, alternating in slot
    // order.
    std::vector<std::pair<Bytes, Bytes>> entries = {
        {doubles({0, 1, 0, 1}), value(0)},       {doubles({100, 101, 100, 101}), value(1)},
        {doubles({2, 3, 0, 1}), value(2)},       {doubles({102, 103, 100, 101}), value(3)},
        {doubles({0, 1, 2, 3}), value(4)},       {doubles({100, 101, 102, 103}), value(5)},
    };
    // added[0] is near the 100 cluster and added[1] near the origin, so they should go to opposite
    // sides.
    std::vector<std::pair<Bytes, Bytes>> added = {{doubles({101, 102, 101, 102}), value(7)},
                                                  {doubles({1, 2, 1, 2}), value(6)}};
    Bytes left = writer_node(1, entries);
    Gist_entry add[2] = {{added[0].first.data(), 32, added[0].second.data(), 4},
                         {added[1].first.data(), 32, added[1].second.data(), 4}};
    Gist_split split;
    ASSERT_EQ(rt_rect_ext.split_node(node_of(left), add, 2, nullptr, split), RCOK);
    // Index 6 is added[0], numbered after the six entries.
    EXPECT_EQ(split.right, std::vector<int>({1, 3, 5, 6}));
    EXPECT_TRUE(split.added_right[0]);
    EXPECT_FALSE(split.added_right[1]);
    // The left bound is the union of (0,1,0,1), (2,3,0,1), (0,1,2,3) and added (1,2,1,2).
    EXPECT_EQ(split.left_bound, doubles({0, 3, 0, 3}));
    EXPECT_EQ(split.right_bound, doubles({100, 103, 100, 103}));

    Bytes right;
    apply_split(rt_rect_ext, left, right, split, added);
    Node_db db;
    std::uint32_t l = db.image.append_page(), r = db.image.append_page();
    Bytes root = writer_node(2);
    ASSERT_EQ(insert_child(rt_rect_ext, root, split.left_bound, l), RCOK);
    ASSERT_EQ(insert_child(rt_rect_ext, root, split.right_bound, r), RCOK);
    for (auto [bound, child] : {std::pair{&split.left_bound, &left}, std::pair{&split.right_bound, &right}}) {
        std::vector<std::uint8_t> united;
        bool changed = false;
        ASSERT_EQ(rt_rect_ext.union_keys(node_of(*child), nullptr, 0, united, changed), RCOK);
        // Each bound handed back by the split must equal the union recomputed from the finished
        // child.
        EXPECT_EQ(united, *bound);
        EXPECT_TRUE(rt_rect_ext.check_key(bound->data(), 32, united.data(), 32, 1));
    }
    db.put(l, left);
    db.put(r, right);
    db.put(Store2_pager::default_rtree_root_page_index, root);
    db.open();
    auto values = [&](const Rt_query& q) {
        std::vector<std::int32_t> found;
        for (const Result& res : db.search(Store2_pager::default_rtree_root_page_index, rt_rect_ext, q))
            found.push_back(navtest::data_value(res.data));
        return found;
    };
    EXPECT_EQ(values(Rt_query(Rt_query::overlap, Rt_query::rect_argument, Key_buffer::rect({99, 200, 99, 200}))),
              std::vector<std::int32_t>({1, 3, 5, 7}));
    // Only the first result is checked: the nearest rectangle to (1.5,1.5) is added (1,2,1,2),
    // which contains the point.
    EXPECT_EQ(values(Rt_query(Rt_query::nearest, Rt_query::point_argument, Key_buffer::point({1.5, 1.5})))[0], 6);
    EXPECT_EQ(values(Rt_query()).size(), 8u);
}

// Keys that all cover each other waste less than nothing as a pair; the
// split still picks seeds and shares the keys out by the tie rules.
TEST(GistUpdate, QuadraticSplitOfEqualKeys) {
    std::vector<std::pair<Bytes, Bytes>> entries;
    // Five equal rectangles, so no pair of keys leaves any uncovered area between them.
    for (std::int32_t i = 0; i < 5; ++i) entries.push_back({doubles({0, 10, 0, 10}), value(i)});
    Bytes page = writer_node(1, entries);
    Gist_split split;
    ASSERT_EQ(rt_rect_ext.split_node(node_of(page), nullptr, 0, nullptr, split), RCOK);
    // Seeds 3 (left) and 4 (right); then 0 left, 1 right, 2 left.
    EXPECT_EQ(split.right, std::vector<int>({1, 4}));
    // The left side holds only copies of the same rectangle, so its bound is that rectangle.
    EXPECT_EQ(split.left_bound, doubles({0, 10, 0, 10}));
    Bytes lone = writer_node(1, {entries[0]});
    // A node with a single entry cannot be split into two halves.
    EXPECT_EQ(rt_rect_ext.split_node(node_of(lone), nullptr, 0, nullptr, split), RC_BAD_ENTRY);
}

// Splits by key bytes, not by count: a long key weighs more. The right
// half's bound is its first key and data; without a given bound the left
// half gets the smallest key and data.
TEST(GistUpdate, BtreeSplitByKeyBytes) {
    const std::string long_key(19, 'd');
    std::vector<std::pair<Bytes, Bytes>> entries = {
        {str("a"), value(1)}, {str("b"), value(2)}, {str("c"), value(3)},
        {str(long_key), value(4)}, {str("e"), value(5)}, {str("f"), value(6)},
    };
    std::vector<std::pair<Bytes, Bytes>> added = {{str("bb"), value(9)}};
    Bytes left = writer_node(1, entries);
    // The added key "bb" is 3 bytes with its zero.
    Gist_entry add{added[0].first.data(), 3, added[0].second.data(), 4};
    Gist_split split;
    ASSERT_EQ(bt_str_ext.split_node(node_of(left), &add, 1, nullptr, split), RCOK);
    // Lengths in order a b bb c ddd e f: 2 2 3 2 20 2 2, half of 33 is 16,
    // reached at the long key.
    EXPECT_EQ(split.right, std::vector<int>({3, 4, 5}));
    // "bb" sorts before the split point at the long key, so it stays on the left.
    EXPECT_FALSE(split.added_right[0]);
    Bytes right_bound = str(long_key);
    // The right bound is the long key, its zero, and data 4 in little-endian order.
    right_bound.insert(right_bound.end(), {4, 0, 0, 0});
    EXPECT_EQ(split.right_bound, right_bound);
    // The default left bound is the empty key's zero followed by INT32_MIN in little-endian order.
    EXPECT_EQ(split.left_bound, Bytes({0, 0, 0, 0, 0x80}));
    Bytes given = {'a', 0, 1, 0, 0, 0};
    ASSERT_EQ(bt_str_ext.split_node(node_of(left), &add, 1, &given, split), RCOK);
    EXPECT_EQ(split.left_bound, given);

    Bytes right;
    apply_split(bt_str_ext, left, right, split, added);
    Node_db db;
    std::uint32_t l = db.image.append_page(), r = db.image.append_page();
    Bytes root = writer_node(2);
    // The root's left separator goes back to the empty key with INT32_MIN data, which is below
    // every key.
    split.left_bound = Bytes({0, 0, 0, 0, 0x80});
    ASSERT_EQ(insert_child(bt_str_ext, root, split.left_bound, l), RCOK);
    ASSERT_EQ(insert_child(bt_str_ext, root, split.right_bound, r), RCOK);
    db.put(l, left);
    db.put(r, right);
    db.put(Store2_pager::default_keyword_btree_root_page_index, root);
    db.open();
    const std::uint32_t root_page = Store2_pager::default_keyword_btree_root_page_index;
    std::vector<Bytes> all = keys_of(db.search(root_page, bt_str_ext, Bt_query()));
    EXPECT_EQ(all, std::vector<Bytes>({str("a"), str("b"), str("bb"), str("c"), str(long_key), str("e"), str("f")}));
    // A prefix scan ends with the first key equal to its upper bound.
    EXPECT_EQ(keys_of(db.search(root_page, bt_str_ext, Bt_query::prefix("b"))),
              std::vector<Bytes>({str("b"), str("bb"), str("c")}));
    // An equal search stops within the right child and returns only "e".
    EXPECT_EQ(keys_of(db.search(root_page, bt_str_ext, Bt_query(Bt_query::equal, str("e")))),
              std::vector<Bytes>({str("e")}));
}

// A first key longer than all the others together would send every key
// right; one stays on the left.
TEST(GistUpdate, BtreeSplitKeepsAKeyOnEachSide) {
    // Key lengths are 101, 2 and 2. Half of 105 is already reached at the first key, yet entry 0
    // still stays on the left.
    Bytes page = writer_node(1, {{str(std::string(100, 'a')), value(0)}, {str("b"), value(0)}, {str("c"), value(0)}});
    Gist_split split;
    ASSERT_EQ(bt_str_ext.split_node(node_of(page), nullptr, 0, nullptr, split), RCOK);
    EXPECT_EQ(split.right, std::vector<int>({1, 2}));
    // With lengths 2, 2 and 101, the split point falls at the long key, so only that key moves
    // right.
    Bytes big = writer_node(1, {{str("a"), value(0)}, {str("b"), value(0)}, {str(std::string(100, 'c')), value(0)}});
    ASSERT_EQ(bt_str_ext.split_node(node_of(big), nullptr, 0, nullptr, split), RCOK);
    EXPECT_EQ(split.right, std::vector<int>({2}));
}

}  // namespace
