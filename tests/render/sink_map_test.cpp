/*
 * Checks how the render manager draws its sink map, which holds groups of sinks keyed by render
 * order, using spies that log each call as "<name>:<call>". Sinks builds a manager and adds
 * spy-backed groups. Each test drives one manager call and then compares the log, the map and
 * completed_render_order. Groups are drawn in order up to the first incomplete one, and
 * check_interrupt drops the whole map when the flag is set or the time limit has run out.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "navcore/render/render_manager.h"
#include "support/log_capture.h"

namespace {

using navcore::Product_props;
using navcore::Render_manager;
using navcore::Sink_coll;

// Records what the render pass asks of it, as "<name>:<call>".
class Spy_sink : public navcore::Render_sink_interface {
public:
    // The destructor still writes to log, which is held by reference, so the vector must outlive
    // every spy.
    Spy_sink(std::vector<std::string>& log, std::string name, bool secondary = false)
        : log_(log), name_(std::move(name)), secondary_(secondary) {}
    ~Spy_sink() override { log_.push_back(name_ + ":deleted"); }
    void add_polygons(navcore::Tagged_path_storage&) override {}
    void add_polylines(navcore::Tagged_path_storage&) override {}
    void add_points(navcore::Tagged_path_storage&, uint64_t, const char*) override {}
    // Keeps the flag pointer it was handed, so a test can check which flag the manager passes to
    // render.
    void render(const std::atomic<int32_t>* flag) override {
        log_.push_back(name_ + ":render");
        flag_seen = flag;
    }
    void render_secondary(const std::atomic<int32_t>*) override {}
    void reset() override { log_.push_back(name_ + ":reset"); }
    bool is_empty() const override { return false; }
    bool is_secondary() const override { return secondary_; }
    void print_stats(navcore::String) override {}
    const std::atomic<int32_t>* flag_seen = nullptr;

private:
    std::vector<std::string>& log_;
    std::string name_;
    bool secondary_;
};

// Member order matters: props exists before the manager takes its address, and the manager, which
// owns the spies, is destroyed before log.
struct Sinks {
    Sinks() : rm(std::make_unique<Render_manager>(&props)) {}
    // The returned reference is the group as stored in the map, so a test can later make it the
    // current group.
    Sink_coll& add(int32_t order, bool complete) {
        Sink_coll coll;
        coll.style_name = ("style" + std::to_string(order)).c_str();
        coll.layer_name = "layer";
        coll.sinks[Sink_coll::area] = std::make_unique<Spy_sink>(log, std::to_string(order));
        coll.complete = complete;
        return rm->sink_map.emplace(order, std::move(coll))->second;
    }
    std::vector<std::string> log;  // outlives the sinks
    Product_props props;
    std::unique_ptr<Render_manager> rm;
};

// Order 10 is incomplete, so nothing is drawn yet, even though 20 and 30 are complete.
TEST(SinkMap, DrawsCompleteCollectionsOnlyFromTheLowestOn) {
    Sinks s;
    Sink_coll& lowest = s.add(10, false);
    s.add(20, true);
    s.add(30, true);
    s.add(40, false);
    navcore::render_ready_sink_colls(*s.rm, s.rm->render_state);
    EXPECT_TRUE(s.log.empty());
    EXPECT_EQ(s.rm->completed_render_order, -1);

    // Finishing order 10 lets the pass go on: 10, 20 and 30 are each rendered, reset and deleted,
    // and 40, still incomplete, stops the pass and stays in the map.
    s.rm->render_state.current_sink_coll = &lowest;
    navtest::LogCapture capture;
    navcore::finish_sink_coll(*s.rm, s.rm->render_state);
    EXPECT_EQ(s.log, (std::vector<std::string>{"10:render", "10:reset", "10:deleted", "20:render", "20:reset",
                                               "20:deleted", "30:render", "30:reset", "30:deleted"}));
    EXPECT_EQ(s.rm->completed_render_order, 29);
    EXPECT_EQ(s.rm->sink_map.size(), 1u);
    EXPECT_EQ(s.rm->render_state.current_sink_coll, nullptr);
    // When 20 is drawn the map holds 20, 30 and 40, hence 3 remaining; 10 has already been
    // removed.
    EXPECT_TRUE(capture.contains("rendering sink coll order 20 (3 remaining, style20 / layer)"));
}

TEST(SinkMap, PointAndSecondarySinksWaitForTheirOwnTurn) {
    Sinks s;
    Sink_coll& coll = s.add(5, true);
    coll.sinks[Sink_coll::point] = std::make_unique<Spy_sink>(s.log, "point");
    coll.sinks[Sink_coll::line] = std::make_unique<Spy_sink>(s.log, "outline", true);
    // Only the area spy is reset and deleted. The secondary spy is rendered after it with the
    // interrupt flag, and the point spy waits unrendered.
    navcore::render_ready_sink_colls(*s.rm, s.rm->render_state);
    EXPECT_EQ(s.log, (std::vector<std::string>{"5:render", "outline:render", "5:reset", "5:deleted"}));
    ASSERT_EQ(s.rm->point_sinks.size(), 1u);
    ASSERT_EQ(s.rm->secondary_sinks.size(), 1u);
    EXPECT_EQ(static_cast<Spy_sink*>(s.rm->secondary_sinks.front().get())->flag_seen, &s.rm->interrupt_flag);
}

TEST(SinkMap, InterruptionByFlagOrTimeLimit) {
    // Elapsed ticks are taken in 32 bits: start wrap - 256 truncates to 2^32 - 256 and now wrap +
    // 255 truncates to 255, so 511 have passed, under a limit of 512. A limit of 0 never stops.
    const int64_t wrap = int64_t(1) << 32;
    struct Row {
        const char* name;
        int32_t flag;
        uint32_t limit;
        int64_t start, now;
        bool stops;
    } rows[] = {
        {"no flag, no limit", 0, 0, 0, wrap * 5, false},
        {"flag", 1, 0, 0, 0, true},
        {"limit not reached across the wrap", 0, 512, wrap - 256, wrap + 255, false},
        {"limit reached across the wrap", 0, 512, wrap - 256, wrap + 256, true},
        {"largest limit one short", 0, 4294967295u, 0, 4294967294, false},
        {"largest limit reached", 0, 4294967295u, 0, 4294967295, true},
    };
    for (const Row& row : rows) {
        Sinks s;
        s.add(1, false);
        int64_t now = row.now;
        // The manager's clock reads the local now, so each row fixes the time exactly.
        s.rm->tick_ms = [&now] { return now; };
        s.rm->render_start_tick = static_cast<uint32_t>(row.start);
        s.rm->render_time_limit = row.limit;
        s.rm->interrupt_flag = row.flag;
        navtest::LogCapture capture;
        // A stop drops the whole map, resetting and deleting each sink, and leaves the flag as it
        // was.
        EXPECT_EQ(s.rm->check_interrupt(), row.stops) << row.name;
        EXPECT_EQ(s.rm->sink_map.empty(), row.stops) << row.name;
        EXPECT_EQ(s.rm->interrupt_flag.load(), row.flag) << row.name;
        if (row.stops) {
            EXPECT_EQ(s.log, (std::vector<std::string>{"1:reset", "1:deleted"})) << row.name;
            EXPECT_TRUE(capture.contains(std::string("interrupting render (reason: ") + (row.flag ? "flag" : "timer") +
                                         ", completed_render_order -1)"))
                << row.name;
        }
    }
}

TEST(SinkMap, CurrentRenderStateIsPerThread) {
    Sinks s;
    // The slot is per thread, so a new thread sees nullptr there.
    navcore::current_render_state() = &s.rm->render_state;
    navcore::Render_state* elsewhere = &s.rm->render_state;
    std::thread([&] { elsewhere = navcore::current_render_state(); }).join();
    EXPECT_EQ(navcore::current_render_state(), &s.rm->render_state);
    EXPECT_EQ(elsewhere, nullptr);
    // Cleared so that no later test on this thread sees the destroyed manager's state.
    navcore::current_render_state() = nullptr;
}

}  // namespace
