/*
 * Installs a provider source on the program's location manager singleton that creates a fake
 * provider and keeps a reference to it. It then initialises the manager with an empty settings
 * object and its stored provider name set to disabled, and selects the first provider the manager
 * lists. start, stop and deliver act on that same singleton and provider, and the destructor stops
 * the manager and restores the registry source.
 */
#include "support/program_location_provider.h"

#include <json/value.h>

#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/LocationManagerSettings.h"

namespace navtest {

ProgramLocationProvider::ProgramLocationProvider() {
    zozodi::CLocationManager& manager = zozodi::CLocationManager::instance();
    manager.setProviderSource([this](std::vector<zozodi::CLocationProvider*>& providers) {
        m_Provider = new FakeLocationProvider("zozodi.locationprovider.test.Program");
        providers.push_back(m_Provider.get());
    });
    // Nothing is chosen at init; the test's provider is then selected.
    manager.settings().providerName.set(zozodi::CString(zozodi::LocationManagerSettings::disabled));
    manager.init(Json::Value(Json::objectValue));
    manager.selectProvider(manager.firstProvider());
}

ProgramLocationProvider::~ProgramLocationProvider() {
    zozodi::CLocationManager& manager = zozodi::CLocationManager::instance();
    manager.stop(false);
    manager.setProviderSource(zozodi::CLocationManager::registryProviderSource());
}

bool ProgramLocationProvider::start() { return zozodi::CLocationManager::instance().start(); }

void ProgramLocationProvider::stop() { zozodi::CLocationManager::instance().stop(false); }

bool ProgramLocationProvider::deliver(const zozodi::CLocationFix& fix) { return m_Provider->deliver(fix); }

}  // namespace navtest
