/*
 * Exercises Engine_heap over a Fake_heap backend that records each request size and counts frees,
 * and that can be made to fail every request (fail_all) or a number of coming ones (fail_next).
 * The tests check zero-size calls, where the pool's size limit falls, 16-byte alignment and block
 * reuse, and the retry-then-throw path with its release-hook calls. They also check the sized
 * interface's null-and-log failure, the process-wide entry points, global operator new and use
 * from several threads. The fixture's heap has its release hook pointed at Release_recorder, while
 * the EngineHeapProcess tests build their own heaps or use the process's.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/heap_fakes.h"
#include "navcore/engine_heap.h"
#include "navcore/errors.h"
#include "navcore/heap.h"
#include "platform/log.h"

namespace {

using navcore::Engine_heap;
using navtest::Fake_heap;

// Only used to build the size the release hook is expected to receive.
constexpr size_t MiB = 0x100000;

struct Release_recorder {
    // Static so that a plain function pointer can record into it; it outlives each test, so SetUp
    // clears it.
    static inline std::vector<size_t> calls;
    static void hook(size_t bytes) { calls.push_back(bytes); }
};

class EngineHeap : public ::testing::Test {
protected:
    void SetUp() override {
        Release_recorder::calls.clear();
        heap.new_handler().set_release_hook(&Release_recorder::hook);
    }
    Fake_heap backend;
    // Declared after backend so the backend is built first and destroyed last, outliving the heap
    // that uses it.
    Engine_heap heap{backend, true};
};

// Zero bytes give null from both interfaces, null is accepted by both release calls, and none of
// this reaches the backend.
TEST_F(EngineHeap, ZeroBytesAllocateNothing) {
    EXPECT_EQ(heap.new_block(0), nullptr);
    EXPECT_EQ(heap.allocate(0), nullptr);
    heap.delete_block(nullptr);
    heap.free(nullptr, 16);
    EXPECT_TRUE(backend.requests.empty());
}

TEST_F(EngineHeap, PoolServesBlocksUpToTheBoundary) {
    // Caller sizes through new_block carry the 16-byte header; the sized
    // interface has none. A pooled size never reaches the backend with its own
    // size, only as part of a refill chunk.
    struct Case {
        // The caller's size; with_header picks new_block, which adds header_size, over allocate.
        size_t size;
        bool with_header;
        bool pooled;
    } cases[] = {
        {1, true, true},      {120, true, true},   {240, true, true}, {241, true, false},
        {1000, true, false},  {1, false, true},    {256, false, true}, {257, false, false},
    };
    for (const Case& c : cases) {
        backend.requests.clear();
        void* p = c.with_header ? heap.new_block(c.size) : heap.allocate(c.size);
        ASSERT_NE(p, nullptr);
        std::memset(p, 0xab, c.size);
        size_t total = c.size + (c.with_header ? Engine_heap::header_size : 0);
        // A direct allocation shows up as a backend request for exactly the total; e.g. 241 with
        // header asks for 257 bytes, while 240 with header (256) comes out of a pool refill.
        bool direct = !backend.requests.empty() && backend.requests.back() == total;
        EXPECT_EQ(direct, !c.pooled) << c.size << (c.with_header ? " with header" : " sized");
        if (c.with_header)
            heap.delete_block(p);
        else
            heap.free(p, c.size);
    }
    // The new_block limit is 240 because 240 plus the 16-byte header matches the sized limit of
    // 256.
    EXPECT_EQ(Engine_heap::max_pooled_object, 240u);
}

TEST_F(EngineHeap, BlocksAreSixteenByteAlignedAndReused) {
    std::vector<void*> blocks;
    // Sizes 1, 8, 15 … 694 step across the pool limit, so both pooled and direct blocks are
    // checked for alignment.
    for (size_t size = 1; size < 700; size += 7) {
        void* p = heap.new_block(size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
        std::memset(p, 0x5a, size);
        blocks.push_back(p);
    }
    for (void* p : blocks) heap.delete_block(p);

    // A freed small block is the next one of its class; a large one goes
    // back to the backend.
    void* small = heap.new_block(100);
    heap.delete_block(small);
    // 97 and 100 land in the same class here, so the block freed last is handed out again.
    EXPECT_EQ(heap.new_block(97), small);
    heap.delete_block(small);
    int frees = backend.frees;
    // 5000 is above the pool limit, so freeing it costs exactly one backend free.
    heap.delete_block(heap.new_block(5000));
    EXPECT_EQ(backend.frees, frees + 1);
}

TEST_F(EngineHeap, TwentyThirdFailureOfOneSizeThrows) {
    backend.fail_all = true;
    EXPECT_THROW(heap.new_block(300000), std::bad_alloc);
    EXPECT_EQ(backend.requests.size(), 23u);
    // Twenty-three attempts with a release-hook call between each pair give 22 calls.
    ASSERT_EQ(Release_recorder::calls.size(), 22u);
    EXPECT_EQ(Release_recorder::calls.front(), 300000 + MiB);

    // The throw resets the count: the next request is retried again.
    backend.fail_all = false;
    // Five failures stay under the 23 that throw, so the request succeeds after retries.
    backend.fail_next = 5;
    EXPECT_NE(heap.new_block(300000), nullptr);
}

// Failures are counted per size and kept across a success; only a failure of another size starts
// the count again. In the first case 22 failures then one more of the same size makes 23 and
// throws, while alternating 20 of each never gets there.
TEST_F(EngineHeap, FailureCountRunsUntilAnotherSizeFails) {
    // Each step: size, failures before success; whether it throws.
    struct Step {
        size_t size;
        int failures;
        bool throws;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"success does not reset", {{4000, 22, false}, {4000, 1, true}}},
        {"another size resets", {{4000, 22, false}, {5000, 1, false}, {4000, 22, false}}},
        {"sizes alternate", {{4000, 20, false}, {5000, 20, false}, {4000, 20, false}}},
    };
    for (const Case& c : cases) {
        // A fresh backend and heap per case so no failure count carries over from an earlier case.
        Fake_heap fresh;
        Engine_heap h(fresh, true);
        h.new_handler().set_release_hook(&Release_recorder::hook);
        for (const Step& s : c.steps) {
            fresh.fail_next = s.failures;
            if (s.throws) {
                EXPECT_THROW(h.new_block(s.size), std::bad_alloc) << c.name;
            } else {
                void* p = nullptr;
                EXPECT_NO_THROW(p = h.new_block(s.size)) << c.name;
                h.delete_block(p);
            }
        }
    }
}

TEST_F(EngineHeap, RequestOverOneGibThrowsWithoutReleasingMemory) {
    backend.fail_all = true;
    // Above one GiB the heap gives up after a single request and calls no release hook.
    EXPECT_THROW(heap.new_block(0x40000001), std::bad_alloc);
    EXPECT_EQ(backend.requests.size(), 1u);
    EXPECT_TRUE(Release_recorder::calls.empty());

    // One GiB itself is still worth the retries.
    EXPECT_THROW(heap.new_block(0x40000000), std::bad_alloc);
    EXPECT_EQ(Release_recorder::calls.size(), 22u);

    // A size whose total wraps around fails as too large.
    backend.fail_all = false;
    // SIZE_MAX - 4 plus the 16-byte header wraps to 11, which must still be refused rather than
    // served as a small block.
    EXPECT_THROW(heap.new_block(SIZE_MAX - 4), std::bad_alloc);
}

// The sized interface returns null on the first backend failure and logs one line per failed call,
// with no release-hook calls.
TEST_F(EngineHeap, SizedInterfaceReportsFailureWithoutRetry) {
    std::vector<std::string> lines;
    platform::set_log_observer([&](std::string_view line) { lines.emplace_back(line); });
    backend.fail_all = true;
    EXPECT_EQ(heap.allocate(5000), nullptr);
    EXPECT_EQ(heap.allocate(100), nullptr);  // the pool cannot refill either
    // The observer is cleared before the checks so later logging cannot add lines to the vector.
    platform::set_log_observer({});
    EXPECT_TRUE(Release_recorder::calls.empty());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("navcore_heap_alloc(5000, 0): error", 0), 0u) << lines[0];
}

TEST(EngineHeapProcess, FailuresReachTheProcessWideReleaseHook) {
    // Static storage lets the lambda use it without a capture, so it can convert to the hook type.
    static std::atomic<int> calls{0};
    navcore::Memory_release_hook engine_hook = navcore::memory_release_hook();
    navcore::set_memory_release_hook([](size_t) { ++calls; });
    Fake_heap backend;
    Engine_heap heap(backend, true);  // no hook of its own
    backend.fail_next = 3;
    void* p = heap.new_block(1000);
    // The previous hook is put back before any check runs, so a failed expectation cannot leave
    // the test's hook installed.
    navcore::set_memory_release_hook(engine_hook);
    EXPECT_EQ(calls.load(), 3);
    heap.delete_block(p);
}

TEST(EngineHeapProcess, EntryPointsAndHeapSlots) {
    EXPECT_EQ(navcore_new_impl(0), nullptr);
    // Sizes on both sides of the pool limit go through both entry-point pairs and are written over
    // fully.
    for (size_t size : {1u, 240u, 241u, 100000u}) {
        auto* p = static_cast<char*>(navcore_new_impl(size));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        std::memset(p, 1, size);
        navcore_delete_impl(p);
        void* q = navcore_heap_alloc(size);
        std::memset(q, 2, size);
        navcore_heap_free(q, size);
    }
    EXPECT_THROW(navcore_new_impl(SIZE_MAX), std::bad_alloc);

    // Slots 0 and 2 resolve to one heap, and navcore_heap_last is past the valid slots.
    EXPECT_EQ(&navcore::navcore_get_heap(0), &navcore::navcore_get_heap(2));
    EXPECT_THROW(navcore::navcore_get_heap(navcore::navcore_heap_last), navcore::E_assertion_failed);
}

TEST(EngineHeapProcess, GlobalOperatorNew) {
    // operator new owes distinct pointers for 0 bytes and honours
    // over-alignment, whoever provides it.
    auto* a = new char[0];
    auto* b = new char[0];
    EXPECT_NE(a, b);
    delete[] a;
    delete[] b;
    struct alignas(64) Wide {
        char bytes[64];
    };
    auto* w = new Wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(w) % 64, 0u);
    delete w;

#ifdef NAV_ENGINE_HEAP_OPERATOR_NEW
    // The engine heap's header in front of the block shows that its
    // operator new won over the C++ library's at link time.
    auto* s = new std::string(100, 'x');
    auto* text = s->data();
    size_t total;
    // Reads the size_t stored just before the block; it holds the total, i.e. the string's
    // capacity plus its terminator plus the header.
    std::memcpy(&total, text - Engine_heap::header_size, sizeof total);
    EXPECT_EQ(total, s->capacity() + 1 + Engine_heap::header_size);
    delete s;
#endif
}

TEST(EngineHeapProcess, ThreadsShareOnePool) {
    // Four threads mark each block with their own index and check it before freeing; a changed
    // byte means a block was handed out twice.
    Fake_heap backend;  // reached only under the pool's lock
    Engine_heap heap(backend, true);
    std::vector<std::thread> threads;
    std::atomic<int> corrupt{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Seeding by thread index makes each thread's sequence the same on every run.
            std::mt19937 rng(t);
            std::vector<std::pair<unsigned char*, size_t>> live;
            for (int i = 0; i < 5000; ++i) {
                // Frees when more than 50 blocks are live, otherwise on roughly one step in three.
                if (live.size() > 50 || (!live.empty() && rng() % 3 == 0)) {
                    auto [p, n] = live[rng() % live.size()];
                    for (size_t k = 0; k < n; ++k)
                        if (p[k] != static_cast<unsigned char>(t)) ++corrupt;
                    heap.delete_block(p);
                    // std::erase removes by value, so the pair must match both pointer and size.
                    std::erase(live, std::pair{p, n});
                } else {
                    size_t n = 1 + rng() % Engine_heap::max_pooled_object;
                    auto* p = static_cast<unsigned char*>(heap.new_block(n));
                    std::memset(p, t, n);
                    live.emplace_back(p, n);
                }
            }
            for (auto [p, n] : live) heap.delete_block(p);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(corrupt.load(), 0);
}

// The process's heap runs with per-thread caches: many threads allocating,
// checking and freeing blocks of every pooled size, some freed by another
// thread than the one that allocated them, leave no block handed out twice.
TEST(EngineHeapProcess, ThreadCachesKeepBlocksApart) {
    Fake_heap backend;
    Engine_heap heap(backend, true, true);
    constexpr int thread_count = 8;
    std::vector<std::thread> threads;
    std::atomic<int> corrupt{0};
    std::mutex handed_mutex;
    std::vector<std::pair<unsigned char*, size_t>> handed;  // passed to the next thread
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 rng(t);
            std::vector<std::pair<unsigned char*, size_t>> live;
            auto check_and_free = [&](std::pair<unsigned char*, size_t> block, unsigned char mark) {
                for (size_t k = 0; k < block.second; ++k)
                    if (block.first[k] != mark) ++corrupt;
                heap.delete_block(block.first);
            };
            for (int i = 0; i < 20000; ++i) {
                if (live.size() > 200 || (!live.empty() && rng() % 2 == 0)) {
                    size_t at = rng() % live.size();
                    auto block = live[at];
                    // Swapping in the last entry removes it without shifting; the order of live
                    // blocks does not matter.
                    live[at] = live.back();
                    live.pop_back();
                    // About one block in eight is passed to another thread to free, so frees cross
                    // between thread caches.
                    if (rng() % 8 == 0) {
                        std::lock_guard<std::mutex> lock(handed_mutex);
                        handed.push_back(block);
                    } else {
                        check_and_free(block, static_cast<unsigned char>(t));
                    }
                } else {
                    size_t n = 1 + rng() % Engine_heap::max_pooled_object;
                    auto* p = static_cast<unsigned char*>(heap.new_block(n));
                    std::memset(p, t, n);
                    live.emplace_back(p, n);
                }
                // Every 64 steps the shared list is taken whole under the lock, and its blocks are
                // checked and freed outside it.
                if (i % 64 == 0) {
                    // Blocks of other threads, marked by them, freed here.
                    std::vector<std::pair<unsigned char*, size_t>> taken;
                    {
                        std::lock_guard<std::mutex> lock(handed_mutex);
                        taken.swap(handed);
                    }
                    for (auto block : taken) {
                        // The block's first byte holds the index of the thread that filled it,
                        // which is the mark every byte must carry.
                        unsigned char mark = block.first[0];
                        check_and_free(block, mark);
                    }
                }
            }
            for (auto block : live) check_and_free(block, static_cast<unsigned char>(t));
        });
    }
    for (auto& th : threads) th.join();
    // Blocks handed over after each thread's last pickup are freed here on the main thread, which
    // is why its cache is flushed next.
    for (auto block : handed) heap.delete_block(block.first);
    heap.flush_thread_cache();  // this thread's cache must not outlive the heap
    EXPECT_EQ(corrupt.load(), 0);
}

}  // namespace
