#pragma once
// "LocationManagerSettings": which provider the user chose and whether it
// ran. `providerName` is a provider's class name, "None" while nothing was
// chosen (autodetect at the next start) or "Disabled" when the user switched
// positions off. `active` is stored only. `choice` says who chose the
// stored provider (its own table).
#include "zozodi/framework/CSettingsField.h"
#include "zozodi/framework/CSettingsStruct.h"
#include "zozodi/location/LocationProviderChoice.h"

namespace zozodi {

class LocationManagerSettings : public CSettingsStruct {
public:
    static constexpr const char* none = "None";
    static constexpr const char* disabled = "Disabled";

    LocationManagerSettings();
    explicit LocationManagerSettings(CProfile& profile);
    const char* getName() const override { return "LocationManagerSettings"; }

    static LocationManagerSettings& instance();

    // Column order of the stored table: never reorder, only append.
    CIntField active{this, 0};
    CStringField providerName{this, CString(none)};

    LocationProviderChoice choice;
};

}  // namespace zozodi
