#include "zozodi/location/LocationServices.h"

#include "zozodi/device/CWakeLockThread.h"
#include "zozodi/device/DeviceServices.h"

namespace zozodi {

void installLocationServices(CLocationManager& manager) {
    DeviceServices& services = deviceServices();
    services.initLocation = [&manager](const Json::Value& deviceData) { manager.init(deviceData); };
    services.shutdownSteps.push_back([&manager] { manager.shutdown(); });
    CWakeLockThread::setLastMovementSource([&manager] { return static_cast<uint64_t>(manager.lastMovedTick()); });
}

}  // namespace zozodi
