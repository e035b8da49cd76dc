#pragma once
// Where the guidance widgets over the map read the values they show: the
// engine host's latest fix and heading, the active map settings' orientation,
// the routing controller's route totals and the trip statistics. The
// program's source reads those singletons on the painting thread; a test
// hands its widgets a source of its own.
#include "zozodi/location/CLocationFix.h"
#include "zozodi/location/TripStatRecord.h"
#include "zozodi/route/CRouterMain.h"

namespace zozodi {

class IWidgetValueSource {
public:
    virtual ~IWidgetValueSource() = default;
    // The speed of the latest fix, m/s.
    virtual float speed() = 0;
    // The heading the map is drawn by, compass radians.
    virtual float heading() = 0;
    // The active map settings' orientation mode (1: the map turns with the
    // heading).
    virtual int mapOrientation() = 0;
    virtual CLocationFix locationFix() = 0;
    virtual RouteTotals routeTotals() = 0;
    virtual TripStatRecord tripRecord() = 0;
};

// The program's source; each read makes the singleton it reads on first use.
IWidgetValueSource& program_widget_values();

}  // namespace zozodi
