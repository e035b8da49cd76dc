#include <gtest/gtest.h>

#include <thread>

#include "zozodi/api/CApiEventQueue.h"

using zozodi::CApiEventQueue;

namespace {

Json::Value payload(const char* key, int value) {
    Json::Value object(Json::objectValue);
    object[key] = value;
    return object;
}

TEST(ApiEventQueueTest, ReceivesEventsFromATimestampOldestFirst) {
    CApiEventQueue queue;
    Json::Value result;
    EXPECT_EQ(queue.currentTimestamp(), 0u);
    EXPECT_FALSE(queue.collect(0, result));
    EXPECT_TRUE(result.isArray());

    queue.post("A", payload("n", 1));
    queue.post("B", payload("n", 2));
    queue.post("C", Json::Value("not an object"));
    EXPECT_EQ(queue.currentTimestamp(), 3u);

    ASSERT_TRUE(queue.collect(2, result));
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0]["eventType"], "B");
    EXPECT_EQ(result[0]["n"], 2);
    EXPECT_EQ(result[0]["timestamp"], 2u);
    EXPECT_EQ(result[1]["eventType"], "C");
    EXPECT_EQ(result[1]["timestamp"], 3u);
    EXPECT_EQ(result[1].size(), 2u);

    for (uint32_t from : {0u, 1u}) {
        ASSERT_TRUE(queue.collect(from, result));
        EXPECT_EQ(result.size(), 3u) << from;
    }
    EXPECT_FALSE(queue.collect(4, result));
    EXPECT_EQ(result, Json::Value(Json::arrayValue));
    // Handed-out copies carry the timestamp; the stored event does not.
    queue.collect(1, result);
    EXPECT_EQ(result[0], []{ Json::Value e = payload("n", 1); e["eventType"] = "A"; e["timestamp"] = 1u; return e; }());
}

// The queue keeps the latest events only; a reply from a timestamp whose
// events are gone says how many of them it misses.
TEST(ApiEventQueueTest, KeepsTheLatestEventsAndTellsWhatWasDropped) {
    CApiEventQueue queue;
    const uint32_t kept = static_cast<uint32_t>(CApiEventQueue::maxKeptEvents);
    const uint32_t posted = kept + 5;
    for (uint32_t i = 1; i <= posted; ++i) queue.post("E", payload("n", static_cast<int>(i)));
    EXPECT_EQ(queue.currentTimestamp(), posted);
    const struct {
        uint32_t from;
        size_t size;
        uint32_t first;
        int dropped;  // -1: no "droppedEvents" member
    } cases[] = {
        {0, kept, 6, 5}, {1, kept, 6, 5}, {4, kept, 6, 2}, {5, kept, 6, 1},
        {6, kept, 6, -1}, {posted, 1, posted, -1},
    };
    for (const auto& c : cases) {
        Json::Value result;
        ASSERT_TRUE(queue.collect(c.from, result)) << c.from;
        ASSERT_EQ(result.size(), c.size) << c.from;
        EXPECT_EQ(result[0]["timestamp"], c.first) << c.from;
        EXPECT_EQ(result[0]["n"], static_cast<int>(c.first)) << c.from;
        if (c.dropped < 0) {
            EXPECT_FALSE(result[0].isMember("droppedEvents")) << c.from;
        } else {
            EXPECT_EQ(result[0]["droppedEvents"].asInt(), c.dropped) << c.from;
        }
        // Only the first event says it.
        if (result.size() > 1) {
            EXPECT_FALSE(result[1].isMember("droppedEvents")) << c.from;
        }
    }
    Json::Value none;
    EXPECT_FALSE(queue.collect(posted + 1, none));
    EXPECT_EQ(none, Json::Value(Json::arrayValue));
}

TEST(ApiEventQueueTest, ReceiveWaitsOnlyWhenNothingMatches) {
    CApiEventQueue queue;
    Json::Value result;
    // Time-out 0 answers at once.
    EXPECT_FALSE(queue.receive(1, 0, result));
    EXPECT_EQ(result, Json::Value(Json::arrayValue));

    // A waiting receive (with a time-out far beyond the test's run) is woken by
    // a post, whether the post comes before or during its wait.
    Json::Value woken;
    std::thread receiver([&] { queue.receive(1, 50000, woken); });
    queue.post("Woken", payload("n", 7));
    receiver.join();
    ASSERT_EQ(woken.size(), 1u);
    EXPECT_EQ(woken[0]["eventType"], "Woken");

    // Matching events answer without waiting.
    EXPECT_TRUE(queue.receive(1, 50000, result));
    EXPECT_EQ(result.size(), 1u);
}

TEST(ApiEventQueueTest, PostNobodyWaitedForEndsTheNextEmptyWait) {
    CApiEventQueue queue;
    queue.post("Unseen", Json::Value());
    Json::Value result;
    // The time-out would outlast the test; the signal left by the post ends
    // the wait, and the event is still not newer than asked.
    EXPECT_FALSE(queue.receive(2, 50000, result));
}

TEST(ApiEventQueueTest, CustomButtonPressPostsItsId) {
    auto& queue = CApiEventQueue::instance();
    uint32_t before = queue.currentTimestamp();
    zozodi::post_custom_button_pressed("");
    zozodi::post_custom_button_pressed(nullptr);
    EXPECT_EQ(queue.currentTimestamp(), before);
    zozodi::post_custom_button_pressed("btn1");
    Json::Value result;
    ASSERT_TRUE(queue.collect(before + 1, result));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0]["eventType"], "CustomButtonPressedEvent");
    EXPECT_EQ(result[0]["buttonId"], "btn1");
}

}  // namespace
