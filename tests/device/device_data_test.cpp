// The device data: how the device file, the device database and the command
// line are read and merged, and what apply() hands on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "zozodi/base/NSAssertion.h"
#include "zozodi/device/CDeviceConfig.h"
#include "zozodi/device/DeviceServices.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/CSettingsField.h"
#include "zozodi/framework/CSettingsStruct.h"
#include "zozodi/framework/MainSettings.h"

namespace {

using namespace zozodi;

// Parses with CDeviceConfig::parse over the text's begin and end pointers. A parse error fails the
// calling test and prints the reader's errors.
Json::Value json(const std::string& text) {
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(CDeviceConfig::parse(text.data(), text.data() + text.size(), value, errors)) << text << errors;
    return value;
}

// Counts initMiscSettings calls so a test can check that each apply runs it exactly once.
class CountingConfig : public CDeviceConfig {
public:
    void initMiscSettings() override {
        ++miscRuns;
        CDeviceConfig::initMiscSettings();
    }
    int miscRuns = 0;
};

// A program folder of its own for every test.
class DeviceDataTest : public testing::Test {
protected:
    void SetUp() override {
        // Points the program folder at the test's temporary folder and replaces the device
        // services with a default-constructed set, so a hook runs only if the test sets one.
        platform::set_app_directory(tmp.str());
        deviceServices() = DeviceServices();
    }
    void TearDown() override {
        // Restores the default services so later tests get the usual hooks.
        deviceServices() = defaultDeviceServices();
    }
    // The device folder inside the program folder, where init looks for device files.
    CPath folder() const { return CPath(platform::app_directory_device().c_str()); }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
};

TEST(DeviceConfigMerge, FollowsTheMergeRules) {
    struct Case {
        const char* target;
        const char* incoming;
        const char* expected;
    } cases[] = {
        {R"({"A": {"x": 1, "y": 2}})", R"({"A": {"y": 3}})", R"({"A": {"x": 1, "y": 3}})"},
        {R"({"A": {"x": 1, "y": 2}})", R"({"A": [1]})", R"({"A": [1]})"},
        {R"({"A": {"x": 1, "y": 2}})", R"({"A": null})", R"({"A": {"x": 1, "y": 2}})"},
        // Arrays are replaced, never merged element by element.
        {R"({"L": [1, 2, 3]})", R"({"L": [9]})", R"({"L": [9]})"},
        // Deep objects merge at every depth; new members are added.
        {R"({"a": {"b": {"c": 1, "d": 2}}})", R"({"a": {"b": {"d": 5, "e": 6}}, "z": true})",
         R"({"a": {"b": {"c": 1, "d": 5, "e": 6}}, "z": true})"},
        // An object over a scalar makes the member an object.
        {R"({"A": 7})", R"({"A": {"x": 1}})", R"({"A": {"x": 1}})"},
        {R"({"A": "s"})", R"({"A": 2.5})", R"({"A": 2.5})"},
        {"null", R"({"A": 1})", R"({"A": 1})"},
    };
    for (const Case& c : cases) {
        Json::Value target = json(c.target);
        CDeviceConfig::merge(target, json(c.incoming));
        EXPECT_EQ(target, json(c.expected)) << c.target << " + " << c.incoming;
    }
}

TEST_F(DeviceDataTest, ByteOrderMarkAndCommentsParseLikePlainText) {
    // A byte order mark, a line comment and a block comment inside the object must all be skipped.
    tmp.write("unit.device", "\xEF\xBB\xBF// the unit\n{\"Screen Size\": 4.3, /* inches */ \"Inet\": \"GPRS\"}");
    CDeviceConfig config;
    config.init(folder(), CString());
    EXPECT_EQ(config.deviceData(), json(R"({"Screen Size": 4.3, "Inet": "GPRS"})"));
    EXPECT_EQ(config.devicePath().getFileName().str(), "unit.device");
}

TEST_F(DeviceDataTest, TakesTheFirstListedFileAndSkipsFoldersAndEmptyFiles) {
    // a.device is a folder and is passed over; b.DEVICE then wins over c.device.
    std::filesystem::create_directories(tmp.path() / "a.device");
    tmp.write("b.DEVICE", R"({"n": "b"})");
    tmp.write("c.device", R"({"n": "c"})");
    tmp.write("a.devicedb", "");
    tmp.write("b.devicedb", R"({"Devices": {"X": {"v": {}}}})");
    CDeviceConfig config;
    config.init(folder(), CString());
    EXPECT_EQ(config.deviceData()["n"].asString(), "b");
    // The first database listed is empty: nothing is read from the next one.
    EXPECT_TRUE(config.deviceDb().isNull());
}

TEST_F(DeviceDataTest, ParseErrorLeavesTheDataEmptyAndIsLogged) {
    // Both files are broken: each loader logs its own parse error and leaves its value null.
    tmp.write("unit.device", R"({"Screen Size": 4.3,)");
    tmp.write("units.devicedb", "not json");
    navtest::LogCapture log;
    CDeviceConfig config;
    config.init(folder(), CString(R"({"Inet": "BT"})"));
    EXPECT_TRUE(log.contains("CDeviceConfig::load(): error parsing"));
    EXPECT_TRUE(log.contains("CDeviceConfig::loadDeviceDb(): error parsing"));
    EXPECT_TRUE(config.deviceFileValue().isNull());
    EXPECT_TRUE(config.deviceDb().isNull());
    // The command line still counts.
    EXPECT_EQ(config.deviceData(), json(R"({"Inet": "BT"})"));
}

// The command line goes over the device file and the chosen device, before
// apply() and after every apply(): every consumer reads what it gives.
TEST_F(DeviceDataTest, CommandLineMergesOverEverySourceAndABadOneIsIgnored) {
    // The command line's null leaves "L" as [1, 2], while "Msg" takes the command line's string.
    tmp.write("unit.device", R"({"Audio": {"PausePriorPlayback": 1, "PostMsg": {"Msg": 5}}, "L": [1, 2]})");
    tmp.write("units.devicedb", R"({"Devices": {"D": {"V": {"Audio": {"PausePriorPlayback": 2, "PostMsg": {"Msg": 6}},
        "Inet": "BT"}}}})");
    {
        CDeviceConfig config;
        config.init(folder(), CString(R"({"Audio": {"PostMsg": {"Msg": "name"}}, "L": null, "server": "7000"})"));
        const Json::Value fileAndLine = json(R"({"Audio": {"PausePriorPlayback": 1, "PostMsg": {"Msg": "name"}},
                                                "L": [1, 2], "server": "7000"})");
        EXPECT_EQ(config.deviceData(), fileAndLine);
        // With no device chosen, apply leaves the data unchanged.
        config.apply(CString(), CString());
        EXPECT_EQ(config.deviceData(), fileAndLine);
        // The chosen entry goes over the device file, and the command line over both:
        // PausePriorPlayback 2 comes from the entry, Msg "name" from the command line, and Inet is
        // added by the entry.
        config.apply(CString("D"), CString("V"));
        EXPECT_EQ(config.deviceData(), json(R"({"Audio": {"PausePriorPlayback": 2, "PostMsg": {"Msg": "name"}},
                                               "L": [1, 2], "server": "7000", "Inet": "BT"})"));
        // commandLineValue is the object as given, null member included, not its merged effect.
        EXPECT_EQ(config.commandLineValue(), json(R"({"Audio": {"PostMsg": {"Msg": "name"}}, "L": null,
                                                     "server": "7000"})"));
    }
    {
        // Without a device file: position settings given only on the
        // command line reach the location manager.
        std::filesystem::remove(tmp.path() / "unit.device");
        Json::Value locationData;
        // The location hook captures what it is handed, here the command line's settings alone.
        deviceServices().initLocation = [&](const Json::Value& data) { locationData = data; };
        CDeviceConfig config;
        config.init(folder(),
                    CString(R"({"Location Provider": "zozodi.locationprovider.NMEAfile", "NMEA file": "demo.nm"})"));
        config.apply(CString(), CString());
        EXPECT_EQ(locationData,
                  json(R"({"Location Provider": "zozodi.locationprovider.NMEAfile", "NMEA file": "demo.nm"})"));
        // Writes the device file back for the bad command lines below.
        tmp.write("unit.device", R"({"Audio": {"PausePriorPlayback": 1, "PostMsg": {"Msg": 5}}, "L": [1, 2]})");
    }
    const char* bad[] = {"--fullscreen", R"({"a": )", "[1, 2]", "42"};
    for (const char* line : bad) {
        navtest::LogCapture log;
        CDeviceConfig config;
        config.init(folder(), CString(line));
        // A refused command line leaves the device file's data alone, is logged as ignored, and is
        // still kept as raw text.
        EXPECT_EQ(config.deviceData(), config.deviceFileValue()) << line;
        EXPECT_TRUE(log.contains("ignored")) << line;
        EXPECT_EQ(config.commandLine().str(), line);
    }
}

