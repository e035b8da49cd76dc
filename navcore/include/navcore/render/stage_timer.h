#pragma once
// The timer that every processing stage of the path chains carries: the
// render state it belongs to, an accumulating timer and the stage's name.
// Made with the render state of the render running on the calling thread
// and a zeroed timer.
#include "navcore/engine_string.h"
#include "navcore/perf_timer.h"

namespace navcore {

struct Render_state;

struct Stage_timer {
    explicit Stage_timer(const char* stage_name = "");

    Render_state* state;  // not owned
    Perf_timer timer;
    String name;
};

}  // namespace navcore
