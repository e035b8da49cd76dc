#pragma once
// ILocationListener: how positions and satellite reports reach whoever wants
// them. Both calls run on the provider's thread (never a UI thread); a
// listener protects what it shares with other threads itself and returns
// quickly, since the next fix waits for it.
#include <cstdint>

#include "zozodi/location/CLocationFix.h"
#include "zozodi/location/CSatelliteInfo.h"

namespace zozodi {

class ILocationListener {
public:
    virtual ~ILocationListener() = default;

    // A new fix. The reference is valid during the call only: keep a copy.
    virtual void onLocation(const CLocationFix& fix) = 0;

    // A satellite report. `usedPrns` has `channels` entries of which the
    // first `usedCount` name the satellites used in the solution; copies are
    // sized by `channels` and take `usedCount` entries. `satellites` is the
    // in-view list (at least one node). All of it is valid during the call
    // only. The counts come from the receiver: a listener copies no more
    // than max(0, min(usedCount, channels)) entries.
    virtual void onSatellites(int channels, int usedCount, const int32_t* usedPrns,
                              const CSatelliteInfo* satellites) = 0;
};

}  // namespace zozodi
