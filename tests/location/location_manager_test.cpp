// The location manager: choosing a provider from the stored choice and the
// device configuration, the provider list's order, starting, stopping and
// selecting, the filter and fan-out of fixes, listener changes against a
// running delivery, and the services it fills for the layers below it.
#include <gtest/gtest.h>
#include <json/reader.h>
#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/fake_location_provider.h"
#include "support/temp_dir.h"
#include "zozodi/device/CDeviceConfig.h"
#include "zozodi/device/CWakeLockThread.h"
#include "zozodi/device/DeviceServices.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/LocationManagerSettings.h"
#include "zozodi/location/LocationServices.h"

namespace zozodi {
namespace {

using navtest::FakeLocationProvider;

const char* const gpsapi = "zozodi.locationprovider.GPSAPI";
const char* const nmeaComm = "zozodi.locationprovider.NMEAcomm";
const char* const nmeaFile = "zozodi.locationprovider.NMEAfile";
// This name has no priority of its own, so it gets 0 and heads the provider list.
const char* const unlisted = "zozodi.locationprovider.test.Unlisted";

// Atomic, because the race test's provider thread reads the clock through fixAt while the main
// thread runs.
std::atomic<int64_t> testNow{1000};
int64_t testClock() { return testNow.load(); }

// A parse failure is reported together with the text and the parser's errors; the value is then
// returned as the parser left it.
Json::Value json(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text << errors;
    return value;
}

// Latitude and longitude are stored as given; the tests pass radians. The default speed is
// non-negative, so the manager's filter lets the fix through.
CLocationFix fixAt(double latitude, double longitude, double speed = 5.0) {
    CLocationFix fix(&testClock);
    fix.latitude = latitude;
    fix.longitude = longitude;
    fix.speed = speed;
    return fix;
}

// Each call appends the listener's name to a shared vector, so that the order of the fan-out
// across listeners can be checked. order must be set before any fix arrives. The satellite
// pointers are kept, not copied, so the tests can compare them by identity.
struct RecordingListener : ILocationListener {
    void onLocation(const CLocationFix& fix) override {
        order->push_back(name);
        last = fix;
        ++fixes;
    }
    void onSatellites(int channels, int usedCount, const int32_t* usedPrns,
                      const CSatelliteInfo* satellites) override {
        ++reports;
        lastChannels = channels;
        lastUsed = usedCount;
        lastPrns = usedPrns;
        lastSatellites = satellites;
    }
    std::string name;
    std::vector<std::string>* order = nullptr;
    CLocationFix last;
    int fixes = 0;
    int reports = 0;
    int lastChannels = 0, lastUsed = 0;
    const int32_t* lastPrns = nullptr;
    const CSatelliteInfo* lastSatellites = nullptr;
};

// A program folder and settings.db of its own, a manager on them with a
// test clock, and providers made by the test.
class LocationManagerTest : public testing::Test {
protected:
    void SetUp() override {
        platform::set_app_directory(tmp.str());
        profile = std::make_unique<CProfile>();
        profile->Init(CPath("settings.db"));
        settings = std::make_unique<LocationManagerSettings>(*profile);
        testNow = 1000;
        manager = std::make_unique<CLocationManager>(
            *settings, [this](std::vector<CLocationProvider*>& out) { makeProviders(out); }, &testClock);
    }
    // The manager goes first, while the map still holds the providers and the settings it was
    // given by reference still exist. Then the providers are released, then the settings, then the
    // profile.
    void TearDown() override {
        manager.reset();
        providers.clear();
        settings.reset();
        profile.reset();
    }

