#include "zozodi/framework/CDeviceInfo.h"

#include "zozodi/framework/CProfile.h"

namespace zozodi {

CDeviceInfo::CDeviceInfo() : CDeviceInfo(CProfile::instance()) {}

CDeviceInfo::CDeviceInfo(CProfile& profile) : CSettingsStruct(profile) {}

CDeviceInfo& CDeviceInfo::instance() {
    static CDeviceInfo info;
    return info;
}

}  // namespace zozodi
