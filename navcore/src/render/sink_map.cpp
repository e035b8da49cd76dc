// The sink collections of a render, drawn in ascending render order as soon
// as every lower collection is complete, and the interruption check.
#include "navcore/render/render_manager.h"
#include "platform/log.h"

namespace navcore {

// Returns true and drops every pending collection when the interrupt flag is set, or when a
// nonzero render_time_limit has been reached by the ticks since render_start_tick. Each
// collection's sinks are reset before the collection is cleared, and the map is then emptied so
// that no later call draws them.
bool Render_manager::check_interrupt() {
    const char* reason = nullptr;
    if (interrupt_flag.load() != 0)
        reason = "flag";
    else if (render_time_limit != 0 && static_cast<uint32_t>(tick32() - render_start_tick) >= render_time_limit)
        reason = "timer";  // unsigned 32-bit arithmetic: the tick's low bits may wrap
    if (!reason) return false;
    platform::log_printf("Render_manager::check_interrupt(): interrupting render (reason: %s, completed_render_order %d)",
                         reason, completed_render_order);
    for (auto& [order, coll] : sink_map) {
        reset_sink_coll(coll);
        clear_sink_coll(coll);
    }
    sink_map.clear();
    return true;
}

// Null sink slots are skipped. Each sink receives the interrupt flag, so it can stop partway
// through its own drawing.
void render_sink_coll(Sink_coll& coll, const std::atomic<int32_t>* interrupt_flag) {
    for (auto& sink : coll.sinks)
        if (sink) sink->render(interrupt_flag);
}

void reset_sink_coll(Sink_coll& coll) {
    for (auto& sink : coll.sinks)
        if (sink) sink->reset();
}

// Assigning a default collection drops every sink it still owns, including any not moved out
// beforehand.
void clear_sink_coll(Sink_coll& coll) { coll = Sink_coll{}; }

// Only secondary sinks move to the queue. Their slots become null, so the reset and clear that
// follow skip them.
void defer_secondary_sinks(Sink_coll& coll, std::deque<std::unique_ptr<Render_sink_interface>>& queue) {
    for (auto& sink : coll.sinks)
        if (sink && sink->is_secondary()) queue.push_back(std::move(sink));
}

void render_ready_sink_colls(Render_manager& rm, Render_state& state) {
    (void)state;
    // The map is ordered by render order, so begin() is the lowest. Drawing stops at the first
    // incomplete collection, so a complete higher one waits. For example, with order 3 incomplete
    // and order 5 complete, nothing is drawn until 3 completes.
    while (!rm.sink_map.empty() && rm.sink_map.begin()->second.complete) {
        // This is checked before each collection. When it fires, check_interrupt has already
        // emptied the map, so returning is all that is left.
        if (rm.check_interrupt()) return;
        auto first = rm.sink_map.begin();
        Sink_coll& coll = first->second;
        platform::log_printf("rendering sink coll order %d (%d remaining, %s / %s)", first->first,
                             static_cast<int>(rm.sink_map.size()), coll.style_name.c_str(), coll.layer_name.c_str());
        // Points are drawn over every layer, after all collections.
        if (auto& point = coll.sinks[Sink_coll::point]) rm.point_sinks.push_back(std::move(point));
        render_sink_coll(coll, &rm.interrupt_flag);
        // Secondary sinks move out after drawing, so they survive the reset and clear below.
        defer_secondary_sinks(coll, rm.secondary_sinks);
        reset_sink_coll(coll);
        clear_sink_coll(coll);
        // Records one less than the order just drawn; for example, drawing order 5 leaves 4.
        rm.completed_render_order = first->first - 1;
        rm.sink_map.erase(first);
    }
}

// Without a current collection nothing happens. Otherwise the collection is marked complete,
// everything now ready is drawn in ascending order, and the state is detached from it.
void finish_sink_coll(Render_manager& rm, Render_state& state) {
    if (!state.current_sink_coll) return;
    state.current_sink_coll->complete = true;
    render_ready_sink_colls(rm, state);
    state.current_sink_coll = nullptr;
}

}  // namespace navcore
