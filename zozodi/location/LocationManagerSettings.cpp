/*
 * Binds the provider settings and their separate choice table to one profile, by default the
 * program's. instance() keeps a single static copy made on first use.
 */
#include "zozodi/location/LocationManagerSettings.h"

#include "zozodi/framework/CProfile.h"

namespace zozodi {

LocationManagerSettings::LocationManagerSettings() : LocationManagerSettings(CProfile::instance()) {}

LocationManagerSettings::LocationManagerSettings(CProfile& profile) : CSettingsStruct(profile), choice(profile) {}

LocationManagerSettings& LocationManagerSettings::instance() {
    static LocationManagerSettings settings;
    return settings;
}

}  // namespace zozodi
