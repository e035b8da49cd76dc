#pragma once
// CLocationManager: the one place through which the program gets positions.
// It keeps the providers that can work on this device (in priority order),
// chooses one at start-up from the stored settings and the device
// configuration, starts and stops it on request, and passes every usable
// fix and every satellite report on to its listeners.
//
// Threads: init runs on the thread that applies the device configuration;
// choosing, starting and stopping providers and changing listeners run on
// the application's threads; onLocation and onSatellites run on the
// provider's thread. The listener list and its delivery walk share one
// re-entrant lock: once removeListener has returned, the listener is never
// called again, and a listener may remove itself during its own call. The
// lock is never held while a provider is called (a provider's stop waits for
// its reader thread, whose deliveries take the lock). The current fix and
// the last-moved fix are written on the provider's thread and copied by
// others under a small guard of their own.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "navcore/mutex.h"
#include "zozodi/base/CRefPtr.h"
#include "zozodi/location/CLocationFix.h"
#include "zozodi/location/CLocationProvider.h"
#include "zozodi/location/ILocationListener.h"

namespace Json {
class Value;
}

namespace zozodi {

class CGpxTrackDump;
class LocationManagerSettings;

// Priority of a provider class name: its 1-based place in the table of known
// providers, 0 for a name not in it.
int locationProviderPriority(const char* className);

class CLocationManager : public ILocationListener {
public:
    using Clock = int64_t (*)();
    // Creates one instance of every provider class there is, uncounted;
    // the class registry's creatable descendants of "zozodi.locationprovider"
    // by default. Tests hand in their own providers.
    using ProviderSource = std::function<void(std::vector<CLocationProvider*>& providers)>;

    // The fix moves `lastMovedFix` when it lies farther than this from it.
    static constexpr double moved_distance_m = 10.0;

    // The program's manager (the class registry, the program's settings,
    // platform::tick_count_ms, "Enable GPX logging" of the developer
    // options), created on first use.
    static CLocationManager& instance();

    CLocationManager();
    // With `gpxDump`, every fix the provider delivers goes to a GPX track
    // file created now in the "tracks" folder (CGpxTrackDump).
    CLocationManager(LocationManagerSettings& settings, ProviderSource source, Clock clock, bool gpxDump = false);
    // Stops the current provider unless shutdown() did (settings untouched).
    virtual ~CLocationManager();
    CLocationManager(const CLocationManager&) = delete;
    CLocationManager& operator=(const CLocationManager&) = delete;

    void setProviderSource(ProviderSource source);
    static ProviderSource registryProviderSource();

    // Builds the provider list and chooses and starts a provider from the
    // stored choice and the device configuration. Called once at start-up;
    // a further call stops the current provider and starts over.
    void init(const Json::Value& deviceData);

    bool start();
    // False when no provider is chosen.
    bool stop(bool keepActive);
    bool isRunning() const { return m_Running.load(std::memory_order_acquire); }
    // The user's choice: makes the provider (one of the list) current, not
    // started, after deactivating the current one; true when a provider is
    // current. The stored choice then wins over the device data.
    bool selectProvider(const CRefPtr<CLocationProvider>& provider);
    // Stops the current provider, stores "Disabled" (the user's choice) and
    // lets it go.
    void deactivate();
    // The program's orderly exit, before it waits for its threads: stops
    // the current provider without touching the settings and writes the
    // track points still pending in the GPX dump. Runs once.
    void shutdown();

    CRefPtr<CLocationProvider> getProvider() const { return m_Current; }
    // The provider list from its head; one cursor serves all callers.
    CRefPtr<CLocationProvider> firstProvider();
    CRefPtr<CLocationProvider> nextProvider();

    // Not owned. The listener added last is called first; one added twice
    // is called twice.
    void addListener(ILocationListener* listener);
    void removeListener(ILocationListener* listener);

    // Copies, whole, for any thread.
    CLocationFix currentFix() const;
    CLocationFix lastMovedFix() const;
    int64_t lastMovedTick() const;

    // From the current provider, on its thread.
    void onLocation(const CLocationFix& fix) override;
    void onSatellites(int channels, int usedCount, const int32_t* usedPrns,
                      const CSatelliteInfo* satellites) override;

    LocationManagerSettings& settings() const { return m_Settings; }
    // Null when the GPX dump is off.
    const CGpxTrackDump* gpxDump() const { return m_Gpx.get(); }

    struct ProviderNode;
    struct ListenerNode;

private:
    class DeliveryScope;
    bool chooseProvider(const CRefPtr<CLocationProvider>& provider, bool byUser);
    void buildProviderList();
    void clearProviderList();
    // Unlinks the listener nodes a delivery left behind. Listener lock held.
    void purgeRemovedListeners();

    LocationManagerSettings& m_Settings;
    ProviderSource m_Source;
    const Clock m_Clock;

    ProviderNode* m_Providers = nullptr;
    ProviderNode* m_Cursor = nullptr;
    CRefPtr<CLocationProvider> m_Current;

    mutable navcore::CMutex m_ListenerLock;
    ListenerNode* m_Listeners = nullptr;
    int m_Delivering = 0;            // nesting depth of deliveries on the lock's owner
    bool m_RemovedDuringDelivery = false;

    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_ShutDown{false};

    mutable std::mutex m_FixGuard;
    CLocationFix m_Fix;
    CLocationFix m_LastMovedFix;
    int64_t m_LastMovedTick;

    // Touched by the provider's thread in onLocation, and at shutdown once
    // the provider has stopped.
    std::unique_ptr<CGpxTrackDump> m_Gpx;
};

}  // namespace zozodi
