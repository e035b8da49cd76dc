// New traffic queues a re-route of the current route, and only then; tables
// published while readers and a route search read them and re-routes are
// queued.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "navcore/router/traffic_reroute.h"

namespace {

using namespace navcore;

struct FakeQueue : Reroute_queue {
    bool has_current_route() override { return route; }
    void send(const Reroute_request& r) override {
        std::lock_guard lock(mutex);
        sent.push_back(r);
    }
    size_t count() {
        std::lock_guard lock(mutex);
        return sent.size();
    }
    std::atomic<bool> route{true};
    std::mutex mutex;
    std::vector<Reroute_request> sent;
};

Shared_ptr<Jam_table> tableWith(size_t entries) {
    Shared_ptr<Jam_table> t(new Jam_table);
    for (size_t i = 0; i < entries; ++i) t->entry(i + 1);
    return t;
}

TEST(TrafficReroute, QueuesOneRerouteOfTheCurrentRoute) {
    FakeQueue queue;
    Traffic_reroute reroute([&]() -> Reroute_queue* { return &queue; });
    Jam_table_ref holder;
    holder.set_publish_listener(&reroute);
    holder.set(tableWith(2));
    ASSERT_EQ(queue.sent.size(), 1u);
    const Reroute_request& r = queue.sent[0];
    EXPECT_EQ(r.kind, 2);
    EXPECT_EQ(r.priority, 1);
    EXPECT_TRUE(r.options[0] && r.options[1] && r.options[2]);

    // No jams before or after: nothing.
    holder.clear();
    EXPECT_EQ(queue.sent.size(), 2u);
    holder.clear();
    EXPECT_EQ(queue.sent.size(), 2u);
    // No current route: nothing.
    queue.route = false;
    holder.set(tableWith(1));
    EXPECT_EQ(queue.sent.size(), 2u);
    // No route manager: nothing.
    Traffic_reroute none([]() -> Reroute_queue* { return nullptr; });
    holder.set_publish_listener(&none);
    holder.set(tableWith(1));
    holder.set_publish_listener(nullptr);
}

TEST(TrafficReroute, ReadersAndPublishersTogether) {
    FakeQueue queue;
    Traffic_reroute reroute([&]() -> Reroute_queue* { return &queue; });
    Jam_table_ref holder;
    holder.set_publish_listener(&reroute);
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop) {
                Shared_ptr<Jam_table> t = holder.get();
                if (t->size() > 0 && !t->find(1)) std::abort();  // never a partly filled table
                ++reads;
            }
        });
    // A route search: reads the table, then queues its own request through
    // the queue's lock, the other way round from the publisher.
    std::thread search([&] {
        while (!stop) {
            Shared_ptr<Jam_table> t = holder.get();
            queue.count();
        }
    });
    for (int i = 0; i < 300; ++i) holder.set(tableWith(1 + i % 50));
    stop = true;
    for (auto& t : readers) t.join();
    search.join();
    holder.set_publish_listener(nullptr);
    EXPECT_EQ(queue.count(), 300u);
    EXPECT_GT(reads.load(), 0);
}

}  // namespace
