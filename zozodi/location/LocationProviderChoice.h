#pragma once
// "LocationProviderChoice": who chose the provider stored in
// "LocationManagerSettings". `byUser` is 1 when the user picked it (or
// switched positions off), 0 when a start picked it by itself
// (autodetection or the device data): a provider the device data names
// later wins over the latter only. A table of its own, so that the stored
// "LocationManagerSettings" rows keep their columns.
#include "zozodi/framework/CSettingsField.h"
#include "zozodi/framework/CSettingsStruct.h"

namespace zozodi {

class LocationProviderChoice : public CSettingsStruct {
public:
    explicit LocationProviderChoice(CProfile& profile);
    const char* getName() const override { return "LocationProviderChoice"; }

    // Column order of the stored table: never reorder, only append.
    CIntField byUser{this, 0};
};

}  // namespace zozodi
