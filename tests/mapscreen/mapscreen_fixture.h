#pragma once
// The map commands over the demo town, opened by the program's engine host
// as the program opens its map, with the style installed with the program
// and a settings store of the tests' own for the colour schemes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <json/reader.h>
#include <json/writer.h>

#include "navcore/render/render_manager.h"
#include "navcore/store2/map_host.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "support/temp_dir.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/host/HostState.h"
#include "zozodi/mapscreen/CMapCommandRenderer.h"
#include "zozodi/mapscreen/MapRouteColors.h"

namespace mapscreentest {

using namespace zozodi;

inline const std::string demoMap = std::string(NAV_BINARY_DIR) + "/maps/demo-town.ndb";
// The town's middle.
constexpr double townLat = 55.511, townLon = 37.529;

inline Json::Value json(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
    return value;
}

inline std::string text(const Json::Value& value) {
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    return Json::writeString(w, value);
}

// The program folder, settings store and colour schemes of the test
// program, made once: the host reads "default.props" of the program folder
// at its first opening, and keeps its map open for the rest of the run.
struct TownWorld {
    navtest::TempDir folder;
    std::unique_ptr<CProfile> profile;
    std::unique_ptr<ColorSettingsList> schemes;
    bool opened = false;

    TownWorld() {
        namespace fs = std::filesystem;
        platform::Log_options quiet;
        quiet.enabled = false;
        platform::configure_log(quiet);
        platform::set_app_directory(folder.str());
        const fs::path apps = fs::path(NAV_BINARY_DIR) / "apps";
        fs::copy_file(apps / "default.props", folder.path() / "default.props");
        fs::create_directory_symlink(apps / "fonts", folder.path() / "fonts");
        profile = std::make_unique<CProfile>();
        profile->Init("settings.db");
        schemes = std::make_unique<ColorSettingsList>(*profile);
        setMapCommandColorSchemes(schemes.get());
        opened = open_map_dataset(CString(demoMap.c_str()));
    }

    static TownWorld& get() {
        static TownWorld* world = new TownWorld;
        return *world;
    }
};

struct Reply {
    bool ok = false;
    Json::Value result;
    std::vector<uint8_t> bytes;
};

class MapCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        TownWorld& world = TownWorld::get();
        ASSERT_TRUE(world.opened) << demoMap;
        ASSERT_TRUE(host_map_opened());
        schemes = world.schemes.get();
        schemes->setActiveScheme(ColorSettings::kDayScheme);
        // Route colours unset in both schemes, as in a fresh store.
        for (int id : {ColorSettings::kDayScheme, ColorSettings::kNightScheme}) {
            ColorSettings* s = schemes->getScheme(id);
            s->setRouteBodyColor(1, 0.62f, 0.25f, -1);
            s->setRouteFrameColor(0.4f, 0.2f, 0, -1);
            s->setPassedRouteBodyColor(1, 0.76f, 0.52f, -1);
            s->setPassedRouteFrameColor(0.59f, 0.29f, 0, -1);
        }
    }

    // The HTTP entry, as the request handler calls it.
    static Reply draw(const Json::Value& args, const char* command = "zozodi.api.map.draw") {
        Reply r;
        CString contentType("application/json"), extra;
        r.ok = CApiDispatcher::instance().callHttp(command, args, r.result, contentType, extra, r.bytes);
        EXPECT_EQ(contentType, "application/json");
        EXPECT_TRUE(extra.empty());
        return r;
    }
    static Reply draw(const std::string& args) { return draw(json(args)); }
    static Reply draw(const char* args) { return draw(json(args)); }

    static Reply call(const char* command, const Json::Value& args) {
        Reply r;
        r.ok = CApiDispatcher::instance().call(command, args, r.result);
        return r;
    }
    static Reply call(const char* command, const std::string& args) { return call(command, json(args)); }
    static Reply call(const char* command, const char* args) { return call(command, json(args)); }

    // The command renderer, for looking at what the last command left.
    static navcore::Render_manager& commandRenderer() {
        CMapCommandRenderer& c = CMapCommandRenderer::instance();
        navcore::Mutex_guard guard(c.lock());
        return c.renderer(host_product_props());
    }

    ColorSettingsList* schemes = nullptr;
};

inline void expectError(const Reply& r, const char* code, const char* message, const std::string& what = "") {
    EXPECT_FALSE(r.ok) << what << " " << text(r.result);
    EXPECT_EQ(r.result["code"].asString(), code) << what;
    EXPECT_EQ(r.result["message"].asString(), message) << what;
}

// Closes the host's map flag for a test's time (the host keeps its map).
struct NoMapOpen {
    NoMapOpen() { navcore::exchange_map_opened(0); }
    ~NoMapOpen() { navcore::exchange_map_opened(1); }
};

}  // namespace mapscreentest
