#pragma once
// The traffic settings page's test bench: a program folder with the
// language files (English current), a settings store of its own with the
// traffic options, a traffic service of its own (with or without a region
// list, optionally against a loopback server) installed as the page's, and
// a redraw sink that keeps the requests.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "navcore/store2/jam_table.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/online/CMainConnectionManager.h"
#include "zozodi/online/CMainJamTransfer.h"
#include "zozodi/online/HttpLibrary.h"
#include "zozodi/online/JamSettings.h"
#include "zozodi/online/JamSettingsPageSources.h"

namespace jampage {

using namespace zozodi;

struct RedrawRecorder : CRedrawSink {
    std::vector<CRectF> rects;
    int full = 0;
    CRedrawSink* previous = redraw_sink();
    RedrawRecorder() { set_redraw_sink(this); }
    ~RedrawRecorder() override { set_redraw_sink(previous); }
    void setNeedsDisplay(const CRectF& rect) override { rects.push_back(rect); }
    void setNeedsDisplay() override { ++full; }
    void clear() {
        rects.clear();
        full = 0;
    }
    int count(const CRectF& r) const {
        int n = 0;
        for (const CRectF& x : rects) n += x == r ? 1 : 0;
        return n;
    }
};

inline const char* const kRegionList = R"({"1": "Moscow", "2": "Saint Petersburg", "33": "Tver"})";

class JamPageTest : public testing::Test {
protected:
    static void SetUpTestSuite() { initHttpLibrary(); }

    void SetUp() override {
        for (const char* lang : {"en.lang", "ru.lang"})
            app.write(std::string("langres/") + lang,
                      navtest::read_text(std::filesystem::path(NAV_LANGRES_DIR) / lang));
        // A language whose texts have points, for the decimal comma.
        app.write("langres/zz.lang", R"({"Usage": "UI language", "Locale id": "zz_ZZ", "Language name": "Dots",
            "Strings": {"T_ID_TRAFFIC_RECIEVED": "Rcvd.", "T_ID_KBYTES": "kB.", "T_ID_YES": "Y.", "T_ID_NO": "N."}})");
        platform::set_app_directory(app.str());
        CStrResMgr::instance().init("strres.db");
        useLanguage("en_US");
        profile.Init("settings.db");
        settings = std::make_unique<JamSettings>(profile);
    }

    void TearDown() override {
        if (service) service->stop();
        set_jam_page_sources(nullptr, nullptr);
    }

    void useLanguage(const char* locale) {
        CStrResMgr& texts = CStrResMgr::instance();
        for (int i = 0; i < texts.count(); ++i)
            if (texts.localeId(i) == locale) {
                texts.setLanguage(i);
                return;
            }
        FAIL() << "no language " << locale;
    }

    // A service of the test's own, installed as the page's; with a region
    // list it knows three regions. Its servers are the loopback server's
    // when there is one, else none (every attempt fails with status 5).
    std::shared_ptr<CMainJamTransfer> makeService(bool withRegions, navtest::LoopbackHttpServer* server = nullptr) {
        const std::string folder = (app.path() / (withRegions ? "with" : "without")).string();
        std::filesystem::create_directories(folder);
        if (withRegions) app.write((withRegions ? "with/" : "without/") + std::string("regions.list"), kRegionList);
        CMainJamTransfer::Config config;
        if (server) {
            for (int i = 0; i < CMainJamTransfer::kHostCount; ++i)
                config.servers.push_back(CString::fromBytes(server->url("")));
            config.regionsServer = CString::fromBytes(server->url(""));
        }
        CMainJamTransfer::Hooks hooks;
        hooks.folder = folder;
        hooks.localNow = [] { return int64_t(1700000000); };
        hooks.connection = [this]() -> CMainConnectionManager& { return manager; };
        hooks.holder = [this] { return holder; };
        hooks.waitAppReady = [](const std::function<bool()>& stopped) { return !stopped(); };
        hooks.stopWaitMs = 60000;
        auto made = CMainJamTransfer::create(config, hooks);
        return made;
    }
    void install(const std::shared_ptr<CMainJamTransfer>& s) {
        service = s;
        set_jam_page_sources(service, settings.get());
    }

    CString text(const char* id) {
        TextId handle = nullptr;
        make_text_id(handle, id);
        return text_id_string(handle);
    }

    navtest::TempDir app;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    CProfile profile;
    std::unique_ptr<JamSettings> settings;
    CMainConnectionManager manager{CMainConnectionManager::kSystem};
    navcore::Shared_ptr<navcore::Jam_table_ref> holder{new navcore::Jam_table_ref};
    std::shared_ptr<CMainJamTransfer> service;
    RedrawRecorder redraws;
};

inline void expectRect(const CRectF& actual, const CRectF& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-4) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-4) << what;
}

}  // namespace jampage
