// The connection manager: the kinds and their answers, switching kinds while
// other threads hold the old connection, providers made lazily, the last
// error, serialised dialling; the inet commands over it; the device data
// reaching it at start-up.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/fake_dialup.h"
#include "support/temp_dir.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/device/CCEDeviceConfig.h"
#include "zozodi/device/DeviceServices.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/online/CCellProvider.h"
#include "zozodi/online/CMainConnectionManager.h"
#include "zozodi/online/CRasConnection.h"
#include "zozodi/online/Connections.h"
#include "zozodi/online/OnlineServices.h"

namespace {

using namespace zozodi;
using platform::Registry;
using platform::Registry_root;
using platform::Registry_value;

// A GPRS connection over the test's dial-up service and a registry with one modem.
struct DialUpWorld {
    // Registers one modem, whose friendly name is "Modem", and makes dialling through it succeed
    // until a test changes that result.
    DialUpWorld() {
        registry.create_key(Registry_root::local_machine, "ExtModems\\m");
        registry.set_value(Registry_root::local_machine, "ExtModems\\m", "FriendlyName", Registry_value::text(u"Modem"));
        dialup.dialResults[u"Modem"] = 0;
    }
    // Only the GPRS kind gets a CRasConnection over this world's fake dial-up and registry; other
    // kinds come from the default maker. The lambda captures this, so the world must outlive any
    // manager built from these factories. The settings key "Operator" becomes the dial entry name.
    CMainConnectionManager::Factories factories(const Json::Value* providerFile = nullptr) {
        CMainConnectionManager::Factories f;
        f.connection = [this](int kind) -> std::shared_ptr<IConnection> {
            if (kind == CMainConnectionManager::kGprs) return std::make_shared<CRasConnection>(dialup, registry);
            return CMainConnectionManager::makeConnection(kind);
        };
        f.provider = [providerFile](const CString& key) { return std::make_unique<CCellProvider>(providerFile, key); };
        f.settingsProviderKey = [] { return CString("Operator"); };
        return f;
    }
    navtest::FakeDialUp dialup;
    Registry registry;
};

// One boolean for each of create, connect, isConnected and disconnect, compared together in a
// single check.
struct Answers {
    bool create, connect, isConnected, disconnect;
    bool operator==(const Answers&) const = default;
};

// Prints the four answers as digits, so kind 0's expected answers read 0001.
std::ostream& operator<<(std::ostream& out, const Answers& a) {
    return out << a.create << a.connect << a.isConnected << a.disconnect;
}

// Kinds 2 and 3 succeed at every step with last error 0. Kinds 0, 7 and -1 fail everything but
// disconnect, with error 2. Kind 1 fails disconnect as well.
TEST(ConnectionManager, KindsAnswerAsTheirConnectionObjects) {
    // The process default for GPRS: no dial-up on Linux.
    struct Case {
        int kind;
        Answers answers;
        // Read right after connect, before disconnect can change it.
        int lastError;  // after connect
    };
    const Case cases[] = {
        {0, {false, false, false, true}, 2},  {1, {false, false, false, false}, 2},
        {2, {true, true, true, true}, 0},     {3, {true, true, true, true}, 0},
        {7, {false, false, false, true}, 2},  {-1, {false, false, false, true}, 2},
    };
    // Create runs on a separate manager, so the other three answers come from a manager on which
    // create was never called.
    for (const Case& c : cases) {
        CMainConnectionManager created(c.kind);
        const bool create = created.create(IProvider::Create(CString("K")));

        CMainConnectionManager manager(c.kind);
        Answers a{create, manager.connect(), false, false};
        a.isConnected = manager.getConnection()->isConnected();
        EXPECT_EQ(manager.getLastError(), c.lastError) << c.kind;
        a.disconnect = manager.disconnect();
        EXPECT_EQ(a, c.answers) << "kind " << c.kind;
    }
}

// Switching to the current kind, or to kind 0, keeps the first connection: one factory call, made
// by the constructor, and no provider. Only the switch to kind 2 builds a new connection and a
// provider, using the key passed to switchKind, "phone", not the settings key.
TEST(ConnectionManager, CreateSwitchesOnlyToAnotherKind) {
    int connections = 0;
    std::vector<std::string> providerKeys;
    CMainConnectionManager::Factories f;
    f.connection = [&](int kind) {
        ++connections;
        return CMainConnectionManager::makeConnection(kind);
    };
    f.provider = [&](const CString& key) {
        providerKeys.push_back(key.str());
        return std::make_unique<CCellProvider>(nullptr, key);
    };
    f.settingsProviderKey = [] { return CString("settings"); };
    CMainConnectionManager manager(3, f);
    // Held so that the connection's identity can be compared after the switches.
    const auto first = manager.getConnection();
    manager.switchKind(3, CString("other"));
    manager.switchKind(0, CString("other"));
    EXPECT_EQ(manager.getConnection(), first);
    EXPECT_EQ(connections, 1);
    EXPECT_TRUE(providerKeys.empty());
    EXPECT_FALSE(manager.hasProvider());

    manager.switchKind(2, CString("phone"));
    EXPECT_EQ(manager.getKind(), 2);
    EXPECT_NE(manager.getConnection(), first);
    EXPECT_EQ(providerKeys, std::vector<std::string>{"phone"});
    EXPECT_TRUE(manager.hasProvider());
    // The Bluetooth object was prepared for its provider.
    EXPECT_TRUE(manager.getConnection()->isConnected());
}

// Each pass copies the shared_ptr before using it, so a switch that replaces the connection cannot
// destroy the object while isConnected runs on it. The 200 switches alternate, and the last one (i
// = 199, odd) selects kind 3. Waiting for ten asks makes sure the asker really overlapped the
// switches.
TEST(ConnectionManager, OldConnectionLivesWhileAnotherThreadAsksIt) {
    CMainConnectionManager manager(3);
    std::atomic<bool> stop{false};
    std::atomic<int> asked{0};
    std::thread asker([&] {
        while (!stop) {
            const std::shared_ptr<IConnection> c = manager.getConnection();
            c->isConnected();
            ++asked;
        }
    });
    for (int i = 0; i < 200; ++i) manager.switchKind(i % 2 ? 3 : 2, CString("k"));
    while (asked < 10) std::this_thread::yield();
    stop = true;
    asker.join();
    EXPECT_EQ(manager.getKind(), 3);
}

// The file has no record for the settings key "Operator", so the dial uses the default number. The
// default init command is written to the registry as value "9" under Drivers\Unimodem\Init.
TEST(ConnectionManager, GprsWithAnUnknownProviderDialsTheDefaults) {
    DialUpWorld world;
    const auto file = parseProviderConfig(R"({"Usage": "Cell provider list", "Providers": {"Other": {"APN": "x"}}})");
    CMainConnectionManager manager(1, world.factories(file.get()));
    EXPECT_TRUE(manager.connect());
    EXPECT_EQ(manager.getLastError(), 0);
    const auto dials = world.dialup.dials();
    ASSERT_FALSE(dials.empty());
    EXPECT_EQ(dials.back().entry_name, u"Operator");
    EXPECT_EQ(dials.back().phone_number, u"*99***1#");
    // query_value returns 0 when it finds the value, which the assertion relies on.
    Registry_value init;
    ASSERT_EQ(world.registry.query_value(Registry_root::local_machine, "Drivers\\Unimodem\\Init", "9", init), 0);
    EXPECT_EQ(init.as_text(), u"AT+CGDCONT=1,\"IP\",\"internet\"<cr>");
}

// A provider factory that returns nothing makes connect fail with error 3. A dial result of 633
// gives error 2, and a later successful dial resets it to 0.
TEST(ConnectionManager, LastErrorFollowsConnect) {
    DialUpWorld world;
    {
        auto f = world.factories();
        f.provider = [](const CString&) { return std::unique_ptr<IProvider>(); };
        CMainConnectionManager manager(1, f);
        EXPECT_FALSE(manager.connect());
        EXPECT_EQ(manager.getLastError(), 3);
    }
    CMainConnectionManager manager(1, world.factories());
    world.dialup.dialResults[u"Modem"] = 633;
    EXPECT_FALSE(manager.connect());
    EXPECT_EQ(manager.getLastError(), 2);
    world.dialup.dialResults[u"Modem"] = 0;
    EXPECT_TRUE(manager.connect());
    EXPECT_EQ(manager.getLastError(), 0);
    EXPECT_TRUE(manager.getConnection()->isConnected());
    // Up already: no further dial.
    const size_t dials = world.dialup.dials().size();
    EXPECT_TRUE(manager.connect());
    EXPECT_EQ(world.dialup.dials().size(), dials);
}

// A 100 ms dial keeps the first connect busy while the second thread calls connect. Both calls
// succeed, yet only one dial is recorded.
TEST(ConnectionManager, TwoThreadsConnectingDialOnce) {
    DialUpWorld world;
    world.dialup.dialTime = std::chrono::milliseconds(100);
    CMainConnectionManager manager(1, world.factories());
    bool results[2] = {false, false};
    std::thread a([&] { results[0] = manager.connect(); });
    std::thread b([&] { results[1] = manager.connect(); });
    a.join();
    b.join();
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    EXPECT_EQ(world.dialup.dials().size(), 1u);
}

// Disconnect before any connect returns false, leaves the dial-up journal empty and creates no
// provider.
TEST(ConnectionManager, DisconnectBeforeAnyConnectDialsNothing) {
    DialUpWorld world;
    CMainConnectionManager manager(1, world.factories());
    EXPECT_FALSE(manager.disconnect());
    EXPECT_TRUE(world.dialup.journal().empty());
    EXPECT_FALSE(manager.hasProvider());
    // The next connect makes the provider and dials as before.
    EXPECT_TRUE(manager.connect());
    EXPECT_TRUE(manager.disconnect());
}

// The commands run against the process's manager.
class InetCommands : public testing::Test {
protected:
    // Clears the installed manager so that the next test does not see this one's instance.
    void TearDown() override { CMainConnectionManager::installInstance(nullptr); }
    // Runs the named command through a fresh dispatcher; ok is the dispatcher's result, and the
    // reply is returned.
    Json::Value call(const char* name, bool& ok, const Json::Value& args = Json::Value()) {
        Json::Value result;
        ok = CApiDispatcher().call(CString(name), args, result);
        return result;
    }
};

// The failure message follows the manager's last error: error 3 (no provider) gives "no connection
// provider found", and error 2 gives "cannot dial". The code is always internalError.
TEST_F(InetCommands, RepliesFollowTheKindAndTheLastError) {
    DialUpWorld world;
    auto noProvider = world.factories();
    noProvider.provider = [](const CString&) { return std::unique_ptr<IProvider>(); };
    struct Case {
        const char* what;
        int kind;
        CMainConnectionManager::Factories factories;
        const char* connectError;     // null: success
        const char* disconnectError;  // null: success
        bool isConnected;
    };
    Case cases[] = {
        {"system", 3, CMainConnectionManager::defaultFactories(), nullptr, nullptr, true},
        {"no kind", 0, CMainConnectionManager::defaultFactories(), "cannot dial", nullptr, false},
        {"gprs without dial-up", 1, CMainConnectionManager::defaultFactories(), "cannot dial", "cannot dial", false},
        {"no provider", 1, noProvider, "no connection provider found", "no connection provider found", false},
    };
    for (Case& c : cases) {
        // Each case installs a fresh manager, so every case starts with no last error.
        CMainConnectionManager::installInstance(std::make_unique<CMainConnectionManager>(c.kind, c.factories));
        bool ok = false;
        Json::Value args;
        // An unrelated member, which connect is expected to accept without effect.
        args["ignored"] = 1;
        Json::Value reply = call("zozodi.api.inet.connect", ok, args);
        EXPECT_EQ(ok, c.connectError == nullptr) << c.what;
        if (c.connectError) {
            EXPECT_EQ(reply["code"].asString(), "internalError") << c.what;
            EXPECT_EQ(reply["message"].asString(), c.connectError) << c.what;
        } else {
            EXPECT_TRUE(reply.isNull()) << c.what;
        }
        // isConnected always succeeds and replies with a plain boolean.
        reply = call("zozodi.api.inet.isConnected", ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(reply, Json::Value(c.isConnected)) << c.what;
        reply = call("zozodi.api.inet.disconnect", ok);
        EXPECT_EQ(ok, c.disconnectError == nullptr) << c.what;
        if (c.disconnectError) {
            EXPECT_EQ(reply["message"].asString(), c.disconnectError) << c.what;
        }
    }
    // A failed disconnect with no earlier failure.
    CMainConnectionManager::installInstance(std::make_unique<CMainConnectionManager>(1));
    // Connect is never called on this kind-1 manager, so the disconnect failure finds no last
    // error and reports the generic message.
    bool ok = true;
    const Json::Value reply = call("zozodi.api.inet.disconnect", ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(reply["code"].asString(), "internalError");
    EXPECT_EQ(reply["message"].asString(), "unknown connection error");
}

// Starts from a temporary program folder, cleared connection settings, no installed manager and
// fresh device services before the online services are installed.
TEST(OnlineStartUp, DeviceDataReachesTheManagerAndTheStoredKindStays) {
    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    platform::set_app_directory(tmp.str());
    MainSettings& settings = MainSettings::instance();
    settings.setInetConnectionType(CString());
    settings.setInetConnectionName(CString());
    CMainConnectionManager::installInstance(nullptr);
    deviceServices() = DeviceServices();
    installOnlineServices();
    // Writes the device file, then applies it through a device profile. It joins the profile's
    // unload thread before returning, so the checks run after the apply's work has ended.
    auto apply = [&](const std::string& text) {
        tmp.write("unit.device", text);
        CCEDeviceConfig profile;
        profile.init(CPath(platform::app_directory_device().c_str()), CString());
        profile.apply(CString(), CString());
        profile.joinUnloadThread();
    };
    apply(R"({"Inet": "System"})");
    EXPECT_EQ(settings.getInetConnectionType().str(), "System");
    // The device value "System" is stored as the connection type and selects kind 3, which
    // connects without dialling.
    EXPECT_EQ(CMainConnectionManager::instance().getKind(), 3);
    EXPECT_TRUE(CMainConnectionManager::instance().connect());

    // A later start with other device data keeps the stored kind.
    CMainConnectionManager::installInstance(nullptr);
    // The stored "System" setting wins over the "BT" in the new device data, so the kind stays 3.
    apply(R"({"Inet": "BT"})");
    EXPECT_EQ(settings.getInetConnectionType().str(), "System");
    EXPECT_EQ(CMainConnectionManager::instance().getKind(), 3);

    // After shutdown the instance has no connection, and connect fails.
    shutdownOnlineServices();
    EXPECT_EQ(CMainConnectionManager::instance().getConnection(), nullptr);
    EXPECT_FALSE(CMainConnectionManager::instance().connect());

    // Restores the global manager, the stored connection type and the device services for later
    // tests.
    CMainConnectionManager::installInstance(nullptr);
    settings.setInetConnectionType(CString());
    deviceServices() = defaultDeviceServices();
}

}  // namespace
