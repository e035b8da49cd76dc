#include "zozodi/online/OnlineServices.h"

#include "zozodi/device/DeviceServices.h"
#include "zozodi/online/CMainConnectionManager.h"
#include "zozodi/online/CMainJamTransfer.h"
#include "zozodi/online/JamSettings.h"

namespace zozodi {

void installOnlineServices() {
    DeviceServices& services = deviceServices();
    services.createConnection = [](int kind, const CString& name) { CMainConnectionManager::Create(kind, name); };
    services.setJamProtocolVersion = [](int version) { CMainJamTransfer::instance().setProtocolVersion(version); };
}

void startOnlineServices() {
    // The traffic options in their order: free jams, region, update period.
    JamSettings& jams = JamSettings::instance();
    CMainJamTransfer& traffic = CMainJamTransfer::instance();
    traffic.setFreeJams(jams.freeJams());
    traffic.setRegion(jams.region());
    traffic.setUpdatePeriod(static_cast<uint32_t>(jams.updateTimeout() > 0 ? jams.updateTimeout() : 0));
    // A worker started without a map ("zozodi.api.traffic.update") must not
    // outlive the close.
    deviceServices().shutdownSteps.push_back([] { CMainJamTransfer::instance().stop(); });
}

void shutdownOnlineServices() { CMainConnectionManager::shutdownInstance(); }

}  // namespace zozodi
