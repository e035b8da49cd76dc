#pragma once
// Keeps NaN and infinite coordinates away from AGG's rasterisers.
//
// The rasterisers convert every coordinate to integer sub-pixels, which is
// undefined for a NaN or an infinity, and their clipping does not stop a
// NaN (it compares false with every bound of the box). Such coordinates
// come from absurd geometry a caller may hand in (a size of 1e30 mm, a
// scale near the float limit) once the transforms have multiplied it out.
// The vertex is dropped and the next finite vertex starts a new sub-path:
// what lies on either side is drawn as it is, each piece closed on its own
// when it is filled.
#include <agg_basics.h>

#include <cmath>

namespace navcore {

// The decision for one vertex stream; commands are AGG's bare ones (no tag
// byte).
class Finite_vertex_filter {
public:
    // False: drop the vertex. True: pass it on with `cmd`, made a move_to
    // when vertices before it were dropped.
    bool pass(double x, double y, unsigned& cmd) {
        if (!agg::is_vertex(cmd)) return true;
        if (!std::isfinite(x) || !std::isfinite(y)) {
            broken_ = true;
            return false;
        }
        if (broken_) {
            broken_ = false;
            cmd = agg::path_cmd_move_to;
        }
        return true;
    }
    // True when the last vertex was dropped and none has passed since.
    bool broken() const { return broken_; }
    void reset() { broken_ = false; }

private:
    bool broken_ = false;
};

// A vertex source with its non-finite vertices dropped.
template <class Source>
class Finite_vertices {
public:
    explicit Finite_vertices(Source& source) : source_(&source) {}

    void rewind(unsigned path_id) {
        filter_.reset();
        source_->rewind(path_id);
    }
    unsigned vertex(double* x, double* y) {
        for (;;) {
            unsigned cmd = source_->vertex(x, y);
            if (filter_.pass(*x, *y, cmd)) return cmd;
        }
    }

private:
    Source* source_;
    Finite_vertex_filter filter_;
};

}  // namespace navcore