    // The source: one provider per name in `names`, in that order, each set
    // up by `configure`.
    void makeProviders(std::vector<CLocationProvider*>& out) {
        // Each call replaces the map's entries for these names. provider(name) therefore refers to
        // the batch the manager asked for last, and counts start at zero for that batch.
        for (const std::string& name : names) {
            auto* provider = new FakeLocationProvider(name.c_str());
            if (configure) configure(name, *provider);
            providers[name] = provider;
            out.push_back(provider);
        }
    }
    // Throws std::out_of_range for a name that was not made.
    FakeLocationProvider& provider(const std::string& name) { return *providers.at(name).get(); }
    // Yields an empty string when the manager has no provider.
    std::string current() const {
        CRefPtr<CLocationProvider> p = manager->getProvider();
        return p ? p->getClass()->name : "";
    }
    // Selects and starts the provider of that name.
    void startProvider(const char* name) {
        // Narrowing the names to one makes that provider the only candidate. The device data also
        // names it, so init chooses it and starts it.
        names = {name};
        manager->init(json(std::string("{\"Location Provider\": \"") + name + "\"}"));
        ASSERT_TRUE(manager->isRunning());
    }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    std::unique_ptr<CProfile> profile;
    std::unique_ptr<LocationManagerSettings> settings;
    std::unique_ptr<CLocationManager> manager;
    std::vector<std::string> names{unlisted, gpsapi, nmeaComm, nmeaFile};
    std::function<void(const std::string&, FakeLocationProvider&)> configure;
    // Counted references of the test's own, so that counts stay readable.
    std::map<std::string, CRefPtr<FakeLocationProvider>> providers;
};

TEST_F(LocationManagerTest, InitChoosesFromTheStoredChoiceAndTheDeviceData) {
    struct Case {
        const char* name;
        const char* stored;
        const char* deviceData;
        const char* notLoadingDeviceSettings;  // a provider whose loadDeviceSettings answers false
        const char* chosen;                    // "" for none
        bool started;
        const char* storedAfter;
        bool storedByUser = false;  // the stored name was the user's choice
    };
    // Trace of the first case: the stored value is "None", and the device data has the port and a
    // numeric speed, so the serial keys win over the named NMEAfile. NMEAcomm is chosen and
    // stored. A speed given as text does not count, so the named provider is taken instead.
    const Case cases[] = {
        {"legacy serial keys win over the named provider", "None",
         R"({"Location Provider": "zozodi.locationprovider.NMEAfile", "GPS port": "COM3", "GPS speed": 4800})", "",
         nmeaComm, true, nmeaComm},
        {"a boolean speed is a number", "None",
         R"({"Location Provider": "zozodi.locationprovider.NMEAfile", "GPS port": "COM3", "GPS speed": true})", "",
         nmeaComm, true, nmeaComm},
        {"a text speed is not", "None",
         R"({"Location Provider": "zozodi.locationprovider.NMEAfile", "GPS port": "COM3", "GPS speed": "4800"})", "",
         nmeaFile, true, nmeaFile},
        {"the provider named in an object", "None", R"({"Location Provider": {"name": "zozodi.locationprovider.GPSAPI"}})",
         "", gpsapi, true, gpsapi},
        {"without device keys the head of the list", "None", "{}", "", unlisted, true, unlisted},
        {"device data that is not an object", "None", "[1, 2]", "", unlisted, true, unlisted},
        {"switched off by the user", "Disabled", R"({"Location Provider": "zozodi.locationprovider.NMEAfile"})", "", "",
         false, "Disabled"},
        {"a stored provider without its settings", nmeaFile, "{}", nmeaFile, nmeaFile, false, nmeaFile},
        {"a stored provider this device does not have", "zozodi.locationprovider.CoreLocation", "{}", "", "", false,
         "zozodi.locationprovider.CoreLocation"},
        {"the user's stored choice wins over the device data", gpsapi,
         R"({"Location Provider": "zozodi.locationprovider.NMEAfile", "GPS port": "COM3", "GPS speed": 4800})", "",
         gpsapi, true, gpsapi, true},
        // A provider an earlier start chose (autodetection, or device data
        // since changed) gives way to the one the device data names now.
        {"an earlier start's provider gives way to the named one", gpsapi,
         R"({"Location Provider": "zozodi.locationprovider.NMEAfile"})", "", nmeaFile, true, nmeaFile},
        {"and to the legacy serial keys", nmeaFile, R"({"GPS port": "COM3", "GPS speed": 4800})", "", nmeaComm, true,
         nmeaComm},
        {"an earlier start's provider stays when none is named", gpsapi, "{}", "", gpsapi, true, gpsapi},
    };
    // The same manager is initialised once per case, so the stored name, the byUser flag and the
    // active flag are set anew first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings->providerName.set(CString(c.stored));
        settings->choice.byUser.set(c.storedByUser ? 1 : 0);
        settings->active.set(0);
        configure = [&](const std::string& name, FakeLocationProvider& p) {
            // With "" as the name to fail on, every provider loads its device settings.
            p.deviceSettings = name != c.notLoadingDeviceSettings;
        };
        manager->init(json(c.deviceData));
        EXPECT_EQ(current(), c.chosen);
        EXPECT_EQ(manager->isRunning(), c.started);
        EXPECT_EQ(settings->providerName.get(), c.storedAfter);
        // A start's own choice never passes for the user's.
        EXPECT_EQ(settings->choice.byUser.get(), c.storedByUser ? 1 : 0);
        EXPECT_EQ(settings->active.get(), c.started ? 1 : 0);
        // Summed over the providers now in the map, that is, those made for this init.
        int started = 0, deviceDataRead = 0;
        for (const std::string& name : names) {
            started += provider(name).starts;
            deviceDataRead += provider(name).deviceSettingsAsked + provider(name).configuredAsked;
        }
        EXPECT_EQ(started, c.started ? 1 : 0);
        // Nothing chosen, nothing asked: "Disabled" never reads the device data.
        if (*c.chosen == '\0') {
            EXPECT_EQ(deviceDataRead, 0);
        }
        if (c.started) {
            // The started provider delivers to the manager itself.
            EXPECT_EQ(provider(c.chosen).listener(), manager.get());
        }
    }
}

// Through settings.db: a first start without device keys stores the
// autodetected provider; a later start whose device data names another
// takes that one. The stored "LocationManagerSettings" table keeps its two
// columns, and a settings.db written before the choice had a table of its
// own (no "LocationProviderChoice") counts as a start's choice.
TEST_F(LocationManagerTest, ADeviceFileAddedLaterWinsOverTheStoredAutodetectedProvider) {
    // Tears the objects down in the reverse of their build order and then rebuilds them. With
    // emptyFile, settings.db is deleted, so the round begins with no stored values.
    auto restart = [&](bool emptyFile) {
        manager.reset();
        providers.clear();
        settings.reset();
        profile.reset();
        if (emptyFile) std::filesystem::remove(tmp.path() / "settings.db");
        profile = std::make_unique<CProfile>();
        profile->Init(CPath("settings.db"));
        settings = std::make_unique<LocationManagerSettings>(*profile);
        manager = std::make_unique<CLocationManager>(
            *settings, [this](std::vector<CLocationProvider*>& out) { makeProviders(out); }, &testClock);
    };
    // Opens settings.db directly with sqlite3 and joins every column value of every row, each
    // followed by ";". A NULL value becomes an empty string.
    auto sql = [&](const char* statement) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open((tmp.path() / "settings.db").c_str(), &db), SQLITE_OK);
        std::string result;
        auto collect = [](void* out, int n, char** values, char**) {
            for (int i = 0; i < n; ++i) *static_cast<std::string*>(out) += std::string(values[i] ? values[i] : "") + ";";
            return 0;
        };
        EXPECT_EQ(sqlite3_exec(db, statement, collect, &result, nullptr), SQLITE_OK) << statement;
        sqlite3_close(db);
        return result;
    };
    // The second round drops the choice's table, so the stored name has no byUser record. It must
    // still count as a start's choice and give way to the device data.
    for (bool olderFile : {false, true}) {
        SCOPED_TRACE(olderFile ? "a settings.db without the choice's table" : "the choice stored");
        restart(true);
        manager->init(json("{}"));
        EXPECT_EQ(current(), unlisted);
        // Saves first, so that the values are in the file before sqlite3 reads it.
        ASSERT_TRUE(profile->saveAll());
        // The stored table keeps exactly these columns; the provider's name is in Field1.
        EXPECT_EQ(sql("SELECT name FROM pragma_table_info('LocationManagerSettings')"), "id;profileID;Field0;Field1;");
        EXPECT_EQ(sql("SELECT Field1 FROM LocationManagerSettings"), std::string(unlisted) + ";");
        if (olderFile) sql("DROP TABLE LocationProviderChoice");

        restart(false);
        manager->init(json(R"({"Location Provider": "zozodi.locationprovider.NMEAfile"})"));
        EXPECT_EQ(current(), nmeaFile);
        EXPECT_TRUE(manager->isRunning());
        ASSERT_TRUE(profile->saveAll());
        EXPECT_EQ(sql("SELECT Field1 FROM LocationManagerSettings"), std::string(nmeaFile) + ";");
    }
}

