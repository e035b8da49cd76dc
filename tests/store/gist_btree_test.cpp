// B-trees bulk-loaded by the map writer, searched through the pager, and
// checked against a brute-force scan of the same keys.
#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "gist_tree_support.h"
#include "navcore/store2/gist/bt_ext.h"

namespace {

using namespace navcore;
using navtest::Result;
using Bytes = std::vector<std::uint8_t>;

// What each operator selects from sorted distinct keys.
bool selected(int op, int c_lower, int c_upper) {
    // Each case tests the key's comparison against the lower bound, and for the last case against
    // the upper bound too: 1 equal, 2 below, 3 not above, 4 above, 5 not below, 6 between
    // inclusive, and 0 anything. With distinct keys, the tree's "first equal entry" rules for
    // operators 3, 4 and 6 give the same sets as these plain comparisons.
    switch (op) {
        case 0: return true;
        case 1: return c_lower == 0;
        case 2: return c_lower < 0;
        case 3: return c_lower <= 0;
        case 4: return c_lower > 0;
        case 5: return c_lower >= 0;
        default: return c_lower >= 0 && c_upper <= 0;
    }
}

// Runs operators 0 to 6 for each bound pair and checks that the index returns exactly the entries
// that selected() picks from sorted. The check covers their order too, so sorted must already be
// in the extension's key order.
void check_against_brute_force(Gist_index& index, const Bt_ext& ext, const std::vector<mapbuild::Gist_leaf_entry>& sorted,
                               const std::vector<std::pair<Bytes, Bytes>>& bounds) {
    // Uses the extension's own comparison, so the brute force orders keys the same way the tree
    // does (for strings, unsigned bytes).
    auto cmp = [&](const Bytes& a, const Bytes& b) {
        return ext.compare_keys(a.data(), std::uint32_t(a.size()), b.data(), std::uint32_t(b.size()));
    };
    for (const auto& [lower, upper] : bounds) {
        for (int op = 0; op <= 6; ++op) {
            std::vector<Result> expected;
            for (const auto& e : sorted)
                if (selected(op, cmp(e.key, lower), cmp(e.key, upper))) expected.push_back({e.key, e.data});
            std::vector<Result> got = navtest::fetch_all(index, Bt_query(Bt_query::Operator(op), lower, upper));
            // ASSERT leaves this helper on a size mismatch, which skips the remaining operators
            // and bounds.
            ASSERT_EQ(got.size(), expected.size()) << "op " << op;
            // Vector equality compares key and data element by element, so entries must come back
            // in key order and carry the data they were built with.
            EXPECT_TRUE(got == expected) << "op " << op;
            // Releases this query's pins before the next one; the caller later expects the pager's
            // pin count to be zero.
            index.unpin_pages();
        }
    }
}

TEST(BTree, Int64KeysMatchABruteForceScan) {
    std::mt19937_64 rng(1);
    std::set<std::int64_t> distinct;
    while (distinct.size() < 10000) distinct.insert(std::int64_t(rng()) >> (rng() % 40));
    std::vector<mapbuild::Gist_leaf_entry> entries;
    for (std::int64_t k : distinct) entries.push_back({Bt_query::int64_key(k), Bt_query::int_key(std::int32_t(rng()))});
    // Entries reach the builder in random order, so any key order in the tree has to come from
    // build_btree, not from the input.
    std::shuffle(entries.begin(), entries.end(), rng);

    navtest::Tree_db t;
    auto info = mapbuild::build_btree(t.image, Store2_pager::default_source_id_map_btree_root_page_index, bt_int64_ext,
                                      entries);
    // A height of at least 2 makes the searches go through inner nodes, not just one leaf.
    EXPECT_GE(info.height, 2);
    t.open();
    Gist_index index(t.pager.get());
    index.open("", Store2_pager::default_source_id_map_btree_root_page_index, &bt_int64_ext);
    index.set_db(t.db);

    std::vector<std::int64_t> keys(distinct.begin(), distinct.end());
    std::vector<mapbuild::Gist_leaf_entry> sorted = entries;
    // Reads each key back as a native int64. This numeric order must agree with
    // bt_int64_ext.compare_keys for the brute force to match.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        std::int64_t x, y;
        std::memcpy(&x, a.key.data(), 8);
        std::memcpy(&y, b.key.data(), 8);
        return x < y;
    });
    std::vector<std::pair<Bytes, Bytes>> bounds;
    // The lower bounds are the first key, an inner key, a value just above a key, the last key,
    // and both int64 extremes.
    for (std::int64_t lower : {keys[0], keys[1234], keys[5000] + 1, keys[9999], INT64_MIN, INT64_MAX}) {
        auto upper_pos = std::upper_bound(keys.begin(), keys.end(), lower);
        // The upper bound is 301 keys past lower. For keys[1234], upper_pos is keys[1235] and
        // upper is keys[1535]. Near the end of the keys, upper becomes INT64_MAX.
        std::int64_t upper = upper_pos + 300 < keys.end() ? upper_pos[300] : INT64_MAX;
        bounds.emplace_back(Bt_query::int64_key(lower), Bt_query::int64_key(upper));
    }
    check_against_brute_force(index, bt_int64_ext, sorted, bounds);
    EXPECT_EQ(t.pager->pin_count(), 0u);
}