TEST_F(DeviceDataTest, ApplyMergesTheChosenEntryOrFallsBackToTheDeviceFile) {
    tmp.write("unit.device", R"({"Inet": "GPRS", "Audio": {"PausePriorPlayback": 1}})");
    tmp.write("units.devicedb", R"({"Devices": {
        "Zeta": {"Small": {}},
        "Alpha": {"Wide": {"Audio": {"RestoreVolumePriorPlayback": true}, "Inet": "BT"}, "Narrow": {}},
        "Broken": {"Odd": 3}}})");
    CountingConfig config;
    config.init(folder(), CString(R"({"server": "1"})"));

    config.apply(CString("Alpha"), CString("Wide"));
    EXPECT_EQ(config.deviceData(), json(R"({"Inet": "BT", "Audio": {"PausePriorPlayback": 1,
                                           "RestoreVolumePriorPlayback": true}, "server": "1"})"));
    // Without a usable entry: the device file, and the command line over it.
    Json::Value fileAndLine = config.deviceFileValue();
    // The expected fallback: the device file with the command line's "server" over it.
    fileAndLine["server"] = "1";

    // Empty names, or a device with an empty variant, fall back silently. A missing device, a
    // missing variant or a non-object entry also log it as invalid.
    struct Case {
        const char* device;
        const char* variant;
        bool logsInvalid;
    } fallbacks[] = {{"", "", false}, {"Alpha", "", false}, {"Missing", "Wide", true},
                     {"Alpha", "Missing", true}, {"Broken", "Odd", true}};
    for (const Case& c : fallbacks) {
        navtest::LogCapture log;
        const int before = config.miscRuns;
        config.apply(CString(c.device), CString(c.variant));
        EXPECT_EQ(config.deviceData(), fileAndLine) << c.device << "/" << c.variant;
        EXPECT_EQ(log.contains("invalid devicedb entry"), c.logsInvalid) << c.device << "/" << c.variant;
        // initMiscSettings runs once on each apply, even when apply falls back.
        EXPECT_EQ(config.miscRuns, before + 1);
    }

    const CDynArray<CString> devices = config.getDeviceNames();
    ASSERT_EQ(devices.size(), 3u);
    // Device names come back sorted, although Zeta comes first in the file.
    EXPECT_EQ(devices[0].str(), "Alpha");
    EXPECT_EQ(devices[1].str(), "Broken");
    EXPECT_EQ(devices[2].str(), "Zeta");
    const CDynArray<CString> variants = config.getVariantNames(CString("Alpha"));
    ASSERT_EQ(variants.size(), 2u);
    EXPECT_EQ(variants[0].str(), "Narrow");
    EXPECT_EQ(variants[1].str(), "Wide");
    EXPECT_EQ(config.getVariantNames(CString("Nobody")).size(), 0u);
    // Broken's single variant is listed even though its value 3 is not an object and apply refuses
    // it.
    EXPECT_EQ(config.getVariantNames(CString("Broken")).size(), 1u);
}

