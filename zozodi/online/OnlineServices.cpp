#include "zozodi/online/OnlineServices.h"

#include "zozodi/device/DeviceServices.h"
#include "zozodi/online/CMainConnectionManager.h"
#include "zozodi/online/CMainJamTransfer.h"
#include "zozodi/online/JamSettings.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/online/CMainTrackTransfer.h"

namespace zozodi {

void installOnlineServices() {
    DeviceServices& services = deviceServices();
    services.createConnection = [](int kind, const CString& name) { CMainConnectionManager::Create(kind, name); };
    services.setJamProtocolVersion = [](int version) { CMainJamTransfer::instance().setProtocolVersion(version); };
    services.setTrackServerIndex = [](int index) { CMainTrackTransfer::instance().setServerIndex(index); };
    services.setTrackDump = [](bool dump) { CMainTrackTransfer::instance().setDump(dump); };
}

void startOnlineServices() {
    // The track upload records every fix while it runs. The application
    // object configures the traffic service, switches the upload with it
    // and stops the upload before the maps close.
    CMainTrackTransfer& track = CMainTrackTransfer::instance();
    CLocationManager::instance().addListener(&track);
    // The track worker first, then the traffic worker (one started without a
    // map by "zozodi.api.traffic.update" must not outlive the close). Both
    // stops do nothing when the worker has ended already.
    addShutdownStep([] {
        CMainTrackTransfer& t = CMainTrackTransfer::instance();
        CLocationManager::instance().removeListener(&t);
        t.stop();
    });
    addShutdownStep([] { CMainJamTransfer::instance().stop(); });
}

void configureTrafficService(JamSettings& settings, CMainJamTransfer& service) {
    service.setFreeJams(settings.freeJams());
    service.setRegion(settings.region());
    service.setUpdatePeriod(static_cast<uint32_t>(settings.updateTimeout() > 0 ? settings.updateTimeout() : 0));
}

void shutdownOnlineServices() { CMainConnectionManager::shutdownInstance(); }

}  // namespace zozodi