// Only NMEAcomm reports that it is configured, and its start fails. The manager still chooses the
// stored provider, resets it once, keeps its name and clears the active flag.
TEST_F(LocationManagerTest, AFailingStartDuringInitResetsTheProviderSettings) {
    configure = [](const std::string& name, FakeLocationProvider& p) {
        p.configured = name == nmeaComm;
        p.startSucceeds = false;
    };
    settings->providerName.set(CString(nmeaComm));
    manager->init(json("{}"));
    EXPECT_EQ(current(), nmeaComm);
    EXPECT_FALSE(manager->isRunning());
    EXPECT_EQ(provider(nmeaComm).starts, 1);
    EXPECT_EQ(provider(nmeaComm).resets, 1);
    // Stored settings were enough: the device data was not needed.
    EXPECT_EQ(provider(nmeaComm).deviceSettingsAsked, 0);
    EXPECT_EQ(settings->providerName.get(), nmeaComm);
    EXPECT_EQ(settings->active.get(), 0);
}

// The unavailable provider must be dropped from the list and released. The rest run by rising
// priority: Unlisted (0), GPSAPI (1), NMEAcomm, then NMEAfile (6).
TEST_F(LocationManagerTest, TheProviderListRunsFromTheLowestPriority) {
    std::atomic<bool> unavailableGone{false};
    names = {nmeaFile, gpsapi, "zozodi.locationprovider.CoreLocation", unlisted, nmeaComm};
    configure = [&](const std::string& name, FakeLocationProvider& p) {
        if (name == "zozodi.locationprovider.CoreLocation") {
            p.available = false;
            p.destroyed = &unavailableGone;
        }
    };
    settings->providerName.set(CString("Disabled"));
    manager->init(json("{}"));
    // Erasing the test's own reference is what destroys the unavailable provider, which shows the
    // manager kept no reference to it.
    providers.erase("zozodi.locationprovider.CoreLocation");
    EXPECT_TRUE(unavailableGone);

    std::vector<std::string> order;
    // firstProvider and nextProvider work as a cursor. nextProvider yields null after the last
    // provider, and firstProvider starts again from the head.
    for (CRefPtr<CLocationProvider> p = manager->firstProvider(); p; p = manager->nextProvider())
        order.push_back(p->getClass()->name);
    EXPECT_EQ(order, (std::vector<std::string>{unlisted, gpsapi, nmeaComm, nmeaFile}));
    EXPECT_FALSE(manager->nextProvider());
    EXPECT_EQ(manager->firstProvider()->getClass()->name, std::string(unlisted));

    EXPECT_EQ(locationProviderPriority(gpsapi), 1);
    EXPECT_EQ(locationProviderPriority("zozodi.locationprovider.NetworkTriangulation"), 5);
    EXPECT_EQ(locationProviderPriority(nmeaFile), 6);
    EXPECT_EQ(locationProviderPriority(unlisted), 0);
    // A null class name gets priority 0, as an unlisted one does.
    EXPECT_EQ(locationProviderPriority(nullptr), 0);

    // Without a text of its own a provider shows its class name's last part.
    EXPECT_EQ(provider(nmeaComm).getDisplayName(), "NMEAcomm");
}

