#pragma once
// The screen density the user chose, one row of "CDeviceInfo": horizontal
// and vertical dots per inch, -1 while unset. The shell reads it when the
// window is made; the start-up wizard's screen-size step and the device
// configuration write it.
#include "zozodi/framework/CSettingsField.h"
#include "zozodi/framework/CSettingsStruct.h"

namespace zozodi {

class CDeviceInfo : public CSettingsStruct {
public:
    CDeviceInfo();
    explicit CDeviceInfo(CProfile& profile);
    const char* getName() const override { return "CDeviceInfo"; }

    static CDeviceInfo& instance();

    // Stores both densities (marked changed, saved with the settings);
    // -1 stands for "not chosen".
    void setDpi(float dpiX, float dpiY);

    // Column order of the stored table: never reorder, only append.
    CDoubleField m_DpiX{this, -1.0};
    CDoubleField m_DpiY{this, -1.0};
};

}  // namespace zozodi
