#include "zozodi/location/LocationServices.h"

#include "zozodi/device/CWakeLockThread.h"
#include "zozodi/device/DeviceServices.h"
#include "zozodi/location/TripStat.h"

namespace zozodi {

void installLocationServices(CLocationManager& manager) {
    DeviceServices& services = deviceServices();
    services.initLocation = [&manager](const Json::Value& deviceData) { manager.init(deviceData); };
    // Once the provider has stopped no fix comes any more; then the trip
    // statistics' worker ends, before the program waits for its threads.
    addShutdownStep([&manager] {
        manager.shutdown();
        TripStat::shutdownInstance();
    });
    CWakeLockThread::setLastMovementSource([&manager] { return static_cast<uint64_t>(manager.lastMovedTick()); });
}

}  // namespace zozodi