TEST_F(LocationManagerTest, StartStopSelectAndDeactivate) {
    // Before init there is no provider, so both start and stop fail.
    EXPECT_FALSE(manager->start());
    EXPECT_FALSE(manager->stop(true));
    settings->providerName.set(CString("Disabled"));
    manager->init(json("{}"));
    CRefPtr<CLocationProvider> comm = manager->firstProvider();
    while (comm && std::string(comm->getClass()->name) != nmeaComm) comm = manager->nextProvider();
    ASSERT_TRUE(comm);
    FakeLocationProvider& fake = provider(nmeaComm);

    // Selecting stores the name and marks it as the user's choice, but starts nothing.
    ASSERT_TRUE(manager->selectProvider(comm));
    EXPECT_EQ(settings->providerName.get(), nmeaComm);
    EXPECT_EQ(settings->choice.byUser.get(), 1);
    EXPECT_FALSE(manager->isRunning());
    EXPECT_EQ(fake.starts, 0);

    // Starting sets the manager as the provider's listener (one change) and sets the active flag.
    ASSERT_TRUE(manager->start());
    EXPECT_TRUE(manager->isRunning());
    EXPECT_EQ(fake.listener(), manager.get());
    EXPECT_EQ(fake.listenerChanges, 1);
    EXPECT_EQ(settings->active.get(), 1);
    fake.deliver(fixAt(0.8, 0.2));
    EXPECT_EQ(manager->currentFix().latitude, 0.8);

    // stop(true) passes the flag to the provider as 1 and keeps the active flag at 1. stop(false)
    // below passes 0 and clears the active flag.
    ASSERT_TRUE(manager->stop(true));
    EXPECT_EQ(fake.lastStopFlag, 1);
    EXPECT_EQ(settings->active.get(), 1);
    EXPECT_EQ(fake.listener(), nullptr);
    EXPECT_FALSE(manager->isRunning());
    // A stopped provider's late delivery reaches nobody.
    EXPECT_FALSE(fake.deliver(fixAt(0.81, 0.2)));

    // Every start begins with a fresh current fix.
    testNow = 4000;
    // The current fix starts from a fresh state, with receiveTick taken from the test clock at
    // 4000.
    ASSERT_TRUE(manager->start());
    EXPECT_EQ(manager->currentFix().latitude, 0.0);
    EXPECT_EQ(manager->currentFix().receiveTick, 4000);
    ASSERT_TRUE(manager->stop(false));
    EXPECT_EQ(fake.lastStopFlag, 0);
    EXPECT_EQ(settings->active.get(), 0);

    // Selecting the current provider stops it, passes through "Disabled"
    // and stores its own name again; it stays stopped.
    ASSERT_TRUE(manager->start());
    const int stops = fake.stops;
    EXPECT_TRUE(manager->selectProvider(comm));
    EXPECT_EQ(fake.stops, stops + 1);
    EXPECT_EQ(fake.lastStopFlag, 0);
    EXPECT_FALSE(manager->isRunning());
    EXPECT_EQ(manager->getProvider(), comm);
    EXPECT_EQ(settings->providerName.get(), nmeaComm);

    // Adding a listener tells the current provider.
    RecordingListener listener;
    std::vector<std::string> order;
    listener.order = &order;
    const int changes = fake.listenerChanges;
    // Adding a listener counts as one more listener change on the current provider.
    manager->addListener(&listener);
    EXPECT_EQ(fake.listenerChanges, changes + 1);
    manager->removeListener(&listener);

    // Deactivating stores "Disabled" and drops the provider, after which start fails.
    manager->deactivate();
    EXPECT_EQ(settings->providerName.get(), "Disabled");
    EXPECT_FALSE(manager->getProvider());
    EXPECT_FALSE(manager->start());

    // Only providers of the list can be selected.
    CRefPtr<CLocationProvider> stranger(new FakeLocationProvider(nmeaComm));
    // The check is by identity, not by class name: a provider with NMEAcomm's name that is not in
    // the list is refused, and the stored choice stays "Disabled".
    EXPECT_FALSE(manager->selectProvider(stranger));
    EXPECT_FALSE(manager->getProvider());
    EXPECT_EQ(settings->providerName.get(), "Disabled");
}

