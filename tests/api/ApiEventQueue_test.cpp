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
