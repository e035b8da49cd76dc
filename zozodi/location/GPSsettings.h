#pragma once
// "GPSsettings": the serial receiver's port (with its trailing colon,
// "COM1:") and baud rate, empty and 0 until a receiver was set up.
#include "zozodi/framework/CSettingsField.h"
#include "zozodi/framework/CSettingsStruct.h"

namespace zozodi {

class GPSsettings : public CSettingsStruct {
public:
    GPSsettings();
    explicit GPSsettings(CProfile& profile);
    const char* getName() const override { return "GPSsettings"; }

    static GPSsettings& instance();

    // Column order of the stored table: never reorder, only append.
    CStringField port{this, CString()};
    CIntField baud{this, 0};
};

}  // namespace zozodi