// The registrations are first, second, first. They are called from the last added backwards, so
// first is called twice.
TEST_F(LocationManagerTest, FixesWithoutAPositionOrWithANegativeSpeedReachNoListener) {
    startProvider(nmeaComm);
    FakeLocationProvider& fake = provider(nmeaComm);
    std::vector<std::string> order;
    RecordingListener first, second;
    first.name = "first";
    second.name = "second";
    first.order = second.order = &order;
    manager->addListener(&first);
    manager->addListener(&second);
    manager->addListener(&first);

    const double lat = 0.8, lon = 0.2;
    // One metre of arc on a sphere of 6371 km radius.
    const double metre = 1.0 / 6371000.0;  // in radians of latitude
    testNow = 2000;
    fake.deliver(fixAt(lat, lon));
    // The listener added last is called first; one added twice, twice.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "first"}));
    // The first accepted fix also sets the last movement and its tick.
    EXPECT_EQ(manager->lastMovedTick(), 2000);
    EXPECT_EQ(manager->lastMovedFix().latitude, lat);

    struct Case {
        const char* name;
        CLocationFix fix;
        bool passed;
        double lastMovedLatitude;
        int64_t lastMovedTick;
    };
    // The movement is measured from the last moved fix, not from the current one. After the 8 m
    // fix, the 12 m fix lies 12 m from lat, so it becomes the new movement at tick 5000. The 8 m
    // fix does not. Fixes that are filtered out never update the movement.
    const Case cases[] = {
        {"no position", fixAt(0.0, 0.0), false, lat, 2000},
        {"negative speed", fixAt(lat + 100 * metre, lon, -1.0), false, lat, 2000},
        {"8 m on", fixAt(lat + 8 * metre, lon), true, lat, 2000},
        {"12 m from the last move", fixAt(lat + 12 * metre, lon), true, lat + 12 * metre, 5000},
        {"zero latitude alone is a position", fixAt(0.0, lon), true, 0.0, 5000},
    };
    testNow = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        order.clear();
        const CLocationFix before = manager->currentFix();
        fake.deliver(c.fix);
        // Three calls, because first is registered twice.
        EXPECT_EQ(order.size(), c.passed ? 3u : 0u);
        EXPECT_EQ(manager->currentFix().latitude, c.passed ? c.fix.latitude : before.latitude);
        EXPECT_EQ(manager->currentFix().speed, c.passed ? c.fix.speed : before.speed);
        EXPECT_EQ(manager->lastMovedFix().latitude, c.lastMovedLatitude);
        EXPECT_EQ(manager->lastMovedTick(), c.lastMovedTick);
    }

    // Satellite reports pass unchanged to every listener.
    CSatelliteInfo* satellites = allocateSatelliteInfo();
    const int32_t prns[12] = {4, 5, 9};
    manager->onSatellites(12, 3, prns, satellites);
    // first hears the report twice because it is registered twice. The pointers reach the
    // listeners unchanged.
    EXPECT_EQ(first.reports, 2);
    EXPECT_EQ(second.reports, 1);
    EXPECT_EQ(second.lastChannels, 12);
    EXPECT_EQ(second.lastUsed, 3);
    EXPECT_EQ(second.lastPrns, prns);
    EXPECT_EQ(second.lastSatellites, satellites);
    releaseSatelliteList(satellites);

    // Removing takes one registration away; removing a stranger nothing.
    RecordingListener stranger;
    // Removing a listener that was never added changes nothing.
    manager->removeListener(&stranger);
    // Of [first, second, first], the later registration of first goes: the rest, called backwards,
    // give second then first.
    manager->removeListener(&first);
    order.clear();
    fake.deliver(fixAt(lat, lon));
    EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
    manager->removeListener(&first);
    manager->removeListener(&second);
    order.clear();
    fake.deliver(fixAt(lat, lon));
    EXPECT_TRUE(order.empty());
}

