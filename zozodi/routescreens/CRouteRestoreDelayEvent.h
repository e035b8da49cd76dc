#pragma once
// "zozodi.event.route.restore.delay": the map screen posts one to the main
// queue every time it becomes active; it falls due 20 s after it was made,
// and the route-restore offer takes it as the answer nobody gave.
#include <cstdint>

#include "zozodi/framework/CEvent.h"
#include "zozodi/framework/CEventQueue.h"

namespace zozodi {

class CRouteRestoreDelayEvent : public CEvent {
    ZOZODI_CLASS(CRouteRestoreDelayEvent)
public:
    static constexpr uint32_t kDelayMs = 20000;

    // Due kDelayMs after now.
    CRouteRestoreDelayEvent();

    // The clock the constructor reads: the main queue's, unless a test that
    // drives its own queue gives that queue's clock (null: the main
    // queue's again).
    static void setClock(CEventQueue::Clock clock);
};

}  // namespace zozodi
