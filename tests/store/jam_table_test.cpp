// The jam table holder: an empty table before any traffic arrives, whole
// tables replaced under its lock while earlier readers keep theirs.
#include <gtest/gtest.h>

#include "navcore/store2/jam_table.h"

namespace {

using namespace navcore;

TEST(JamTable, HolderStartsEmptyAndReadersKeepTheTableTheyTook) {
    Jam_table_ref holder;
    Shared_ptr<Jam_table> first = holder.get();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 0u);
    EXPECT_EQ(first->find(7), nullptr);

    Shared_ptr<Jam_table> next(new Jam_table);
    Jam_table::Value& v = next->entry(0x1234567890ull);
    EXPECT_EQ(v, Jam_table::new_value());  // 1, 0, then two records {0, 0, 255, 0}
    v[Jam_table::forward_record + 1] = 30;
    holder.replace(next);
    next.reset();

    EXPECT_EQ(first->size(), 0u);  // the reader's table is untouched
    Weak_ptr<Jam_table> old = first;
    first.reset();
    EXPECT_TRUE(old.expired());  // freed with its last reader
    const Jam_table::Value* found = holder.get()->find(0x1234567890ull);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ((*found)[3], 30);
    EXPECT_EQ(holder.get()->find(0x1234567891ull), nullptr);
    EXPECT_THROW(holder.replace(Shared_ptr<Jam_table>()), E_assertion_failed);
}

TEST(JamTable, KeysAreWholeSixtyFourBitSourceIds) {
    Jam_table table;
    const uint64_t a = 0x0000000100000007ull, b = 0x0000000200000007ull;  // the same low 32 bits
    table.entry(a)[Jam_table::forward_record + 1] = 10;
    table.entry(b)[Jam_table::forward_record + 1] = 20;
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ((*table.find(a))[Jam_table::forward_record + 1], 10);
    EXPECT_EQ((*table.find(b))[Jam_table::forward_record + 1], 20);
    EXPECT_EQ(table.find(0x7), nullptr);
}

}  // namespace
