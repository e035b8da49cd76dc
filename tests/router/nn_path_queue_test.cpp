// The nearest-path queue: paths leave in priority order (push order among
// equals) once no unread page can hold a nearer one, and the walk stops
// after the path limit or beyond the distance limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "navcore/router/nn_path_queue.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;

struct Recorder final : NN_path_sink {
    std::vector<obj_id> paths;
    size_t stop_after = SIZE_MAX;
    bool take_path(obj_id path) override {
        paths.push_back(path);
        return paths.size() < stop_after;
    }
};

constexpr uint64_t no_limit = UINT64_MAX;

TEST(NN_path_queue, PathsLeaveInPriorityThenPushOrder) {
    Recorder sink;
    {
        NN_path_queue queue(sink, 0, no_limit);
        queue.push(500, 1);
        queue.push(100, 2);
        queue.push(500, 3);
        queue.push(100, 4);
        EXPECT_TRUE(queue.page(10, 0));  // the first page: nothing can leave
        EXPECT_TRUE(sink.paths.empty());
        EXPECT_TRUE(queue.page(11, 400));  // 100 + 32 < 400
        EXPECT_EQ(sink.paths, (std::vector<obj_id>{2, 4}));
        queue.push(500, 5);
    }
    // The rest leaves when the walk ends.
    EXPECT_EQ(sink.paths, (std::vector<obj_id>{2, 4, 1, 3, 5}));
}

TEST(NN_path_queue, APathWaitsUntilNoUnreadPageCanBeatIt) {
    struct Case {
        uint64_t priority, bound;
        bool leaves;
    } cases[] = {
        {968, 1000, false},  // exactly the bound minus 32: the page may hold one as near
        {967, 1000, true},
        {0, 32, false},
        {UINT64_MAX - 10, UINT64_MAX, false},  // no wrap-around near the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        Recorder sink;
        sink.stop_after = 1;  // nothing is delivered on the way out
        NN_path_queue queue(sink, 0, no_limit);
        queue.push(c.priority, 7);
        EXPECT_TRUE(queue.page(1, c.bound));
        EXPECT_EQ(sink.paths.size(), c.leaves ? 1u : 0u);
        EXPECT_EQ(queue.size(), c.leaves ? 0u : 1u);
    }
}

TEST(NN_path_queue, TheWalkStopsAfterSixtyFourPathsOrBeyondTheLimit) {
    navtest::LogCapture log;
    Recorder sink;
    {
        NN_path_queue queue(sink, NN_path_queue::hint_search_max_paths, no_limit);
        for (obj_id i = 0; i < 70; ++i) queue.push(i * 10, 1000 + i);
        EXPECT_FALSE(queue.page(3, no_limit));  // the 65th dequeue ends the walk
        EXPECT_EQ(queue.dequeued(), 65u);
    }
    ASSERT_EQ(sink.paths.size(), 64u);
    EXPECT_EQ(sink.paths.front(), 1000u);
    EXPECT_EQ(sink.paths.back(), 1063u);
    EXPECT_TRUE(log.contains("stopping condition reached; dequeued 65 paths (max 64), 6 paths remains in queue"));

    // A path beyond the squared distance limit ends the walk, and the
    // paths still queued are delivered at its end while the sink goes on.
    Recorder far;
    {
        NN_path_queue queue(far, 0, 1000);
        queue.push(900, 1);
        queue.push(980, 2);
        EXPECT_FALSE(queue.page(4, 5000));
        EXPECT_EQ(far.paths, (std::vector<obj_id>{1}));
    }
    EXPECT_EQ(far.paths, (std::vector<obj_id>{1, 2}));

    // A sink that asks to stop gets nothing more.
    Recorder stopping;
    stopping.stop_after = 2;
    {
        NN_path_queue queue(stopping, 0, no_limit);
        for (obj_id i = 0; i < 5; ++i) queue.push(i, i);
        EXPECT_TRUE(queue.page(5, no_limit));
    }
    EXPECT_EQ(stopping.paths.size(), 2u);
}

}  // namespace
