#pragma once
// The frame of a widget over the map: its rectangle, its drawer and its
// machine, started.
#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

inline CRefPtr<CFrame> make_widget_frame(const CRectF& rect, const CRefPtr<CDrawer>& drawer, CFrameFSM* fsm) {
    CRefPtr<CFrameFSM> machine(fsm);
    machine->start();
    CRefPtr<CFrame> frame(new CFrame);
    frame->setRect(rect);
    frame->setDrawer(drawer);
    frame->setFSM(machine);
    return frame;
}

}  // namespace zozodi
