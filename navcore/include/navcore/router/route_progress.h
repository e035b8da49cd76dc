#pragma once
// What a route search reports to the request that runs it: progress by
// stage, and within stage 1 by leg. Route requests implement it; tests pass
// a recorder.
#include <atomic>
#include <cstdint>

namespace navcore {

// Written by other threads (a newer request, shutdown); the search polls it.
using Abort_flag = std::atomic<int32_t>;

class Route_progress {
public:
    virtual ~Route_progress() = default;

    // The fraction of the graph's vertices between two progress reports of
    // a search.
    virtual double progress_step() const { return 0.01; }
    virtual void notify_progress(int32_t stage, double fraction) = 0;
    // Progress within one leg, reported as the whole route's fraction
    // (leg_index + fraction) / leg_count.
    virtual void notify_leg_progress(int32_t stage, int32_t leg_index, int32_t leg_count, double fraction) {
        notify_progress(stage, leg_count > 0 ? (leg_index + fraction) / leg_count : fraction);
    }
};

}  // namespace navcore
