// The search-tree engine itself: limits, page references, pins, and trees
// that a damaged file could hold.
#include <random>

#include "gist_tree_support.h"
#include "mapbuild/gist_node_builder.h"
#include "navcore/errors.h"
#include "navcore/store2/db_format.h"
#include "navcore/store2/gist/bt_ext.h"
#include "navcore/store2/gist/rt_ext.h"

namespace {

using namespace navcore;
using navtest::Result;
using Bytes = std::vector<std::uint8_t>;

std::vector<mapbuild::Gist_leaf_entry> int_entries(int n) {
    std::vector<mapbuild::Gist_leaf_entry> entries;
    for (int i = 0; i < n; ++i) entries.push_back({Bt_query::int_key(i), Bt_query::int_key(i)});
    return entries;
}

struct Int_tree {
    navtest::Tree_db t;
    std::unique_ptr<Gist_index> index;
    mapbuild::Gist_tree_info info;

    explicit Int_tree(int n, std::uint32_t page_size = 8192) : t(page_size) {
        info = mapbuild::build_btree(t.image, 4, bt_int_ext, int_entries(n));
        t.open();
        index = std::make_unique<Gist_index>(t.pager.get());
        index->open("", 4, &bt_int_ext);
        index->set_db(t.db);
    }
};

TEST(GistEngine, EmptyTreeEndsAtOnce) {
    Int_tree tree(0);
    EXPECT_TRUE(navtest::fetch_all(*tree.index, Bt_query()).empty());
}

TEST(GistEngine, ResultAndPageLimits) {
    Int_tree small(10);
    auto one = navtest::fetch_all(*small.index, Bt_query(), 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(navtest::data_value(one[0].data), 0);
    small.index->unpin_pages();

    Int_tree big(5000);
    ASSERT_GE(big.info.height, 2);
    EXPECT_EQ(navtest::fetch_all(*big.index, Bt_query(), 0, 1).size(), 0u);  // the root only
    EXPECT_EQ(big.index->pinned_pages().size(), 1u);
    big.index->unpin_pages();
    // Two pages: the root and the first leaf.
    auto first_leaf = navtest::fetch_all(*big.index, Bt_query(), 0, 2);
    EXPECT_GT(first_leaf.size(), 100u);
    EXPECT_EQ(navtest::data_value(first_leaf.back().data), int(first_leaf.size()) - 1);
    big.index->unpin_pages();
}

TEST(GistEngine, ResultsPointIntoPagesPinnedUntilUnpinned) {
    Int_tree tree(5000);
    Gist_cursor cursor;
    Bt_query all;  // the cursor keeps a pointer to it
    ASSERT_EQ(tree.index->fetch_init(cursor, all), RCOK);
    const std::uint8_t *k1, *d1, *k2, *d2;
    std::uint32_t kl, dl;
    bool eof;
    ASSERT_EQ(tree.index->fetch_buf(cursor, k1, kl, d1, dl, eof), RCOK);
    ASSERT_EQ(tree.index->fetch_buf(cursor, k2, kl, d2, dl, eof), RCOK);
    // Two results of one leaf lie in one pinned page.
    EXPECT_LT(std::abs(k2 - k1), 8192);
    std::size_t pinned = tree.index->pinned_pages().size();
    EXPECT_EQ(pinned, std::size_t(tree.info.height));
    EXPECT_EQ(tree.t.pager->pin_count(), pinned);
    cursor.close();
    EXPECT_EQ(tree.t.pager->pin_count(), pinned);  // closing keeps them
    tree.index->unpin_pages();
    EXPECT_EQ(tree.t.pager->pin_count(), 0u);
    EXPECT_TRUE(tree.index->pinned_pages().empty());
}

TEST(GistEngine, PageReferencesInEveryForm) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 0},
        {4, 0x4000004},
        {0x4000004, 0x4000004},
        {0x7FFFFFF, 0x7FFFFFF},
        {0x01000004, 0x4000004},  // a Page_id of slot 1
        {0x08123456, 0x4123456},  // another ext_db_index keeps 24 bits
    };
    for (auto [ref, normal] : cases) EXPECT_EQ(normalise_gist_page_ref(ref), normal) << std::hex << ref;
    // The bare root index and its in-file form fetch the same tree.
    Int_tree tree(300);
    Gist_index in_file(tree.t.pager.get());
    in_file.open("", 0x4000004, &bt_int_ext);
    in_file.set_db(tree.t.db);
    EXPECT_TRUE(navtest::fetch_all(in_file, Bt_query()) == navtest::fetch_all(*tree.index, Bt_query()));
    in_file.unpin_pages();
    tree.index->unpin_pages();
}

TEST(GistEngine, DatabaseOfSmallPagesHoldsNoTree) {
    navtest::Tree_db t(4096);
    t.open();
    Gist_index index(t.pager.get());
    index.open("", 4, &bt_int_ext);
    index.set_db(t.db);
    Gist_cursor cursor;
    Bt_query all;
    EXPECT_EQ(index.fetch_init(cursor, all), RC_BAD_NODE);
}

// Search results of a tree whose pages the test wrote itself.
Gist_rc search_damaged(navtest::Tree_db& t, std::uint32_t root) {
    t.open();
    Gist_index index(t.pager.get());
    index.open("", root, &bt_int_ext);
    index.set_db(t.db);
    Gist_cursor cursor;
    Bt_query all;
    Gist_rc rc = index.fetch_init(cursor, all);
    for (int results = 0; rc == RCOK && results < 1000000; ++results) {
        const std::uint8_t *key, *data;
        std::uint32_t klen, dlen;
        bool eof;
        rc = index.fetch_buf(cursor, key, klen, data, dlen, eof);
        if (eof) break;
    }
    index.unpin_pages();
    EXPECT_EQ(t.pager->pin_count(), 0u);
    return rc;
}

