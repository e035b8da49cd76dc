#pragma once
// How good the current positions are, as the GPS information page's header
// line says it: a status, its text and its colour.
#include "zozodi/framework/BrightnessRule.h"
#include "zozodi/framework/StaticTextId.h"
#include "zozodi/location/CLocationFix.h"

namespace zozodi {

class CLocationManager;

enum GpsSignalStatus : int {
    kGpsSignalWeak = 0,        // no usable accuracy, or 100 and worse
    kGpsSignalInaccurate = 1,  // accuracy from 50 up to 100
    kGpsSignalNormal = 2,      // accuracy above 0 and below 50
    kGpsSignalReplay = 3,      // positions come from an NMEA file replay
};

// The status of a fix: a replay whenever the manager's current provider
// replays a file, else by the fix's horizontal accuracy.
GpsSignalStatus classifyGpsSignal(const CLocationFix& fix, CLocationManager& manager);
GpsSignalStatus classifyGpsSignal(const CLocationFix& fix);

// The header text of a status (a process-wide handle); statuses outside
// the table show the weak text.
const CStaticTextId& gpsSignalText(int status);
// The header colour; the replay line takes the theme's text colour.
ColorF gpsSignalColor(int status);

}  // namespace zozodi
