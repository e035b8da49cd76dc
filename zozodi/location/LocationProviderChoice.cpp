/*
 * Binds the provider-choice table to the profile it is given.
 */
#include "zozodi/location/LocationProviderChoice.h"

namespace zozodi {

LocationProviderChoice::LocationProviderChoice(CProfile& profile) : CSettingsStruct(profile) {}

}  // namespace zozodi
