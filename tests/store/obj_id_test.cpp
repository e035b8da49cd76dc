/*
 * Checks how object ids pack a type, database slot, page index, page offset and item index into
 * two 32-bit words, and how over-wide fields are either clamped with a log line or refused. The
 * expected words put the type in the top four bits of the high word, the slot in the next eight
 * bits and the page index in the low twenty bits. The low word holds the page offset above the
 * item index. Log_lines captures log output for one check, so clamping can be asserted by its
 * message. The transient-id tests cover that id's layout and a counter drawn from several threads.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "navcore/errors.h"
#include "navcore/store2/obj_id.h"
#include "navcore/store2/transient_id.h"
#include "platform/log.h"

namespace {

using namespace navcore;

// Installs a log observer that appends each line while the object lives; the destructor hands the
// logger an empty observer, so capture ends with the scope.
struct Log_lines {
    std::vector<std::string> lines;
    Log_lines() {
        platform::set_log_observer([this](std::string_view l) { lines.emplace_back(l); });
    }
    ~Log_lines() { platform::set_log_observer({}); }
};

TEST(ObjId, PageFormLayout) {
    struct Case {
        Obj_type type;
        Page_id page;
        std::uint32_t page_offset, item_index;
        std::uint32_t high, low;
        const char* clamped;  // field named in the log line, or null
    };
    // In the first row, Page_id 0x03000007 splits into slot 3 and page index 7, giving high
    // 0x10300007 with o_path in the top nibble; low 0x12340005 is offset 0x1234 above item 5. Each
    // of the last three rows overflows one field: page index 0x123456 needs more than twenty bits
    // and becomes 0xFFFFF, and an offset or item of 0x10000 becomes 0xFFFF.
    const Case cases[] = {
        {o_path, 0x03000007, 0x1234, 5, 0x10300007, 0x12340005, nullptr},
        {o_hier_obj, 0xFF0FFFFF, 0xFFFF, 0, 0x2FFFFFFF, 0xFFFF0000, nullptr},
        {o_hier_obj_item, 0x05000009, 0x40, 7, 0x30500009, 0x00400007, nullptr},
        {o_path_entry, 0x01000001, 0, 0xFFFF, 0xC0100001, 0x0000FFFF, nullptr},
        {o_path_segment, 0x01000001, 2, 3, 0xB0100001, 0x00020003, nullptr},
        {o_path, 0x01123456, 1, 1, 0x101FFFFF, 0x00010001, "page_index"},
        {o_path, 0x01000002, 0x10000, 1, 0x10100002, 0xFFFF0001, "page_offset"},
        {o_path, 0x01000002, 1, 0x10000, 0x10100002, 0x0001FFFF, "item_index"},
    };
    for (const Case& c : cases) {
        // A fresh capture per case, so each case's log count starts at zero.
        Log_lines log;
        obj_id id = make_page_obj_id(c.type, c.page, c.page_offset, c.item_index);
        // Streaming the pointer difference labels a failure with the case's position in the table.
        EXPECT_EQ(obj_id_high(id), c.high) << &c - cases;
        EXPECT_EQ(obj_id_low(id), c.low) << &c - cases;
        if (c.clamped) {
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_NE(log.lines[0].find(std::string("obj_id(): invalid ") + c.clamped + " value: "), std::string::npos)
                << log.lines[0];
        } else {
            EXPECT_TRUE(log.lines.empty());
        }
    }
    // The typed makers agree with the general one; shifting right by 60 leaves only the four type
    // bits.
    EXPECT_EQ(make_path_obj_id(0x03000007, 0x1234, 5), obj_id_from_words(0x10300007, 0x12340005));
    EXPECT_EQ(make_obj_id_type12(0x03000007, 0x1234, 5) >> 60, std::uint64_t(o_path_entry));
    EXPECT_EQ(make_hier_obj_item_id(0x03000007, 0x1234, 5) >> 60, std::uint64_t(o_hier_obj_item));
}

TEST(ObjId, FieldsAndItemReferences) {
    obj_id id = obj_id_from_words(0x10300007, 0x12340005);
    EXPECT_EQ(obj_type(id), std::uint32_t(o_path));
    EXPECT_EQ(obj_db_slot(id), 3u);
    EXPECT_EQ(obj_page_index(id), 7u);
    EXPECT_EQ(obj_page_offset(id), 0x1234u);
    EXPECT_EQ(obj_item_index(id), 5u);
    Item_ref ref = obj_id_to_item_ref(id);
    EXPECT_EQ(ref.page, 0x03000007u);
    EXPECT_EQ(ref.page_offset, 0x1234u);

    // The owning hierarchy object keeps the slot, page and offset, but its type nibble changes
    // from 3 to 2 and its item index is zeroed.
    EXPECT_EQ(hier_obj_of_item(obj_id_from_words(0x30500009, 0x00400007)), obj_id_from_words(0x20500009, 0x00400000));
}

TEST(ObjId, RecordIdsRefuseWhatWouldAlias) {
    // Stored data never shares an id with another record: what the makers
    // would saturate is refused instead.
    EXPECT_EQ(make_record_obj_id(o_path, 0x010FFFFF, 0xFFFF, 0xFFFF), obj_id_from_words(0x101FFFFF, 0xFFFFFFFF));
    // Page index 0x100000 is one past twenty bits; make_page_obj_id would clamp it with a log
    // line, but here each overflowing field throws.
    EXPECT_THROW(make_record_obj_id(o_path, 0x01100000, 0, 0), E_assertion_failed);
    EXPECT_THROW(make_record_obj_id(o_hier_obj, 0x01000001, 0x10000, 0), E_assertion_failed);
    EXPECT_THROW(make_record_obj_id(o_path, 0x01000001, 0, 0x10000), E_assertion_failed);
}

TEST(ObjId, IntegralForm) {
    // An o_language value of 0xFFFFFFFF is expected to give invalid_obj_id rather than a packed
    // id.
    EXPECT_EQ(make_integral_obj_id(o_language, 3, 0xFFFFFFFF), invalid_obj_id);
    EXPECT_EQ(make_integral_obj_id(o_tag, 3, 42), obj_id_from_words(0x70300000, 42));
    EXPECT_EQ(make_integral_obj_id(o_nameclass, 0, 0xFFFFFFFE), obj_id_from_words(0x80000000, 0xFFFFFFFE));
    {
        Log_lines log;
        // Slot 300 (0x12c) exceeds the eight-bit mask, so it is clamped to 0xFF, giving high word
        // 0x7FF00000.
        EXPECT_EQ(make_integral_obj_id(o_tag, 300, 1), obj_id_from_words(0x7FF00000, 1));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "obj_id(): invalid db_slot_index value: 12c (mask is ff)");
    }
    // The layer takes the slot from the high word of any id of its database.
    EXPECT_EQ(make_layer_obj_id(17, 0x10300007), obj_id_from_words(0x50300000, 17));
    // A zero high word supplies slot 0, and 0xFFFF is the largest layer value kept unchanged.
    EXPECT_EQ(make_layer_obj_id(0xFFFF, 0), obj_id_from_words(0x50000000, 0xFFFF));
    Log_lines log;
    // A layer value of 0x10000 overflows sixteen bits, so it clamps to 0xFFFF and logs one line.
    EXPECT_EQ(make_layer_obj_id(0x10000, 0x10300007), obj_id_from_words(0x50300000, 0xFFFF));
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(TransientId, Layout) {
    // The counter is split in two: its high half becomes the page index and its low half the page
    // offset. For example, 0x00012345 gives high 0x4FF00001 and low 0x23450000, under type
    // o_hier_name and slot 255, with item 0.
    const std::pair<std::uint32_t, obj_id> cases[] = {
        {1, obj_id_from_words(0x4FF00000, 0x00010000)},
        {0x10000, obj_id_from_words(0x4FF00001, 0x00000000)},
        {0x00012345, obj_id_from_words(0x4FF00001, 0x23450000)},
        {0xFFFFFFFF, obj_id_from_words(0x4FF0FFFF, 0xFFFF0000)},
    };
    for (auto [n, id] : cases) {
        obj_id made = make_transient_obj_id(n);
        EXPECT_EQ(made, id) << n;
        EXPECT_EQ(obj_type(made), std::uint32_t(o_hier_name));
        EXPECT_EQ(obj_db_slot(made), 255u);
        EXPECT_EQ(obj_item_index(made), 0u);
    }
}

// Consecutive draws differ by one, and the 40000 draws from four threads must all be distinct, so
// the test requires one counter shared across threads with no lost or repeated values.
TEST(TransientId, CounterIsSharedAndNeverRepeats) {
    std::uint32_t first = next_transient_id();
    EXPECT_GE(first, 1u);
    EXPECT_EQ(next_transient_id(), first + 1);

    constexpr int threads = 4, draws = 10000;
    std::vector<std::vector<std::uint32_t>> drawn(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&drawn, t] {
            for (int i = 0; i < draws; ++i) drawn[t].push_back(next_transient_id());
        });
    for (auto& w : workers) w.join();
    std::set<std::uint32_t> all;
    for (auto& d : drawn) all.insert(d.begin(), d.end());
    EXPECT_EQ(all.size(), std::size_t(threads * draws));
    // The smallest value drawn by the threads must come after the two values drawn on this thread
    // beforehand.
    EXPECT_GT(*all.begin(), first + 1);
}

}  // namespace