// Removes listeners from inside its own call.
struct RemovingListener : ILocationListener {
    // Clears the list after removing, so a later call removes nothing more.
    void onLocation(const CLocationFix&) override {
        ++calls;
        for (ILocationListener* l : toRemove) manager->removeListener(l);
        toRemove.clear();
    }
    void onSatellites(int, int, const int32_t*, const CSatelliteInfo*) override {}
    CLocationManager* manager = nullptr;
    std::vector<ILocationListener*> toRemove;
    int calls = 0;
};

// The listener added last is called first. The remover therefore runs before later, and removing
// later must stop it from being called in the same delivery, after which it is destroyed.
TEST_F(LocationManagerTest, AListenerMayRemoveListenersDuringItsCall) {
    startProvider(gpsapi);
    FakeLocationProvider& fake = provider(gpsapi);
    std::vector<std::string> order;
    auto later = std::make_unique<RecordingListener>();
    later->name = "later";
    later->order = &order;
    RemovingListener remover;
    remover.manager = manager.get();
    // Called in the order remover, later.
    manager->addListener(later.get());
    manager->addListener(&remover);

    // It removes itself and the listener after it: neither is called again,
    // not even in this delivery, and the destroyed one is never touched.
    remover.toRemove = {&remover, later.get()};
    fake.deliver(fixAt(0.8, 0.2));
    later.reset();
    EXPECT_EQ(remover.calls, 1);
    EXPECT_TRUE(order.empty());
    fake.deliver(fixAt(0.8, 0.2));
    // The remover took itself out, so the second delivery calls no one.
    EXPECT_EQ(remover.calls, 1);

    // The list works on afterwards.
    RecordingListener after;
    after.name = "after";
    after.order = &order;
    manager->addListener(&after);
    fake.deliver(fixAt(0.8, 0.2));
    EXPECT_EQ(order, std::vector<std::string>{"after"});
    manager->removeListener(&after);
}

