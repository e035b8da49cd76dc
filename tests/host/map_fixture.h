#pragma once
// Map files for host tests: scenes written by the map writer into the
// test's program folder, with "props" of their own, and the location manager
// the host listens to.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host_fixture.h"
#include "mapbuild/complete_db.h"
#include "mapbuild/scene.h"
#include "navcore/env.h"
#include "navcore/route_nav.h"
#include "navcore/router/map_fixed_pos.h"
#include "navcore/router/route_manager.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/store_pager.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/LocationManagerSettings.h"

namespace hosttest {

// A town at 9.5 E, 47.1 N with two crossing roads; `props` the metadata's
// "props" as JSON ("" for none).
inline std::string townScene(const std::string& props) {
    return std::string(R"({"origin": [9.5, 47.1], "databases": [{"map-id": "town", "block-size": 300,
        "languages": ["en_US", "ru_RU"], "layers": [{"name": "road local MI", "type": 2}],)") +
           (props.empty() ? "" : "\"props\": " + props + ",") +
           R"("features": [{"highway": "residential", "line": [[-500, 0], [500, 0]]},
                        {"highway": "residential", "line": [[0, -500], [0, 500]]}]}]})";
}

inline mapbuild::Built_database buildScene(const std::string& scene) {
    return mapbuild::build_database(mapbuild::read_scene(scene).at(0));
}

class MapHostTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        navcore::exchange_map_opened(0);
        savedCorridor = navcore::MapFixedPos_t::corridor();
        locationSettings = std::make_unique<LocationManagerSettings>(*profile);
        locationManager = std::make_unique<CLocationManager>(
            *locationSettings, [](std::vector<CLocationProvider*>&) {}, [] { return int64_t(0); });
    }
    void TearDown() override {
        if (host) {
            host->close();
            host.reset();
        }
        navcore::exchange_map_opened(0);
        navcore::MapFixedPos_t::set_corridor(savedCorridor);
        locationManager.reset();
        locationSettings.reset();
        HostTest::TearDown();
    }

    // The test's host, listening to the test's location manager.
    CMapDataset& makeMapHost(bool startThread = false) {
        CMapDataset::Hooks hooks;
        hooks.profile = profile.get();
        hooks.mainSettings = mainSettings.get();
        hooks.providerKind = [] { return 1; };
        hooks.unixTimeMs = [] { return int64_t(0); };
        hooks.setUnixTimeMs = [](int64_t) {};
        hooks.startGpsThread = startThread;
        hooks.locationManager = locationManager.get();
        host = std::make_unique<CMapDataset>(hooks);
        return *host;
    }

    // Writes the scene's map as `name` in the program folder; its path.
    std::string writeMap(const std::string& name, const std::string& props) {
        return tmp.write(name, buildScene(townScene(props)).image.bytes()).string();
    }

    static std::vector<uint32_t> openSlots() {
        std::vector<uint32_t> slots;
        for (uint32_t slot : navcore::Env_ref::get().pager->opened_dbs()) slots.push_back(slot);
        return slots;
    }

    std::unique_ptr<LocationManagerSettings> locationSettings;
    std::unique_ptr<CLocationManager> locationManager;
    std::unique_ptr<CMapDataset> host;
    float savedCorridor = 60.0f;
};

}  // namespace hosttest
