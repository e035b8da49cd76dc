/*
 * Both constructors and both resets share one path: every field takes its declared default, and
 * receiveTick reads the given clock once.
 */
#include "zozodi/location/CLocationFix.h"

#include "platform/clock.h"

namespace zozodi {

CLocationFix::CLocationFix() : CLocationFix(&platform::tick_count_ms) {}

CLocationFix::CLocationFix(Clock clock) : receiveTick(clock()) {}

void CLocationFix::reset() { reset(&platform::tick_count_ms); }

void CLocationFix::reset(Clock clock) { *this = CLocationFix(clock); }

}  // namespace zozodi
