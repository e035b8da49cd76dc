#pragma once
// The location-provider frame ("zozodi.frame.LocationProviderFrame"): the
// part of the GPS source screen and of the first-run wizard in which the
// user chooses, sets up and watches the position source. It always shows
// one of three pages on its one child, the content frame, chosen from the
// location manager's state by its machine "zozodi.fsm.frame.locationproviders":
// the provider list when no provider is current, the current provider's
// settings page while it is stopped, and its information page while it
// runs.
#include "zozodi/framework/CFrame.h"

namespace zozodi {

class CLocationProviderFrame : public CFrame {
    ZOZODI_CLASS(CLocationProviderFrame)
};

// The frame with its machine started and its content frame, both with
// `rect`; the caller adds it to its own frame tree.
CRefPtr<CFrame> createLocationProviderFrame(const CRectF& rect);

}  // namespace zozodi
