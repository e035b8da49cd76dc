/*
 * Binds the traffic options to a profile: the default constructor uses the process profile, and
 * instance() keeps one shared copy.
 */
#include "zozodi/online/JamSettings.h"

#include "zozodi/framework/CProfile.h"

namespace zozodi {

JamSettings::JamSettings() : JamSettings(CProfile::instance()) {}

JamSettings::JamSettings(CProfile& profile) : CSettingsStruct(profile) {}

JamSettings& JamSettings::instance() {
    static JamSettings settings;
    return settings;
}

}  // namespace zozodi
