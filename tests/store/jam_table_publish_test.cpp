// Publishing jam tables: the publish listener hears whether jams were or are
// involved, the holder always holds a table, readers keep what they took,
// and every published table is newer than the one it replaces.
#include <gtest/gtest.h>

#include <vector>

#include "navcore/store2/jam_table.h"

namespace {

using namespace navcore;

struct Recorder : Jam_publish_listener {
    void jams_published(bool involved) override { calls.push_back(involved); }
    std::vector<bool> calls;
};

Shared_ptr<Jam_table> tableWith(size_t entries) {
    Shared_ptr<Jam_table> t(new Jam_table);
    for (size_t i = 0; i < entries; ++i) t->entry(i + 1);
    return t;
}

TEST(JamTablePublish, ListenerHearsWhetherJamsAreInvolved) {
    struct Case {
        const char* what;
        size_t current;  // entries of the table before
        int action;      // 0 set, 1 clear
        size_t next;     // entries of the table set
        bool involved;
    };
    const Case cases[] = {
        {"set with entries on an empty table", 0, 0, 3, true},
        {"set replacing a table with entries", 2, 0, 3, true},
        {"set of an empty table over entries", 2, 0, 0, true},
        {"clear of a table with entries", 2, 1, 0, true},
        {"clear of an empty table", 0, 1, 0, false},
        {"set of an empty table over an empty one", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        Jam_table_ref holder;
        holder.set(tableWith(c.current));
        Recorder recorder;
        holder.set_publish_listener(&recorder);
        if (c.action == 0)
            holder.set(tableWith(c.next));
        else
            holder.clear();
        EXPECT_EQ(recorder.calls, std::vector<bool>{c.involved}) << c.what;
        ASSERT_TRUE(holder.get()) << c.what;
        EXPECT_EQ(holder.get()->size(), c.next) << c.what;
        holder.set_publish_listener(nullptr);
    }
}

TEST(JamTablePublish, ReadersKeepTheOldTableUntilTheyLetGo) {
    Jam_table_ref holder;
    holder.set(tableWith(4));
    Shared_ptr<Jam_table> reader = holder.get();
    holder.clear();
    EXPECT_EQ(reader->size(), 4u);
    EXPECT_EQ(holder.get()->size(), 0u);
    Weak_ptr<Jam_table> old = reader;
    reader.reset();
    EXPECT_TRUE(old.expired());
}

TEST(JamTablePublish, EveryPublishedTableIsNewerThanItsPredecessor) {
    Jam_table_ref holder;
    uint32_t last = holder.get()->created();
    // Tables made in the same millisecond, published in a row.
    for (int i = 0; i < 50; ++i) {
        Shared_ptr<Jam_table> next = tableWith(1);
        next->copy_entries(*holder.get());
        if (i % 3 == 0)
            holder.clear();
        else
            holder.set(next);
        const uint32_t created = holder.get()->created();
        EXPECT_GT(static_cast<int32_t>(created - last), 0) << i;
        last = created;
    }
}

TEST(JamTablePublish, CopyKeepsOtherEntriesAndOverwritesItsOwn) {
    Shared_ptr<Jam_table> a = tableWith(3);
    a->entry(2)[3] = 40;
    Shared_ptr<Jam_table> b(new Jam_table);
    b->entry(2)[3] = 7;
    b->entry(9);
    b->copy_entries(*a);
    EXPECT_EQ(b->size(), 4u);
    EXPECT_EQ((*b->find(2))[3], 40);
}

}  // namespace