// Fixes come in on the provider's thread while another thread adds and
// removes listeners and copies the fixes; a fix is never seen torn and a
// removed listener is never called.
struct WatchingListener : ILocationListener {
    // Every fix in the race has a longitude of twice its latitude, so a mismatch means the fields
    // of two fixes were mixed.
    void onLocation(const CLocationFix& fix) override {
        if (removed.load()) calledAfterRemoval = true;
        if (fix.longitude != 2 * fix.latitude) torn = true;
        ++calls;
    }
    void onSatellites(int, int, const int32_t*, const CSatelliteInfo*) override {}
    // Atomic, because the provider thread sets calls and the main thread reads it. removed is set
    // on the main thread and read in the callback.
    std::atomic<bool> removed{false};
    std::atomic<int> calls{0};
    // The flags live outside the listener, because each listener is destroyed at the end of its
    // round.
    std::atomic<bool>& calledAfterRemoval;
    std::atomic<bool>& torn;
    WatchingListener(std::atomic<bool>& after, std::atomic<bool>& t) : calledAfterRemoval(after), torn(t) {}
};

// One thread delivers 20000 fixes while the main thread adds a listener, waits until it has heard
// a fix, removes it and then copies the current fix 50 times. After that the listener is freed.
TEST_F(LocationManagerTest, ListenerChangesRaceDeliveriesSafely) {
    startProvider(nmeaFile);
    FakeLocationProvider& fake = provider(nmeaFile);
    std::atomic<bool> calledAfterRemoval{false}, torn{false}, done{false};
    std::atomic<int> delivered{0};
    std::thread providerThread([&] {
        for (int i = 1; i <= 20000; ++i) {
            const double lat = 0.5 + i * 1e-6;
            fake.deliver(fixAt(lat, 2 * lat));
            ++delivered;
        }
        done = true;
    });
    int rounds = 0;
    // Runs at least 20 rounds, even if the provider finishes early.
    while (!done.load() || rounds < 20) {
        auto listener = std::make_unique<WatchingListener>(calledAfterRemoval, torn);
        manager->addListener(listener.get());
        // Until it has heard a fix, or the provider is through.
        while (listener->calls.load() == 0 && !done.load()) std::this_thread::yield();
        manager->removeListener(listener.get());
        // Set only after removeListener returns. A call that is still running, or that starts
        // after that point, flags calledAfterRemoval, so the test requires no call to outlive the
        // removal.
        listener->removed = true;
        for (int i = 0; i < 50; ++i) {
            const CLocationFix copy = manager->currentFix();
            // The copy is taken while deliveries run, so a mismatch here means currentFix returned
            // a torn copy.
            if (copy.longitude != 2 * copy.latitude) torn = true;
            (void)manager->lastMovedTick();
        }
        listener.reset();  // a late call would touch freed memory
        ++rounds;
    }
    providerThread.join();
    EXPECT_EQ(delivered, 20000);
    EXPECT_FALSE(calledAfterRemoval);
    EXPECT_FALSE(torn);
}

