/*
 * Holds the chosen screen density as a settings row stored through the profile, reached through
 * one shared instance made on first use.
 */
#include "zozodi/framework/CDeviceInfo.h"

#include "zozodi/framework/CProfile.h"

namespace zozodi {

CDeviceInfo::CDeviceInfo() : CDeviceInfo(CProfile::instance()) {}

CDeviceInfo::CDeviceInfo(CProfile& profile) : CSettingsStruct(profile) {}

CDeviceInfo& CDeviceInfo::instance() {
    static CDeviceInfo info;
    return info;
}

void CDeviceInfo::setDpi(float dpiX, float dpiY) {
    m_DpiX.set(double(dpiX));
    m_DpiY.set(double(dpiY));
    m_DpiX.markChanged();
    m_DpiY.markChanged();
}

}  // namespace zozodi