std::string random_word(std::mt19937& rng) {
    // Some pieces are multi-byte sequences with bytes of 0x80 and above, so the test exercises
    // unsigned byte order.
    static const char* const pieces[] = {"a", "b", "ka", "ul", "st", "\xD0\xB0", "\xD0\xBB", "\xD1\x8F", "z", "\xE5\x8C\x97"};
    std::string w;
    for (int n = 1 + int(rng() % 7); n > 0; --n) w += pieces[rng() % 10];
    return w;
}

TEST(BTree, StringKeysAndPrefixScans) {
    std::mt19937 rng(2);
    std::set<std::string> distinct;
    while (distinct.size() < 10000) distinct.insert(random_word(rng));
    std::vector<mapbuild::Gist_leaf_entry> entries;
    // Each entry's data is its word's length.
    for (const std::string& w : distinct) entries.push_back({Bt_query::str_key(w), Bt_query::int_key(std::int32_t(w.size()))});
    std::vector<mapbuild::Gist_leaf_entry> sorted = entries;  // std::set orders bytes as unsigned
    std::shuffle(entries.begin(), entries.end(), rng);

    navtest::Tree_db t;
    mapbuild::build_btree(t.image, Store2_pager::default_keyword_btree_root_page_index, bt_str_ext, entries);
    t.open();
    Gist_index index(t.pager.get());
    index.open("", Store2_pager::default_keyword_btree_root_page_index, &bt_str_ext);
    index.set_db(t.db);

    std::vector<std::pair<Bytes, Bytes>> bounds;
    for (const char* lower : {"", "a", "kaul", "\xD0\xB0", "zz", "\xFF"})
        bounds.emplace_back(Bt_query::str_key(lower), Bt_query::prefix(lower).upper);
    check_against_brute_force(index, bt_str_ext, sorted, bounds);

    // Prefix scans: every key with the prefix, then the first key equal to
    // the raised bound when there is one.
    for (const char* prefix : {"ka", "\xD0\xB0\xD0\xBB", "b", "\xE5\x8C\x97z"}) {
        std::vector<std::string> expected;
        for (const std::string& w : distinct)
            if (w.compare(0, std::strlen(prefix), prefix) == 0) expected.push_back(w);
        // Reads the bound as a C string, relying on the terminating zero that str_key stores.
        std::string raised(reinterpret_cast<const char*>(Bt_query::prefix(prefix).upper.data()));
        // The prefix scan's upper bound is inclusive, so one key equal to the raised prefix also
        // comes back. For "ka", that key would be "kb".
        if (distinct.count(raised)) expected.push_back(raised);
        std::vector<std::string> got;
        for (const Result& r : navtest::fetch_all(index, Bt_query::prefix(prefix)))
            got.emplace_back(reinterpret_cast<const char*>(r.key.data()));
        EXPECT_EQ(got, expected) << prefix;
        index.unpin_pages();
    }
    EXPECT_EQ(t.pager->pin_count(), 0u);
}

