/*
 * Answers each widget question from the program's singletons at the moment of the call, with
 * nothing cached, so every paint sees the latest values.
 */
#include "zozodi/mapscreen/WidgetValueSource.h"

#include "zozodi/host/CMapDataset.h"
#include "zozodi/host/MapSettings.h"
#include "zozodi/location/TripStat.h"
#include "zozodi/route/RouteController.h"

namespace zozodi {
namespace {

class ProgramWidgetValues : public IWidgetValueSource {
public:
    float speed() override { return current_speed(); }
    float heading() override { return current_heading(); }
    int mapOrientation() override {
        MapSettings* settings = active_map_settings();
        // Without active map settings the answer is 1, the mode in which the map turns with the
        // heading.
        return settings ? settings->m_Rotation.get() : 1;
    }
    CLocationFix locationFix() override {
        CLocationFix fix;
        return current_location_fix(fix);
    }
    // The routing controller the route commands answer from: the widgets
    // show what "zozodi.api.route.info" tells.
    RouteTotals routeTotals() override {
        RouteTotals totals;
        routeController().getRouteTotals(totals);
        return totals;
    }
    TripStatRecord tripRecord() override { return TripStat::instance().record(); }
};

}  // namespace

IWidgetValueSource& program_widget_values() {
    // Built once on the first call, under the language's rule for function-local statics, and then
    // shared by every caller.
    static ProgramWidgetValues values;
    return values;
}

}  // namespace zozodi
