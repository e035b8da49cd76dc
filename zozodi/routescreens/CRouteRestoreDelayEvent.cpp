/*
 * Stamps each new route-restore delay event with a due time taken from a clock that can be
 * swapped. The clock is held in an atomic, so setClock and the constructor read and write it as
 * single whole values.
 */
#include "zozodi/routescreens/CRouteRestoreDelayEvent.h"

#include <atomic>

#include "platform/clock.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CRouteRestoreDelayEvent, CEvent, "zozodi.event.route.restore.delay")

namespace {

int64_t mainQueueClock() { return mainEQ().now(); }

std::atomic<CEventQueue::Clock> g_clock{mainQueueClock};

}  // namespace

CRouteRestoreDelayEvent::CRouteRestoreDelayEvent() { setDelay(kDelayMs, uint64_t(g_clock.load()())); }

// A null clock falls back to the main queue's clock, so the constructor never calls a null
// function.
void CRouteRestoreDelayEvent::setClock(CEventQueue::Clock clock) { g_clock.store(clock ? clock : mainQueueClock); }

}  // namespace zozodi