void write_node(navtest::Tree_db& t, std::uint32_t index, const mapbuild::Gist_node_builder& node) {
    node.write(t.image.page(index));
    t.image.set_page_kind(index, Store2_page::tag_tree_node);
}

mapbuild::Gist_node_builder inner_node(int level, std::initializer_list<std::uint32_t> children) {
    mapbuild::Gist_node_builder node(level);
    std::int32_t k = 0;
    for (std::uint32_t child : children) {
        Bytes key = Bt_query::int_key(k++);
        key.insert(key.end(), 4, 0);
        std::uint32_t ref = make_page_ref(1, child);
        node.add(key, Bytes{std::uint8_t(ref), std::uint8_t(ref >> 8), std::uint8_t(ref >> 16), std::uint8_t(ref >> 24)});
    }
    return node;
}

TEST(GistEngine, DamagedTreesFailInsteadOfLooping) {
    {
        SCOPED_TRACE("a child that points back to the root");
        navtest::Tree_db t;
        write_node(t, 4, inner_node(2, {4}));
        EXPECT_EQ(search_damaged(t, 4), RC_BAD_NODE);
    }
    {
        SCOPED_TRACE("a child two levels down");
        navtest::Tree_db t;
        mapbuild::Gist_node_builder leaf(1);
        leaf.add(Bt_query::int_key(1), Bt_query::int_key(1));
        write_node(t, 8, leaf);
        write_node(t, 4, inner_node(3, {8}));
        EXPECT_EQ(search_damaged(t, 4), RC_BAD_NODE);
    }
    {
        SCOPED_TRACE("a malformed node header");
        navtest::Tree_db t;
        write_node(t, 4, inner_node(2, {8}));
        t.image.page(8)[16] = 0;  // slot count 0
        t.image.set_page_kind(8, Store2_page::tag_tree_node);
        EXPECT_EQ(search_damaged(t, 4), RC_BAD_NODE);
    }
    {
        SCOPED_TRACE("a record beyond the node");
        navtest::Tree_db t;
        mapbuild::Gist_node_builder leaf(1);
        leaf.add(Bt_query::int_key(1), Bt_query::int_key(1));
        write_node(t, 4, leaf);
        std::uint8_t* slot1 = t.image.page(4) + Gist_node_format::slot_offset(1);
        slot1[2] = 0xFF;  // length
        slot1[3] = 0x7F;
        EXPECT_EQ(search_damaged(t, 4), RC_BAD_NODE);
    }
    {
        // Each level fans out to the same page as often as a node allows:
        // levels fall as they should, but the depth-first stack would grow
        // without end. (Keyless entries: the search for every entry reads
        // no key.)
        SCOPED_TRACE("a fan-out that would overflow the search stack");
        navtest::Tree_db t;
        const int levels = 60;
        for (int i = 0; i < levels; ++i) {
            mapbuild::Gist_node_builder node(levels - i);
            std::uint32_t ref = make_page_ref(1, std::uint32_t(8 + i + 1));
            Bytes child = {std::uint8_t(ref), std::uint8_t(ref >> 8), std::uint8_t(ref >> 16), std::uint8_t(ref >> 24)};
            while (i + 1 < levels && node.fits(0, 4)) node.add(Bytes{}, child);
            write_node(t, std::uint32_t(8 + i), node);
        }
        EXPECT_EQ(search_damaged(t, 8), RC_BAD_NODE);
    }
    {
        // Shallow, so the stack stays small, but the one leaf would be
        // reached hundreds of thousands of times.
        SCOPED_TRACE("entries that share a child");
        navtest::Tree_db t;
        mapbuild::Gist_node_builder leaf(1);
        leaf.add(Bt_query::int_key(1), Bt_query::int_key(1));
        write_node(t, 10, leaf);
        for (std::uint32_t page : {8u, 9u}) {
            mapbuild::Gist_node_builder node(page == 8 ? 3 : 2);
            std::uint32_t ref = make_page_ref(1, page + 1);
            Bytes child = {std::uint8_t(ref), std::uint8_t(ref >> 8), std::uint8_t(ref >> 16), std::uint8_t(ref >> 24)};
            while (node.fits(0, 4)) node.add(Bytes{}, child);
            write_node(t, page, node);
        }
        EXPECT_EQ(search_damaged(t, 8), RC_BAD_NODE);
    }
}

TEST(GistEngine, InnerEntryWithoutChildIsSkipped) {
    // The visit stops at the bad entry; what was queued before it is kept.
    navtest::Tree_db t;
    mapbuild::Gist_node_builder leaf(1);
    leaf.add(Bt_query::int_key(7), Bt_query::int_key(7));
    write_node(t, 8, leaf);
    mapbuild::Gist_node_builder root(2);
    Bytes key = Bt_query::int_key(0);
    key.insert(key.end(), 4, 0);
    std::uint32_t ref = make_page_ref(1, 8);
    root.add(key, Bytes{std::uint8_t(ref), std::uint8_t(ref >> 8), std::uint8_t(ref >> 16), std::uint8_t(ref >> 24)});
    root.add(key, Bytes{1, 2});  // data too short for a child reference
    write_node(t, 4, root);
    t.open();
    Gist_index index(t.pager.get());
    index.open("", 4, &bt_int_ext);
    index.set_db(t.db);
    auto results = navtest::fetch_all(index, Bt_query());
    index.unpin_pages();
    EXPECT_TRUE(results.empty());  // entries are pushed last first: the bad one stops the visit
}

}  // namespace
