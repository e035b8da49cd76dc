#pragma once
// CGPSAPIProvider ("zozodi.locationprovider.GPSAPI"): positions from the
// system's GPS driver (gpsd here; platform/gps_driver.h). Available whenever
// the driver is; first in the manager's priority table, so autodetection
// picks it. Its start fails while the driver cannot be reached (no gpsd
// running), and the manager then keeps it selected and stopped.
//
// The gpsd address is the device configuration's "gpsd server" ("host:port",
// default "localhost:2947"), read at each start.
#include <memory>

#include "platform/gps_driver.h"
#include "zozodi/location/CGPSAPIDevice.h"
#include "zozodi/location/CLocationProvider.h"

namespace zozodi {

class CGPSAPIProvider : public CLocationProvider {
    ZOZODI_CLASS(CGPSAPIProvider)
public:
    // Over the machine's driver.
    CGPSAPIProvider();
    // Over a driver of the caller's (tests).
    explicit CGPSAPIProvider(std::shared_ptr<platform::Gps_driver> driver);
    ~CGPSAPIProvider() override;

    CRefPtr<CFrameFSM> getInfoFSM() override;
    CRefPtr<CDrawer> getInfoDrawer() override;

    bool isAvailable() override { return m_Device.isLoaded(); }
    bool isConfigured() override { return m_Device.isLoaded(); }
    bool loadDeviceSettings(const Json::Value&) override { return m_Device.isLoaded(); }
    int getKind() override { return kLiveReceiver; }
    bool start() override;
    void stop(int keepActive) override;

    CGPSAPIDevice& device() { return m_Device; }

private:
    CGPSAPIDevice m_Device;
};

}  // namespace zozodi
