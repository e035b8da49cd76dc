#pragma once
// A position provider under any class name, driven by the test: what it
// answers the location manager is set in its members, what the manager did
// to it is counted, and deliver() hands a fix to its listener as a
// provider's thread does.
#include <json/value.h>

#include <atomic>

#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/location/CLocationProvider.h"
#include "zozodi/location/ILocationListener.h"

namespace navtest {

class FakeLocationProvider : public zozodi::CLocationProvider {
public:
    // The class record of that name is made on first use (parent
    // "zozodi.locationprovider", no factory); where the program's own class
    // holds the name, the record stays out of the registry.
    explicit FakeLocationProvider(const char* className);
    ~FakeLocationProvider() override;

    const zozodi::CClassInfo* getClass() const override { return m_Record; }
    void* queryClass(const zozodi::CClassInfo* record) override;

    bool isAvailable() override { return available; }
    bool isConfigured() override;
    bool loadDeviceSettings(const Json::Value& deviceData) override;
    int getKind() override { return kind; }
    bool start() override;
    void stop(int keepActive) override;
    void onListenersChanged() override { ++listenerChanges; }
    void resetSettings() override { ++resets; }

    zozodi::CRefPtr<zozodi::CFrameFSM> getSettingsFSM() override { return settingsFSM; }
    zozodi::CRefPtr<zozodi::CDrawer> getSettingsDrawer() override { return settingsDrawer; }
    zozodi::CRefPtr<zozodi::CFrameFSM> getInfoFSM() override { return infoFSM; }
    zozodi::CRefPtr<zozodi::CDrawer> getInfoDrawer() override { return infoDrawer; }

    // Hands the fix to the listener, if any; false without one.
    bool deliver(const zozodi::CLocationFix& fix);

    // Answers.
    bool available = true;
    bool configured = false;
    bool deviceSettings = true;
    bool startSucceeds = true;
    int kind = kLiveReceiver;
    // The provider's pages; none unless the test sets them.
    zozodi::CRefPtr<zozodi::CFrameFSM> settingsFSM;
    zozodi::CRefPtr<zozodi::CDrawer> settingsDrawer;
    zozodi::CRefPtr<zozodi::CFrameFSM> infoFSM;
    zozodi::CRefPtr<zozodi::CDrawer> infoDrawer;

    // What the manager did.
    std::atomic<int> configuredAsked{0};
    std::atomic<int> deviceSettingsAsked{0};
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<int> lastStopFlag{-1};
    std::atomic<int> listenerChanges{0};
    std::atomic<int> resets{0};
    // Set to true when the provider is destroyed.
    std::atomic<bool>* destroyed = nullptr;

private:
    const zozodi::CClassInfo* m_Record;
};

}  // namespace navtest
