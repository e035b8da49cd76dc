/*
 * Runs the location manager. It builds a provider list from a source, picks one provider by the
 * stored choice, the device data or the list order, and starts it with itself as that provider's
 * listener. Each usable fix and each satellite report then goes out to its own listeners. Provider
 * and listener lists are singly linked nodes from process-wide pools, made before the manager so
 * that a static manager can still return its nodes at exit. Fixes are kept under m_FixGuard, and
 * listeners are walked under m_ListenerLock inside a DeliveryScope, which lets a listener remove
 * itself during a delivery. Only init builds the provider list that selection and the cursor work
 * on.
 */
#include "zozodi/location/CLocationManager.h"

#include <json/value.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "navcore/geo_math.h"
#include "navcore/global_object.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/CNodePool.h"
#include "zozodi/framework/DeveloperProps.h"
#include "zozodi/location/CGpxTrackDump.h"
#include "zozodi/location/LocationManagerSettings.h"

namespace zozodi {

// Each node holds one reference to its provider, and reset drops it so that a pooled node keeps no
// provider alive; reset leaves poolLink alone.
struct CLocationManager::ProviderNode {
    CRefPtr<CLocationProvider> provider;
    ProviderNode* next = nullptr;
    ProviderNode* poolLink = nullptr;
    void reset() {
        provider.reset();
        next = nullptr;
    }
};

struct CLocationManager::ListenerNode {
    ILocationListener* listener = nullptr;  // null: removed during a delivery
    ListenerNode* next = nullptr;
    ListenerNode* poolLink = nullptr;
    void reset() {
        listener = nullptr;
        next = nullptr;
    }
};

namespace {

using ProviderPool = CNodePool<CLocationManager::ProviderNode, 10>;
using ListenerPool = CNodePool<CLocationManager::ListenerNode, 5>;

ProviderPool& providerPool() {
    static navcore::Global_object<ProviderPool> pool("pool.location-manager.providers");
    return *pool;
}

ListenerPool& listenerPool() {
    static navcore::Global_object<ListenerPool> pool("pool.location-manager.listeners");
    return *pool;
}

// Made before main, as every global object of the program.
[[maybe_unused]] const bool s_poolsMade = (providerPool(), listenerPool(), true);

// A name's rank is its index plus one, so GPSAPI ranks 1 and NMEAfile 6, and a name not listed
// ranks 0. After buildProviderList the list runs from rank 0 at its head up to rank 6 at its tail.
const char* const provider_priority[] = {
    "zozodi.locationprovider.GPSAPI",
    "zozodi.locationprovider.AndroidLocation",
    "zozodi.locationprovider.CoreLocation",
    "zozodi.locationprovider.NMEAcomm",
    "zozodi.locationprovider.NetworkTriangulation",
    "zozodi.locationprovider.NMEAfile",
};

const char* const nmea_comm = "zozodi.locationprovider.NMEAcomm";

// A missing key and a value that is not an object both give the null value, so chained lookups
// such as member(member(x, a), b) never insert anything.
const Json::Value& member(const Json::Value& object, const char* key) {
    return object.isObject() ? object[key] : Json::Value::nullSingleton();
}

// A number as the device data may write it: integer, unsigned, real or
// boolean (jsoncpp's isNumeric leaves booleans out).
bool isNumber(const Json::Value& value) {
    switch (value.type()) {
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue:
        case Json::booleanValue: return true;
        default: return false;
    }
}

// For the log only: any number, without jsoncpp's range exceptions.
int loggedInt(const Json::Value& value) {
    // NaN fails d == d and logs as 0. Other values are clamped to the int range before the cast,
    // so 3e10 logs as 2147483647 and 9.7 as 9.
    if (value.isInt()) return value.asInt();
    if (value.isBool()) return value.asBool() ? 1 : 0;
    const double d = value.asDouble();
    if (!(d == d)) return 0;
    return static_cast<int>(std::clamp(d, -2147483648.0, 2147483647.0));
}

const char* className(const CLocationProvider& provider) { return provider.getClass()->name; }

// The provider the device data names: "Location Provider" (a text, or an
// object's "name"), overruled by the legacy serial pair. False when it
// names none.
bool deviceDataProviderName(const Json::Value& deviceData, CString& name) {
    // The legacy pair is checked last and wins. If "Location Provider" names one provider and "GPS
    // port" is a text with a numeric "GPS speed", the result is NMEAcomm. A port without a numeric
    // speed, such as a speed written as text, is ignored.
    bool found = false;
    const Json::Value& named = member(deviceData, "Location Provider");
    if (named.isString()) {
        name = CString(named.asString().c_str());
        found = true;
        platform::log_printf("CLocationManager::init(): device file specifies providerName as %s (1)", name.c_str());
    } else if (member(named, "name").isString()) {
        name = CString(member(named, "name").asString().c_str());
        found = true;
        platform::log_printf("CLocationManager::init(): device file specifies providerName as %s (2)", name.c_str());
    }
    const Json::Value& port = member(deviceData, "GPS port");
    const Json::Value& speed = member(deviceData, "GPS speed");
    if (port.isString() && isNumber(speed)) {
        platform::log_printf(
            "CLocationManager::init(): device file has legacy GPS params (%s %d), setting providerName to NMEAcomm",
            port.asString().c_str(), loggedInt(speed));
        name = nmea_comm;
        found = true;
    }
    return found;
}

}  // namespace

// One walk over the listeners, with the listener lock held. Removals made
// during the walk (by a listener, on this thread) only silence their nodes;
// the outermost walk unlinks them when it ends, also when a listener throws.
class CLocationManager::DeliveryScope {
public:
    // The lock is taken before the counter rises. m_Guard is destroyed after the destructor's
    // body, so the counter drops and any purge runs with the listener lock still held.
    explicit DeliveryScope(CLocationManager& manager) : m_Manager(manager), m_Guard(manager.m_ListenerLock) {
        ++m_Manager.m_Delivering;
    }
    ~DeliveryScope() {
        // Only the outermost scope purges. When a listener triggers a delivery from inside
        // onLocation, the counter goes 1, 2, 1, 0, and the purge runs once, at 0.
        if (--m_Manager.m_Delivering == 0 && m_Manager.m_RemovedDuringDelivery) m_Manager.purgeRemovedListeners();
    }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;

private:
    CLocationManager& m_Manager;
    navcore::Mutex_guard m_Guard;
};

// An exact, case-sensitive comparison against each name in turn; a null name gives 0, like an
// unknown one.
int locationProviderPriority(const char* name) {
    if (!name) return 0;
    for (size_t i = 0; i < std::size(provider_priority); ++i) {
        if (std::strcmp(name, provider_priority[i]) == 0) return static_cast<int>(i) + 1;
    }
    return 0;
}

// A function-local static, made on first use and destroyed at exit, when its destructor shuts the
// provider down.
CLocationManager& CLocationManager::instance() {
    static CLocationManager manager;
    return manager;
}

CLocationManager::CLocationManager()
    : CLocationManager(LocationManagerSettings::instance(), registryProviderSource(), &platform::tick_count_ms,
                       developerOptions().m_bGpxLogging) {}

// m_Fix and m_LastMovedFix start as empty fixes stamped by the same clock, and m_LastMovedTick
// starts at construction, so lastMovedTick counts from startup until the first real movement.
CLocationManager::CLocationManager(LocationManagerSettings& settings, ProviderSource source, Clock clock,
                                   bool gpxDump)
    : m_Settings(settings),
      m_Source(std::move(source)),
      m_Clock(clock),
      m_Fix(clock),
      m_LastMovedFix(clock),
      m_LastMovedTick(clock()),
      m_Gpx(gpxDump ? std::make_unique<CGpxTrackDump>(clock) : nullptr) {
    // The pools exist before the manager, so that they are still there when
    // a static manager goes at exit and returns its nodes.
    providerPool();
    listenerPool();
}

// shutdown first stops the provider and flushes the track. After that the current reference and
// the provider list drop their references, and the listener nodes go back to the pool under the
// listener lock.
CLocationManager::~CLocationManager() {
    shutdown();
    m_Current.reset();
    clearProviderList();
    navcore::Mutex_guard guard(m_ListenerLock);
    while (m_Listeners) {
        ListenerNode* next = m_Listeners->next;
        listenerPool().release(m_Listeners);
        m_Listeners = next;
    }
}

CLocationManager::ProviderSource CLocationManager::registryProviderSource() {
    // Makes one instance of each class the registry lists as derived from CLocationProvider. An
    // object that is not a provider is destroyed through its class record. Providers are handed
    // over as raw pointers, which buildProviderList wraps.
    return [](std::vector<CLocationProvider*>& providers) {
        CClassList classes;
        listDerived(classes, &CLocationProvider::classInfo(), true, true);
        for (const CClassInfo* record = classes.current(); record; classes.next(), record = classes.current()) {
            CObject* object = record->createInstance();
            if (!object) continue;
            if (CLocationProvider* provider = queryAs<CLocationProvider>(object)) {
                providers.push_back(provider);
            } else {
                destroyInstance(record, object);
            }
        }
    };
}

void CLocationManager::setProviderSource(ProviderSource source) { m_Source = std::move(source); }

void CLocationManager::clearProviderList() {
    // The cursor points into the list, so it is cleared before the nodes go back to the pool.
    m_Cursor = nullptr;
    while (m_Providers) {
        ProviderNode* next = m_Providers->next;
        providerPool().release(m_Providers);
        m_Providers = next;
    }
}

void CLocationManager::buildProviderList() {
    std::vector<CLocationProvider*> created;
    if (m_Source) m_Source(created);
    std::vector<CRefPtr<CLocationProvider>> available;
    for (CLocationProvider* provider : created) {
        CRefPtr<CLocationProvider> held(provider);
        // A provider that cannot work here goes at once (its last reference).
        if (held->isAvailable()) available.push_back(std::move(held));
    }
    // Highest priority first, equals in the source's order; pushing each at
    // the head then leaves the list in ascending priority from its head.
    std::stable_sort(available.begin(), available.end(),
                     [](const CRefPtr<CLocationProvider>& a, const CRefPtr<CLocationProvider>& b) {
                         return locationProviderPriority(className(*a)) > locationProviderPriority(className(*b));
                     });
    // Trace: sorted ranks 4, 1, 0 are pushed in that order and leave 0, 1, 4 from the head. Two
    // providers of equal rank, A before B in the source, end up with B before A.
    for (CRefPtr<CLocationProvider>& provider : available) {
        ProviderNode* node = providerPool().allocate();
        node->provider = std::move(provider);
        node->next = m_Providers;
        m_Providers = node;
    }
}

void CLocationManager::init(const Json::Value& deviceData) {
    if (m_Providers || m_Current) {
        // Starting over: the old providers go, the stored choice stays.
        if (m_Current) {
            m_Current->setListener(nullptr);
            m_Current->stop(0);
            m_Running.store(false, std::memory_order_release);
        }
        m_Current.reset();
        clearProviderList();
    }
    // Clearing the flag lets a manager that was shut down start again and makes the next shutdown
    // do its work.
    m_ShutDown.store(false, std::memory_order_release);
    buildProviderList();

    const CString stored = m_Settings.providerName.get();
    CString name = stored;
    platform::log_printf("CLocationManager::init(): providerName %s", name.c_str());
    // "Disabled" and a provider the user picked stay; a provider an earlier
    // start picked gives way to the one the device data names.
    const bool userChose = stored == LocationManagerSettings::disabled || m_Settings.choice.byUser.get() != 0;
    if (!userChose) {
        CString named;
        if (deviceDataProviderName(deviceData, named)) {
            if (name != LocationManagerSettings::none && name != named)
                platform::log_printf("CLocationManager::init(): the device data names %s over %s of an earlier start",
                                     named.c_str(), name.c_str());
            name = named;
        }
    }

    // With the none value, no name filters the list. The loop then tries only the head node, since
    // it breaks after the first provider it takes whether that provider starts or not.
    const bool any = name == LocationManagerSettings::none;
    for (ProviderNode* node = m_Providers; node; node = node->next) {
        CRefPtr<CLocationProvider> provider = node->provider;
        // A name that matches no available provider leaves m_Current empty and starts nothing.
        if (!any && name != className(*provider)) continue;
        platform::log_printf("CLocationManager::init(): trying provider %s", className(*provider));
        // byUser stays set only when the stored user choice is the provider being taken; a
        // provider named by device data or taken as the head counts as automatic.
        chooseProvider(provider, userChose && name == stored);
        // A provider that is not yet configured may take its settings from the device data. One
        // that does neither stays chosen but is not started.
        if (provider->isConfigured() || provider->loadDeviceSettings(deviceData)) {
            platform::log_printf("CLocationManager::init(): success");
            if (!start()) {
                platform::log_printf("CLocationManager::init(): start() failed; resetting settings to autodetect");
                // The provider's own settings are reset, while its name stays stored as the
                // choice.
                provider->resetSettings();
            }
        }
        break;
    }
    platform::log_printf("CLocationManager::init(): done");
}

bool CLocationManager::start() {
    // Works on a local reference, so a replacement of m_Current during the call does not release
    // this provider under it.
    CRefPtr<CLocationProvider> provider = m_Current;
    if (!provider) {
        m_Running.store(false, std::memory_order_release);
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(m_FixGuard);
        // The current fix is cleared before the provider can deliver, so readers never see a fix
        // from an earlier run; m_LastMovedFix is kept.
        m_Fix.reset(m_Clock);
    }
    // The listener is set before start, so a fix delivered during start already reaches
    // onLocation.
    provider->setListener(this);
    if (!provider->start()) {
        m_Running.store(false, std::memory_order_release);
        return false;
    }
    provider->onListenersChanged();
    m_Running.store(true, std::memory_order_release);
    m_Settings.active.set(1);
    return true;
}

bool CLocationManager::stop(bool keepActive) {
    CRefPtr<CLocationProvider> provider = m_Current;
    if (!provider) {
        m_Running.store(false, std::memory_order_release);
        return false;
    }
    provider->setListener(nullptr);
    provider->stop(keepActive ? 1 : 0);
    // active stays 1 only when stop is asked to keep the provider active.
    m_Settings.active.set(keepActive ? 1 : 0);
    m_Running.store(false, std::memory_order_release);
    return true;
}

void CLocationManager::shutdown() {
    // exchange lets only the first call do the work, whether that call is the explicit shutdown or
    // the destructor's.
    if (m_ShutDown.exchange(true)) return;
    if (m_Current) {
        m_Current->setListener(nullptr);
        m_Current->stop(0);
        m_Running.store(false, std::memory_order_release);
    }
    // No fix comes any more: the last seconds of the track go to the file.
    if (m_Gpx) m_Gpx->flush();
}

void CLocationManager::deactivate() {
    // Disabled is stored as the user's choice only when a provider was really dropped; with no
    // current provider the settings stay.
    const bool hadProvider = bool(m_Current);
    stop(false);
    if (hadProvider) {
        m_Settings.providerName.set(CString(LocationManagerSettings::disabled));
        m_Settings.choice.byUser.set(1);
    }
    m_Current.reset();
}

bool CLocationManager::selectProvider(const CRefPtr<CLocationProvider>& provider) {
    return chooseProvider(provider, true);
}

bool CLocationManager::chooseProvider(const CRefPtr<CLocationProvider>& provider, bool byUser) {
    // Any choice, even of the same provider again, first deactivates the current one, which stores
    // Disabled as a user choice. The lines below overwrite that when the provider is found. When
    // it is not in the list, the manager is left without a provider and Disabled stays stored.
    if (m_Current) deactivate();
    for (ProviderNode* node = m_Providers; node; node = node->next) {
        // Matches by the identity of the reference; a null argument never matches.
        if (node->provider == provider && provider) {
            m_Current = node->provider;
            break;
        }
    }
    if (!m_Current) return false;
    m_Settings.providerName.set(CString(className(*m_Current)));
    m_Settings.choice.byUser.set(byUser ? 1 : 0);
    return true;
}

CRefPtr<CLocationProvider> CLocationManager::firstProvider() {
    // One cursor is shared by firstProvider and nextProvider, so only one walk at a time works,
    // and clearProviderList resets it.
    m_Cursor = m_Providers;
    return m_Cursor ? m_Cursor->provider : nullptr;
}

CRefPtr<CLocationProvider> CLocationManager::nextProvider() {
    // Past the end, every further call returns null.
    if (m_Cursor) m_Cursor = m_Cursor->next;
    return m_Cursor ? m_Cursor->provider : nullptr;
}

void CLocationManager::addListener(ILocationListener* listener) {
    // The node is taken from the pool outside the lock. New listeners go at the head, so the
    // newest hears first, and a listener added twice hears twice.
    ListenerNode* node = listenerPool().allocate();
    node->listener = listener;
    {
        navcore::Mutex_guard guard(m_ListenerLock);
        node->next = m_Listeners;
        m_Listeners = node;
    }
    // The provider is told only after the listener lock has been released.
    if (CRefPtr<CLocationProvider> provider = m_Current) provider->onListenersChanged();
}

void CLocationManager::removeListener(ILocationListener* listener) {
    if (!listener) return;
    ListenerNode* removed = nullptr;
    {
        // Waits for a delivery on another thread to end.
        navcore::Mutex_guard guard(m_ListenerLock);
        // Only the first node holding this listener goes per call, so a listener added twice needs
        // two removals.
        for (ListenerNode** link = &m_Listeners; *link; link = &(*link)->next) {
            ListenerNode* node = *link;
            if (node->listener != listener) continue;
            if (m_Delivering > 0) {
                // This thread is inside a delivery that walks the list: the
                // node stays linked, silent, until the walk has ended.
                node->listener = nullptr;
                m_RemovedDuringDelivery = true;
            } else {
                *link = node->next;
                removed = node;
            }
            break;
        }
    }
    // The node goes back to the pool after the lock has been released.
    listenerPool().release(removed);
}

// Runs from DeliveryScope's destructor with the listener lock still held. Silenced nodes are
// unlinked in one pass onto a private chain and then returned to the pool, so A, silent, B becomes
// A, B.
void CLocationManager::purgeRemovedListeners() {
    ListenerNode* removed = nullptr;
    for (ListenerNode** link = &m_Listeners; *link;) {
        ListenerNode* node = *link;
        if (node->listener) {
            link = &node->next;
            continue;
        }
        *link = node->next;
        node->next = removed;
        removed = node;
    }
    m_RemovedDuringDelivery = false;
    while (removed) {
        ListenerNode* next = removed->next;
        listenerPool().release(removed);
        removed = next;
    }
}

CLocationFix CLocationManager::currentFix() const {
    std::lock_guard<std::mutex> guard(m_FixGuard);
    return m_Fix;
}

CLocationFix CLocationManager::lastMovedFix() const {
    std::lock_guard<std::mutex> guard(m_FixGuard);
    return m_LastMovedFix;
}

int64_t CLocationManager::lastMovedTick() const {
    std::lock_guard<std::mutex> guard(m_FixGuard);
    return m_LastMovedTick;
}

void CLocationManager::onLocation(const CLocationFix& fix) {
    // The dump keeps what the provider said, usable or not.
    if (m_Gpx) m_Gpx->add(fix);
    // Fixes without a position, or with a negative speed, are not passed on.
    if (fix.latitude == 0.0 && fix.longitude == 0.0) return;
    if (fix.speed < 0.0) return;
    {
        std::lock_guard<std::mutex> guard(m_FixGuard);
        // The arguments go longitude first. The moved reference advances only after a jump beyond
        // moved_distance_m from the last moved fix, so slow drift adds up until it crosses the
        // threshold. The first fix is measured from 0, 0, the empty fix, so anywhere far from
        // there counts as moved.
        const double moved = navcore::great_circle_distance(m_LastMovedFix.longitude, m_LastMovedFix.latitude,
                                                            fix.longitude, fix.latitude);
        if (moved > moved_distance_m) {
            m_LastMovedFix = fix;
            m_LastMovedTick = m_Clock();
        }
        // m_Fix is updated before the listeners run, so currentFix() called from inside a listener
        // returns this fix.
        m_Fix = fix;
    }
    DeliveryScope delivery(*this);
    for (ListenerNode* node = m_Listeners; node; node = node->next) {
        // Nodes silenced during this walk are skipped but still linked, so the walk can step past
        // them.
        if (node->listener) node->listener->onLocation(fix);
    }
}

void CLocationManager::onSatellites(int channels, int usedCount, const int32_t* usedPrns,
                                    const CSatelliteInfo* satellites) {
    // Satellite reports are not filtered; they follow the same delivery rules as fixes.
    DeliveryScope delivery(*this);
    for (ListenerNode* node = m_Listeners; node; node = node->next) {
        if (node->listener) node->listener->onSatellites(channels, usedCount, usedPrns, satellites);
    }
}

}  // namespace zozodi
