#pragma once
// "zozodi.root.navcore": the map screen's root, where the application goes
// once a map is open. The application gives it the map drawer
// ("zozodi.drawer.navcore") and the map screen's machine
// ("zozodi.fsm.frame.map"); the class exists so that the screen has a key
// of its own.
#include "zozodi/framework/CFrame.h"

namespace zozodi {

class CNavcoreRoot : public CRootFrame {
    ZOZODI_CLASS(CNavcoreRoot)
public:
    CNavcoreRoot() = default;
    // Tests drive the queue's delays with their own clock.
    explicit CNavcoreRoot(CEventQueue::Clock clock) : CRootFrame(clock) {}
};

}  // namespace zozodi
