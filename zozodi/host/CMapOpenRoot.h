#pragma once
// "zozodi.map_open.root": the root of the map-opening screen, the first
// screen after the start. Its frame runs "zozodi.fsm.map_open".
#include "zozodi/framework/CFrame.h"

namespace zozodi {

class CMapOpenRoot : public CRootFrame {
    ZOZODI_CLASS(CMapOpenRoot)
public:
    CMapOpenRoot() = default;
    // Tests drive the queue's delays with their own clock.
    explicit CMapOpenRoot(CEventQueue::Clock clock) : CRootFrame(clock) {}
    // Stops opening workers that are still running from reaching the queue.
    ~CMapOpenRoot() override;
};

}  // namespace zozodi