TEST_F(DeviceDataTest, WithoutDatabaseThereAreNoDeviceNames) {
    // "Devices" given as an array rather than an object yields no device or variant names.
    tmp.write("units.devicedb", R"({"Devices": ["A", "B"]})");
    CDeviceConfig config;
    config.init(folder(), CString());
    EXPECT_EQ(config.getDeviceNames().size(), 0u);
    EXPECT_EQ(config.getVariantNames(CString("A")).size(), 0u);
}

// A probe settings struct with two density fields that start at -1, the value these cases treat as
// unset.
struct Density : CSettingsStruct {
    explicit Density(CProfile& p) : CSettingsStruct(p) {}
    const char* getName() const override { return "DensityProbe"; }
    CDoubleField x{this, -1.0};
    CDoubleField y{this, -1.0};
};

TEST_F(DeviceDataTest, ScreenSizeSetsTheDensityOnlyWhenUnset) {
    CProfile profile;
    profile.Init(CPath("settings.db"));
    // The expected densities are the 800 x 480 diagonal, sqrt(800² + 480²) ≈ 932.95 pixels, over
    // the size in inches: 932.95 / 4.3 ≈ 216.97 and 932.95 / 5 ≈ 186.59. A string, a zero or a
    // missing size leaves both fields unset.
    struct Case {
        const char* data;
        double x, y;
        double expectX, expectY;
    } cases[] = {
        {R"({"Screen Size": 4.3})", -1, -1, 216.97, 216.97},
        {R"({"Screen Size": 4.3})", 100, 110, 100, 110},
        // One of them unset: both are written.
        {R"({"Screen Size": 4.3})", 100, -1, 216.97, 216.97},
        {R"({"Screen Size": 5})", -1, -1, 186.59, 186.59},
        {R"({"Screen Size": "4.3"})", -1, -1, -1, -1},
        {R"({"Screen Size": 0})", -1, -1, -1, -1},
        {R"({})", -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        tmp.write("unit.device", c.data);
        CDeviceConfig config;
        config.init(folder(), CString());
        Density density(profile);
        density.x.set(c.x);
        density.y.set(c.y);
        // Both fields are written when at least one is unset; two set values are kept.
        config.applyScreenSize(800, 480, density.x, density.y);
        EXPECT_NEAR(density.x.get(), c.expectX, 0.01) << c.data << " " << c.x << "," << c.y;
        EXPECT_NEAR(density.y.get(), c.expectY, 0.01) << c.data << " " << c.x << "," << c.y;
    }
}

TEST_F(DeviceDataTest, BaseSettingsReachTheirConsumers) {
    tmp.write("unit.device", R"({"Jam protocol version": 6, "UseLocalTimeForDayNightSwitch": false,
                                 "Location Provider": {"name": "zozodi.locationprovider.NMEAfile"}})");
    Json::Value locationData;
    int jamVersion = -1;
    // The hooks record the data apply hands the location manager and the jam protocol version it
    // sets.
    deviceServices().initLocation = [&](const Json::Value& data) { locationData = data; };
    deviceServices().setJamProtocolVersion = [&](int v) { jamVersion = v; };
    // Starts the flag at true, so the file's false shows that it was written.
    MainSettings::instance().m_UseLocalTimeForDayNightSwitch = true;

    CDeviceConfig config;
    config.init(folder(), CString());
    config.apply(CString(), CString());
    // The location manager receives the whole device data, not just the "Location Provider"
    // member.
    EXPECT_EQ(locationData, config.deviceData());
    EXPECT_EQ(jamVersion, 6);
    EXPECT_FALSE(MainSettings::instance().m_UseLocalTimeForDayNightSwitch);
    MainSettings::instance().m_UseLocalTimeForDayNightSwitch = true;

    // Wrong types leave the consumers alone.
    tmp.write("unit.device", R"({"Jam protocol version": "6", "UseLocalTimeForDayNightSwitch": 0})");
    jamVersion = -1;
    CDeviceConfig other;
    other.init(folder(), CString());
    other.apply(CString(), CString());
    EXPECT_EQ(jamVersion, -1);
    EXPECT_TRUE(MainSettings::instance().m_UseLocalTimeForDayNightSwitch);
}

