/*
 * Decides whether it is night at the vehicle's or the map's place. A fix with a positive
 * horizontal accuracy supplies the latitude, longitude and fix time for the sun query. Otherwise,
 * when local time is allowed and a map file is set, the active map's stored point and the current
 * UTC time are used. In every other case there is no answer.
 */
#include "zozodi/mapscreen/DayNightDetection.h"

#include "platform/log.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/host/MapSettings.h"
#include "zozodi/mapscreen/SunRiseSet.h"

namespace zozodi {

namespace {

// Radians to degrees as the positions are kept: in single precision.
double degrees(float radians) { return double(radians * 57.29578f); }

}  // namespace

void DayNightInputs::setMap(MapSettings* active) {
    // Without an active map only the file name is cleared; the empty name makes detect_night skip
    // the map branch.
    if (!active) {
        mapFile = CString();
        return;
    }
    mapFile = active->m_Path.get();
    mapPoint = {active->m_MapX.get(), active->m_MapY.get()};
}

std::optional<bool> detect_night(const DayNightInputs& inputs) {
    SunQuery query;
    if (inputs.fix.horizontalAccuracy > 0) {
        // The fix coordinates are taken as radians, narrowed to float and then converted.
        query.latitude = degrees(float(inputs.fix.latitude));
        query.longitude = degrees(float(inputs.fix.longitude));
        query.time = inputs.fix.fixTime;
        return !is_daytime(query);
    }
    // No usable fix, local time not allowed, or no map: the caller gets no decision.
    if (!inputs.useLocalTime || inputs.mapFile.empty()) return std::nullopt;
    const GeoPointF geo = CMapDataset::mapToGeo(inputs.mapPoint);
    query.latitude = degrees(geo.lat);
    query.longitude = degrees(geo.lon);
    // An injected clock, when set, replaces the system's UTC time.
    if (inputs.utcNow) {
        query.time = inputs.utcNow();
    } else {
        query.time.setUtcNow();
    }
    platform::log_printf("CNavcoreFSM::detectDayNightMode() %.6f, %.6f %02d:%02d:%02d", query.latitude,
                         query.longitude, query.time.hour, query.time.minute, query.time.second);
    return !is_daytime(query);
}

}  // namespace zozodi
