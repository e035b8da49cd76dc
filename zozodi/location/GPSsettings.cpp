/*
 * Binds the GPSsettings table to a profile, by default the program's; instance() makes one on
 * first use.
 */
#include "zozodi/location/GPSsettings.h"

#include "zozodi/framework/CProfile.h"

namespace zozodi {

GPSsettings::GPSsettings() : GPSsettings(CProfile::instance()) {}

GPSsettings::GPSsettings(CProfile& profile) : CSettingsStruct(profile) {}

GPSsettings& GPSsettings::instance() {
    static GPSsettings settings;
    return settings;
}

}  // namespace zozodi
