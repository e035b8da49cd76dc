#pragma once
// An action on a geographic point that a screen offers for the place it
// shows (route to it, for the address search), and the process-wide record
// of the default target [0] and of the one a screen puts over it while it
// is active [1].
#include <atomic>

#include "zozodi/base/CString.h"
#include "zozodi/route/RoutePoint.h"

namespace zozodi {

class IPointTarget {
public:
    // The action's caption as a text id.
    virtual CString getTitle() = 0;
    // Applies the action to a point in degrees.
    virtual void usePoint(RoutePoint point) = 0;

protected:
    ~IPointTarget() = default;
};

// The two entries, made zero on first use and kept to exit. A target that
// goes away clears the entry that still names it.
std::atomic<IPointTarget*>* route_to_link();

}  // namespace zozodi