TEST_F(LocationManagerTest, TheDeviceConfigurationStartsTheManagerThroughItsSlot) {
    // Starts from empty device services, so that installLocationServices puts this manager in the
    // slots the device configuration calls.
    deviceServices() = DeviceServices();
    installLocationServices(*manager);
    tmp.write("unit.device", R"({"Location Provider": {"name": "zozodi.locationprovider.test.Unlisted"}})");
    CDeviceConfig config;
    config.init(CPath(platform::app_directory_device().c_str()), CString());
    // Applying the configuration reaches the manager through its slot. The manager then chooses
    // the provider named in unit.device, starts it and stores its name.
    config.apply(CString(), CString());
    EXPECT_EQ(current(), unlisted);
    EXPECT_TRUE(manager->isRunning());
    EXPECT_EQ(settings->providerName.get(), unlisted);

    // The wake-lock thread measures the standstill from the last movement.
    testNow = 100000;
    // The fix at tick 100000 is the last movement the wake-lock thread reads: one second later the
    // check answers true, and two hours later it answers false.
    provider(unlisted).deliver(fixAt(0.8, 0.2));
    CWakeLockThread wakeLock;
    EXPECT_TRUE(wakeLock.check(101000));
    EXPECT_FALSE(wakeLock.check(100000 + 2 * 3600 * 1000));

    // The orderly exit stops the provider once and leaves the settings alone.
    runShutdownSteps();
    EXPECT_EQ(provider(unlisted).stops, 1);
    EXPECT_EQ(provider(unlisted).lastStopFlag, 0);
    EXPECT_FALSE(manager->isRunning());
    EXPECT_EQ(settings->active.get(), 1);
    EXPECT_EQ(settings->providerName.get(), unlisted);
    // A second exit and the destructor do not stop the provider again, so the count stays at one.
    runShutdownSteps();
    manager.reset();  // the destructor does not stop it again
    EXPECT_EQ(providers.at(unlisted)->stops, 1);

    // Clears the static movement source and restores the default services, so later tests do not
    // reach this manager.
    CWakeLockThread::setLastMovementSource({});
    deviceServices() = defaultDeviceServices();
}

TEST_F(LocationManagerTest, WithoutTheOrderlyExitTheDestructorStopsTheProvider) {
    startProvider(nmeaComm);
    // A reference of its own keeps the provider readable after the manager is gone.
    CRefPtr<FakeLocationProvider> fake = providers.at(nmeaComm);
    manager.reset();
    // Without the orderly exit, the destructor stops the provider once with flag 0, detaches
    // itself as listener and leaves the active flag at 1.
    EXPECT_EQ(fake->stops, 1);
    EXPECT_EQ(fake->lastStopFlag, 0);
    EXPECT_EQ(fake->listener(), nullptr);
    EXPECT_EQ(settings->active.get(), 1);
}

}  // namespace
}  // namespace zozodi
