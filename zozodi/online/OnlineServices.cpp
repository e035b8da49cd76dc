#include "zozodi/online/OnlineServices.h"

#include "zozodi/device/DeviceServices.h"
#include "zozodi/online/CMainConnectionManager.h"

namespace zozodi {

void installOnlineServices() {
    deviceServices().createConnection = [](int kind, const CString& name) { CMainConnectionManager::Create(kind, name); };
}

void shutdownOnlineServices() { CMainConnectionManager::shutdownInstance(); }

}  // namespace zozodi