// Equal keys that run across leaf boundaries: the child before the first
// separator equal to the bound holds some of them too.
TEST(BTree, DuplicateKeysAcrossNodeBoundaries) {
    std::vector<mapbuild::Gist_leaf_entry> entries;
    std::int32_t serial = 0;
    for (const char* k : {"alpha", "m", "mo", "mos", "omega"}) {
        // 3000 copies of "mos" fill several leaves. The single "mo" sits just before them, so
        // prefix scans have to find both.
        int copies = std::string(k) == "mos" ? 3000 : std::string(k) == "mo" ? 1 : 200;
        for (int i = 0; i < copies; ++i) entries.push_back({Bt_query::str_key(k), Bt_query::int_key(serial++)});
    }
    navtest::Tree_db t;
    auto info = mapbuild::build_btree(t.image, 4, bt_str_ext, entries);
    // ASSERT stops the test if the build did not give the tree an inner level, because without one
    // there are no node boundaries to cross.
    ASSERT_GE(info.height, 2);
    t.open();
    Gist_index index(t.pager.get());
    index.open("", 4, &bt_str_ext);
    index.set_db(t.db);

    // Fetches everything the query matches, unpins, and counts results per key string.
    auto count = [&](const Bt_query& q) {
        auto results = navtest::fetch_all(index, q);
        index.unpin_pages();
        std::map<std::string, int> n;
        for (const Result& r : results) ++n[reinterpret_cast<const char*>(r.key.data())];
        return n;
    };
    using Counts = std::map<std::string, int>;
    EXPECT_EQ(count(Bt_query(Bt_query::equal, Bt_query::str_key("mos"))), (Counts{{"mos", 3000}}));
    EXPECT_EQ(count(Bt_query::prefix("mos")), (Counts{{"mos", 3000}}));
    // "mo" is raised to "mp", so the scan gets "mo" and all of "mos", and stops before "omega".
    EXPECT_EQ(count(Bt_query::prefix("mo")), (Counts{{"mo", 1}, {"mos", 3000}}));
    // "alpha", "m" and "mo" sort below "mos" and are left out.
    EXPECT_EQ(count(Bt_query(Bt_query::not_below, Bt_query::str_key("mos"))), (Counts{{"mos", 3000}, {"omega", 200}}));
    // Data values come out ascending among equal keys.
    auto results = navtest::fetch_all(index, Bt_query(Bt_query::equal, Bt_query::str_key("omega")));
    index.unpin_pages();
    // The serials for "omega" run from 3401 to 3600, after 200 + 200 + 1 + 3000 earlier entries.
    ASSERT_EQ(results.size(), 200u);
    for (std::size_t i = 1; i < results.size(); ++i)
        EXPECT_LT(navtest::data_value(results[i - 1].data), navtest::data_value(results[i].data));
}

// Operators 3, 4 and 6 treat repeated bounds as stated: the scan stops at
// the first entry equal to the bound (3, 6), or leaves out only that first
// one (4).
TEST(BTree, RepeatedBoundsOnALeaf) {
    std::vector<mapbuild::Gist_leaf_entry> entries;
    std::int32_t serial = 0;
    // Keys 1, 2, 2, 2, 3, 4, 4, 5 get serials 0 to 7 in that order, and eight entries fit in a
    // single leaf.
    for (std::int32_t k : {1, 2, 2, 2, 3, 4, 4, 5}) entries.push_back({Bt_query::int_key(k), Bt_query::int_key(serial++)});
    navtest::Tree_db t;
    mapbuild::build_btree(t.image, 4, bt_int_ext, entries);
    t.open();
    Gist_index index(t.pager.get());
    index.open("", 4, &bt_int_ext);
    index.set_db(t.db);
    auto serials = [&](Bt_query::Operator op, std::int32_t lower, std::int32_t upper) {
        std::vector<std::int32_t> s;
        for (const Result& r : navtest::fetch_all(index, Bt_query(op, Bt_query::int_key(lower), Bt_query::int_key(upper))))
            s.push_back(navtest::data_value(r.data));
        index.unpin_pages();
        return s;
    };
    using S = std::vector<std::int32_t>;
    // The scan stops at the first 2 (serial 1): serial 0 for key 1, then serial 1.
    EXPECT_EQ(serials(Bt_query::not_above, 2, 0), (S{0, 1}));
    // Only the first 2 (serial 1) is skipped; the later 2s at serials 2 and 3 come back.
    EXPECT_EQ(serials(Bt_query::above, 2, 0), (S{2, 3, 4, 5, 6, 7}));
    // The scan starts at the first 2 (serial 1) and stops at the first 4 (serial 5), so serial 6
    // is left out.
    EXPECT_EQ(serials(Bt_query::between, 2, 4), (S{1, 2, 3, 4, 5}));
    EXPECT_EQ(serials(Bt_query::equal, 4, 0), (S{5, 6}));
}

}  // namespace
