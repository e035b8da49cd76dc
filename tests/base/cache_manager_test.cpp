#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "navcore/cache_manager.h"
#include "navcore/errors.h"

namespace {

using navcore::Cache_manager;
using navcore::Managed_buffer;
using navcore::Shared_ptr;
using navcore::Weak_ptr;

struct Counted_buffer : Managed_buffer {
    Counted_buffer(size_t size, std::vector<int>* deaths, int id) : size_(size), deaths_(deaths), id_(id) {}
    ~Counted_buffer() override { deaths_->push_back(id_); }
    size_t size() const override { return size_; }
    size_t size_;
    std::vector<int>* deaths_;
    int id_;
};

struct Shrink_counter : navcore::Managed_cache {
    int calls = 0;
    std::string name() const override { return "counter"; }
    size_t shrink(size_t) override {
        ++calls;
        return 0;
    }
};

TEST(CacheManager, QueueTakesBackAndDropsOldestFirst) {
    Cache_manager& m = Cache_manager::instance();
    m.shrink_caches(UINT32_MAX, true);  // start from an empty queue
    ASSERT_EQ(m.queued_buffers(), 0u);
    Shrink_counter cache;
    std::vector<int> deaths;
    std::vector<Weak_ptr<Managed_buffer>> weak;
    for (int i = 0; i < 4; ++i) {
        Shared_ptr<Managed_buffer> b(new Counted_buffer(300 << 10, &deaths, i));
        weak.emplace_back(b);
        m.enqueue_buffer(b);
    }
    EXPECT_EQ(m.queued_buffers(), 4u);
    EXPECT_THROW(m.enqueue_buffer(weak[0].lock()), navcore::E_assertion_failed);  // already queued

    // Taking one back unqueues it; the caller now holds it.
    Shared_ptr<Managed_buffer> held = m.dequeue_buffer(weak[1]);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->queue_pos, Managed_buffer::invalid_queue_pos());
    EXPECT_EQ(m.queued_buffers(), 3u);

    // A forced shrink frees at least 512 KiB, from the back: 0 first, then 2
    // (1 is not queued).
    EXPECT_TRUE(m.shrink_caches(1000, true));
    EXPECT_EQ(deaths, (std::vector<int>{0, 2}));
    EXPECT_EQ(cache.calls, 1);
    EXPECT_FALSE(m.dequeue_buffer(weak[0]));

    // A queued buffer that someone else still holds is not counted as freed.
    m.enqueue_buffer(held);
    EXPECT_FALSE(m.shrink_caches(UINT32_MAX, true));
    EXPECT_EQ(deaths, (std::vector<int>{0, 2, 3}));
    EXPECT_TRUE(held);
    EXPECT_EQ(m.queued_buffers(), 0u);
}

TEST(CacheManager, CountsAndBudget) {
    Cache_manager& m = Cache_manager::instance();
    m.shrink_caches(UINT32_MAX, true);
    uint64_t base = m.currently_allocated();
    EXPECT_THROW(m.remove_allocated(base + 1), navcore::E_assertion_failed);
    EXPECT_EQ(m.currently_allocated(), base);

    // Over the budget, reported bytes push queued buffers out.
    std::vector<int> deaths;
    m.enqueue_buffer(Shared_ptr<Managed_buffer>(new Counted_buffer(4 << 20, &deaths, 1)));
    m.set_limit(2 << 20);
    m.add_allocated(4 << 20);
    EXPECT_EQ(deaths, std::vector<int>{1});
    m.remove_allocated(4 << 20);
    m.set_limit(Cache_manager::default_limit);
}

TEST(CacheManager, ShrinkCases) {
    Cache_manager& m = Cache_manager::instance();
    m.shrink_caches(UINT32_MAX, true);
    std::vector<int> deaths;

    // Nothing cached: the caches are still asked, for at least 512 KiB.
    {
        Shrink_counter cache;
        EXPECT_FALSE(m.shrink_caches(1000, true));
        EXPECT_EQ(cache.calls, 1);
    }

    // Of three queued 300 KiB buffers nobody holds, the two queued longest
    // ago go.
    for (int i = 0; i < 3; ++i) m.enqueue_buffer(Shared_ptr<Managed_buffer>(new Counted_buffer(300 << 10, &deaths, i)));
    EXPECT_TRUE(m.shrink_caches(100 << 10, true));
    EXPECT_EQ(deaths, (std::vector<int>{0, 1}));
    EXPECT_EQ(m.queued_buffers(), 1u);

    // Unforced, 1 MiB cached is under the floor: nothing happens.
    m.add_allocated(1 << 20);
    EXPECT_FALSE(m.shrink_caches(100 << 10, false));
    EXPECT_EQ(m.queued_buffers(), 1u);
    m.remove_allocated(1 << 20);

    // While another thread shrinks (and holds the mutex), a shrink gives up
    // at once without asking anyone.
    struct Blocking_cache : navcore::Managed_cache {
        std::atomic<bool> entered{false}, release{false};
        std::atomic<int> calls{0};
        std::string name() const override { return "blocking"; }
        size_t shrink(size_t) override {
            ++calls;
            entered = true;
            while (!release) std::this_thread::yield();
            return 0;
        }
    } blocking;
    std::thread other([&] { m.shrink_caches(1, true); });
    while (!blocking.entered) std::this_thread::yield();
    EXPECT_FALSE(m.shrink_caches(100 << 10, true));
    EXPECT_TRUE(m.shrink_caches(0, true));  // nothing asked, nothing wanted
    EXPECT_EQ(blocking.calls.load(), 1);
    blocking.release = true;
    other.join();
}

TEST(CacheManager, CountersJoinTheTotal) {
    Cache_manager& m = Cache_manager::instance();
    m.shrink_caches(UINT32_MAX, true);
    size_t first = m.new_counter();
    EXPECT_EQ(m.new_counter(), first + 1);

    std::vector<int> deaths;
    m.enqueue_buffer(Shared_ptr<Managed_buffer>(new Counted_buffer(1 << 20, &deaths, 7)));
    m.add_allocated(2 << 20);  // over the floor, under the limit
    EXPECT_TRUE(deaths.empty());
    m.set_limit(4 << 20);
    m.set_counter(first, 3 << 20);  // 5 MiB in all: one over the limit
    EXPECT_EQ(deaths, std::vector<int>{7});
    m.clear_counter(first);
    m.remove_allocated(2 << 20);
    m.set_limit(Cache_manager::default_limit);

    while (m.counters_used() < Cache_manager::max_counters) m.new_counter();
    EXPECT_THROW(m.new_counter(), navcore::E_assertion_failed);
}

}  // namespace
