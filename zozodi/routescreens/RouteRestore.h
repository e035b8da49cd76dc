#pragma once
// The offer, after a restart, to route the last created route again: a
// banner over the top of the map screen (CRouteRestoreFSM,
// CRouteRestoreDrawer).
#include "zozodi/base/CRefPtr.h"
#include "zozodi/framework/CFrame.h"

namespace zozodi {

class CEventQueue;

// Applies the stored routing strategy, then, when route points are
// stored, makes the banner's frame at `rect` (shown) with its machine
// installed on the main queue for the delay event; an empty reference when
// there is nothing to restore. The caller adds the frame to the map screen
// and announces it to the map's emerging panels.
CRefPtr<CFrame> createRouteRestore(const CRectF& rect);
// The same with the queue the delay events arrive at.
CRefPtr<CFrame> createRouteRestore(const CRectF& rect, CEventQueue& mainQueue);

}  // namespace zozodi
