/*
 * Registers the GPS-driver provider under its class name and routes its lifecycle and info screens
 * to one CGPSAPIDevice. start() fails when the device is not loaded. Otherwise it applies the
 * configured gpsd address, when a device configuration exists and holds it as a string, and then
 * opens the device.
 */
#include "zozodi/location/CGPSAPIProvider.h"

#include <json/value.h>

#include "zozodi/device/CDeviceConfig.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CGPSAPIProvider, CLocationProvider, "zozodi.locationprovider.GPSAPI")

CGPSAPIProvider::CGPSAPIProvider() : CGPSAPIProvider(platform::system_gps_driver()) {}

CGPSAPIProvider::CGPSAPIProvider(std::shared_ptr<platform::Gps_driver> driver) : m_Device(*this, std::move(driver)) {
    setDisplayTextId("T_ID_LOCATION_PROVIDER_WINCE_GPSAPI");
}

CGPSAPIProvider::~CGPSAPIProvider() = default;

bool CGPSAPIProvider::start() {
    if (!m_Device.isLoaded()) return false;
    if (CDeviceConfig::hasInstance()) {
        const Json::Value& server = CDeviceConfig::getInstance().value("gpsd server");
        if (server.isString()) platform::set_gpsd_server(server.asString());
    }
    return m_Device.open();
}

// The keep-active argument is not used: stop always closes the device.
void CGPSAPIProvider::stop(int) { m_Device.close(); }

CRefPtr<CFrameFSM> CGPSAPIProvider::getInfoFSM() { return m_Device.infoFSM(); }

CRefPtr<CDrawer> CGPSAPIProvider::getInfoDrawer() { return m_Device.infoDrawer(); }

}  // namespace zozodi