// getInstance throws before any instance exists, returns the live one, and throws again once it is
// destroyed.
TEST(DeviceConfigInstance, IsTheLiveObjectOnly) {
    EXPECT_THROW(CDeviceConfig::getInstance(), NSAssertionFailedException);
    {
        CDeviceConfig config;
        EXPECT_EQ(&CDeviceConfig::getInstance(), &config);
    }
    EXPECT_FALSE(CDeviceConfig::hasInstance());
    EXPECT_THROW(CDeviceConfig::getInstance(), NSAssertionFailedException);
}

// Services add their exit steps when first used, which can be on any
// thread (a remote command opens the map while the main thread starts the
// voice playback): every step added is run, once.
TEST_F(DeviceDataTest, ShutdownStepsAddedFromManyThreadsAllRunOnce) {
    constexpr int threads = 8, each = 50;
    // Each step increments its own slot: 8 threads × 50 steps give 400 slots.
    std::vector<int> ran(threads * each, 0);
    std::vector<std::thread> adders;
    for (int t = 0; t < threads; ++t)
        adders.emplace_back([&ran, t] {
            for (int i = 0; i < each; ++i) addShutdownStep([&ran, n = t * each + i] { ++ran[n]; });
        });
    for (std::thread& adder : adders) adder.join();
    runShutdownSteps();
    // The second run must not run any step again.
    runShutdownSteps();
    // Every slot at exactly 1 shows each step ran once, with none lost to concurrent adds and none
    // repeated.
    EXPECT_EQ(std::count(ran.begin(), ran.end(), 1), threads * each);
}

}  // namespace
