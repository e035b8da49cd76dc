#pragma once
// Where frames and widgets send their redraw requests. The application object
// connects itself as the sink once it exists; until then, and in tests that
// connect nothing, requests go nowhere. Requests may come from any thread.
#include "zozodi/graphics/CRectF.h"

namespace zozodi {

class CRedrawSink {
public:
    virtual ~CRedrawSink() = default;
    // A part of the screen, in millimetres.
    virtual void setNeedsDisplay(const CRectF& rect) = 0;
    // The whole screen.
    virtual void setNeedsDisplay() = 0;
};

// Null disconnects. The sink must outlive its connection.
void set_redraw_sink(CRedrawSink* sink);
CRedrawSink* redraw_sink();

void request_redraw(const CRectF& rect);
void request_full_redraw();

}  // namespace zozodi
