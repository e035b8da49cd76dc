#pragma once
// CLocationProvider ("zozodi.locationprovider"): a source of positions (a
// serial GPS receiver, an NMEA file replay, the system's GPS driver). The
// location manager creates every registered provider class at start-up,
// keeps those that can work on this device, chooses one, starts and stops
// it. A started provider hands its fixes and satellite reports to its
// listener, the manager, on the provider's own thread.
#include "zozodi/base/CString.h"
#include "zozodi/framework/CObject.h"
#include "zozodi/framework/CStrResMgr.h"

#include <atomic>

namespace Json {
class Value;
}

namespace zozodi {

class CDrawer;
class CFrameFSM;
class ILocationListener;

class CLocationProvider : public virtual CObject {
    ZOZODI_CLASS(CLocationProvider)
public:
    enum Kind { kLiveReceiver = 1, kFileReplay = 2 };

    CLocationProvider() = default;
    ~CLocationProvider() override;
    CLocationProvider(const CLocationProvider&) = delete;
    CLocationProvider& operator=(const CLocationProvider&) = delete;

    // The provider's settings and information screens; none by default.
    // Created on first request and kept.
    virtual CRefPtr<CFrameFSM> getSettingsFSM();
    virtual CRefPtr<CDrawer> getSettingsDrawer();
    virtual CRefPtr<CFrameFSM> getInfoFSM();
    virtual CRefPtr<CDrawer> getInfoDrawer();

    // Whether the provider can work on this device at all.
    virtual bool isAvailable() = 0;
    // Whether stored settings are enough to start with.
    virtual bool isConfigured() = 0;
    // Takes the provider's settings from the device configuration; false
    // when it names none.
    virtual bool loadDeviceSettings(const Json::Value& deviceData) = 0;
    virtual int getKind() = 0;
    virtual bool start() = 0;
    // `keepActive` is the manager's argument to its own stop.
    virtual void stop(int keepActive) = 0;
    // The manager's listener list changed.
    virtual void onListenersChanged() {}
    // Back to autodetection (a start with the stored settings failed).
    virtual void resetSettings() {}

    // The text of the display text id; without one, the class name after its
    // last '.' ("NMEAcomm").
    CString getDisplayName() const;

    // Where fixes go; null while stopped. Set and cleared by the manager on
    // its thread while the provider's thread reads it.
    ILocationListener* listener() const { return m_Listener.load(std::memory_order_acquire); }
    void setListener(ILocationListener* listener) { m_Listener.store(listener, std::memory_order_release); }

protected:
    // Each provider names its display text at construction.
    void setDisplayTextId(const char* textId);

private:
    std::atomic<ILocationListener*> m_Listener{nullptr};
    TextId m_DisplayText = nullptr;
};

}  // namespace zozodi
