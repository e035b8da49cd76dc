#pragma once
// A settings store of its own in a temporary program folder, and engine
// hosts built with injected clocks and provider kinds.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "navcore/mutex.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/host/CMapDataset.h"

namespace hosttest {

using namespace zozodi;

// Records the events it is told, with its name.
struct RecordingListener : IMapDatasetListener {
    RecordingListener(std::string name, int priority, std::vector<std::string>* log, bool enabled = true)
        : name(std::move(name)), log(log) {
        m_Priority = priority;
        m_Enabled = enabled ? 1 : 0;
    }
    void onMapDatasetEvent(int32_t event) override {
        navcore::Mutex_guard guard(lock);
        log->push_back(name + ":" + std::to_string(event));
        events.push_back(event);
    }
    std::string name;
    std::vector<std::string>* log;
    std::vector<int32_t> events;
    navcore::CMutex lock;
};

class HostTest : public testing::Test {
protected:
    void SetUp() override {
        platform::set_app_directory(tmp.str());
        profile = std::make_unique<CProfile>();
        mainSettings = std::make_unique<MainSettings>(*profile);
    }
    void TearDown() override {
        mainSettings.reset();
        profile.reset();
    }

    // A host without its thread: tests drive the loop's steps themselves.
    std::unique_ptr<CMapDataset> makeHost(bool startThread = false) {
        CMapDataset::Hooks hooks;
        hooks.profile = profile.get();
        hooks.mainSettings = mainSettings.get();
        hooks.providerKind = [this] { return providerKind; };
        hooks.unixTimeMs = [this] { return nowMs; };
        hooks.setUnixTimeMs = [this](int64_t ms) { clockSets.push_back(ms); };
        hooks.setLocalOffsetSeconds = [this](int64_t seconds) { zoneSets.push_back(seconds); };
        hooks.startGpsThread = startThread;
        return std::make_unique<CMapDataset>(hooks);
    }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    std::unique_ptr<CProfile> profile;
    std::unique_ptr<MainSettings> mainSettings;
    int providerKind = 1;
    int64_t nowMs = 0;
    std::vector<int64_t> clockSets;
    std::vector<int64_t> zoneSets;
};

// A fix at the given place (degrees), speed (m/s), heading (radians) and
// accuracy.
inline CLocationFix makeFix(double latDeg, double lonDeg, double speed, double heading, double accuracy) {
    CLocationFix fix;
    fix.latitude = latDeg * 0.017453292519943295;
    fix.longitude = lonDeg * 0.017453292519943295;
    fix.speed = speed;
    fix.heading = heading;
    fix.horizontalAccuracy = accuracy;
    return fix;
}

}  // namespace hosttest
