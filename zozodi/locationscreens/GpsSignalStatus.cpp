/*
 * Sorts a location fix into a signal status for the GPS information header and maps each status to
 * its header text and colour. The text handles are function-local statics built on the first call
 * of signalTexts, and s_signalTextsMade forces that call during static initialisation.
 * gpsSignalText and gpsSignalColor take a plain int, so a value outside the status enum gets the
 * weak text and the weak colour.
 */
#include "zozodi/locationscreens/GpsSignalStatus.h"

#include "navcore/global_object.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/location/CLocationManager.h"

namespace zozodi {

namespace {

// The signal lines of the header. The two network lines belong to the same
// table; no provider of this system reports a network position.
enum SignalLine { kWeak, kInaccurate, kNormal, kReplay, kNetworkCurrent, kNetworkStale, kLineCount };

// One text pointer per SignalLine, indexed by that enum.
struct SignalTexts {
    const CStaticTextId* lines[kLineCount];
};

// Each handle is built on the first call and then shared, and the table points at those statics,
// so the pointers stay valid for the whole run.
const SignalTexts& signalTexts() {
    static navcore::Global_object<CStaticTextId> weak("text-id.T_ID_GPS_WEAK_SIGNAL", "T_ID_GPS_WEAK_SIGNAL");
    static navcore::Global_object<CStaticTextId> inaccurate("text-id.T_ID_GPS_INACCURATE_SIGNAL",
                                                            "T_ID_GPS_INACCURATE_SIGNAL");
    static navcore::Global_object<CStaticTextId> normal("text-id.T_ID_GPS_NORMAL_SIGNAL", "T_ID_GPS_NORMAL_SIGNAL");
    static navcore::Global_object<CStaticTextId> replay("text-id.T_ID_GPS_BY_NMEA_LOG", "T_ID_GPS_BY_NMEA_LOG");
    static navcore::Global_object<CStaticTextId> networkCurrent("text-id.T_ID_GPS_NETWORK_CURRENT",
                                                                "T_ID_GPS_NETWORK_CURRENT");
    static navcore::Global_object<CStaticTextId> networkStale("text-id.T_ID_GPS_NETWORK_STALE",
                                                              "T_ID_GPS_NETWORK_STALE");
    // The brace list must follow the SignalLine order, because gpsSignalText indexes the table by
    // those enumerators.
    static const SignalTexts texts{{&*weak, &*inaccurate, &*normal, &*replay, &*networkCurrent, &*networkStale}};
    return texts;
}
// Made before main, as every global object of the program.
[[maybe_unused]] const bool s_signalTextsMade = (signalTexts(), true);

}  // namespace

GpsSignalStatus classifyGpsSignal(const CLocationFix& fix, CLocationManager& manager) {
    // The replay check comes before the accuracy check, so a file replay reads as replay even when
    // its accuracy is good; with no provider the accuracy decides.
    if (CRefPtr<CLocationProvider> provider = manager.getProvider())
        if (provider->getKind() == CLocationProvider::kFileReplay) return kGpsSignalReplay;
    const double accuracy = fix.horizontalAccuracy;
    // Examples: 30 gives normal; 50 and 99.9 give inaccurate; 100, 0 or a negative value give
    // weak. A NaN fails both comparisons and also gives weak.
    if (accuracy > 0.0 && accuracy < 100.0) return accuracy < 50.0 ? kGpsSignalNormal : kGpsSignalInaccurate;
    return kGpsSignalWeak;
}

// Classifies against the process-wide location manager.
GpsSignalStatus classifyGpsSignal(const CLocationFix& fix) { return classifyGpsSignal(fix, CLocationManager::instance()); }

// Only the first four lines can be chosen here; the two network lines are never returned.
const CStaticTextId& gpsSignalText(int status) {
    const SignalTexts& texts = signalTexts();
    switch (status) {
        case kGpsSignalInaccurate: return *texts.lines[kInaccurate];
        case kGpsSignalNormal: return *texts.lines[kNormal];
        case kGpsSignalReplay: return *texts.lines[kReplay];
        default: return *texts.lines[kWeak];
    }
}

// Red, green, blue and alpha; only replay follows the theme, and every other status has a fixed
// colour.
ColorF gpsSignalColor(int status) {
    switch (status) {
        case kGpsSignalInaccurate: return {1.0f, 0.7f, 0.4f, 1.0f};
        case kGpsSignalNormal: return {0.0f, 1.0f, 0.0f, 1.0f};
        case kGpsSignalReplay: return theme_text_color(false);
        default: return {1.0f, 0.6f, 0.6f, 1.0f};
    }
}

}  // namespace zozodi
