/*
 * Keeps one process-wide pointer to the redraw sink and forwards requests to it; while it is null,
 * requests are dropped.
 */
#include "zozodi/framework/RedrawSink.h"

#include <atomic>

namespace zozodi {
namespace {

std::atomic<CRedrawSink*> g_sink{nullptr};

}  // namespace

// The release store pairs with the acquire load, so a reader that sees the pointer also sees the
// sink as it was built.
void set_redraw_sink(CRedrawSink* sink) { g_sink.store(sink, std::memory_order_release); }

CRedrawSink* redraw_sink() { return g_sink.load(std::memory_order_acquire); }

void request_redraw(const CRectF& rect) {
    if (CRedrawSink* sink = redraw_sink()) sink->setNeedsDisplay(rect);
}

void request_full_redraw() {
    if (CRedrawSink* sink = redraw_sink()) sink->setNeedsDisplay();
}

}  // namespace zozodi
