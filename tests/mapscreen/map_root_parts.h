#pragma once
// The map screen as the program puts it together, for tests that drive it
// whole: the root over the map drawer, the navigation machine, and the
// browse view's and the machine's sources pointing at the test (the day
// scheme in 2D with the map unturned; by default no position provider and
// no fix).
// A fixture takes these parts with its own base fixture and builds them in
// its SetUp, once the program folder and the settings store exist.
#include <functional>
#include <memory>

#include "mapscreen/paint_context.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/host/MapSettings.h"
#include "zozodi/mapscreen/CAutoSwitchBrowse2DState.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/mapscreen/CNavcoreFSM.h"
#include "zozodi/mapscreen/CNavcoreRoot.h"
#include "zozodi/mapscreen/NavViewSettings.h"

namespace mapscreentest {

struct MapRootParts {
    struct Options {
        zozodi::CProfile* profile = nullptr;
        zozodi::ColorSettingsList* schemes = nullptr;
        int64_t (*clock)() = nullptr;  // the root queue's clock
        zozodi::CRectF rect;
        navcore::Map_point position;    // where the map looks, and the position
        std::function<bool()> mapOpen;  // the map drawer renders only while true
        // What the browse view asks of the location; empty: no provider runs
        // and there is no fix.
        std::function<bool()> locationRunning;
        std::function<zozodi::CLocationFix()> fix;
    };

    // The map is drawn and rendered once, at scale 10000 with the anchor at
    // (0.5, 0.75), before the machine starts.
    void buildMapRoot(const Options& s) {
        using namespace zozodi;
        settings = std::make_unique<MainSettings>(*s.profile);
        settings->setDayNightMode(MainSettings::kDay);
        settings->setView3D(0);
        mapRecord = std::make_unique<MapSettings>(*s.profile);
        mapRecord->m_Rotation.set(0);
        position = s.position;

        saved = browse_sources();
        BrowseSources& b = browse_sources();
        b.locationRunning = s.locationRunning ? s.locationRunning : [] { return false; };
        b.fix = s.fix ? s.fix : [] { return CLocationFix(); };
        b.position = [this] { return position; };
        b.heading = [] { return 0.0f; };
        b.activeMap = [this] { return mapRecord.get(); };
        b.mainQueue = [this] { return &mainQueue; };

        root = new CNavcoreRoot(s.clock);
        root->setRect(s.rect);
        map = new CNavcoreDrawer;
        map->view().mapOpen = s.mapOpen;
        root->setDrawer(CRefPtr<CDrawer>(map.get()));
        map->view().setView(position, 10000, 0, false);
        map->view().setAnchor(0.5f, 0.75f);
        map->draw(s.rect, gc);
        map->view().doRender(-1);

        CNavcoreFSM::Sources sources;
        sources.settings = settings.get();
        sources.schemes = s.schemes;
        sources.mainQueue = &mainQueue;
        sources.fix = [] { return CLocationFix(); };
        sources.providerKind = [] { return 2; };
        sources.useLocalTime = [] { return true; };
        sources.activeMap = [this] { return mapRecord.get(); };
        sources.buildByName = [](const char*) { return nullptr; };
        sources.screenshot = [](zozodi::CPointF) { return false; };
        fsm = new CNavcoreFSM(sources);
        fsm->start();
        root->setFSM(CRefPtr<CFrameFSM>(fsm.get()));
    }

    // Ends a drag, takes the machine down before the root and the map, lets
    // the main queue deliver what the leave posted and gives the browse view
    // its sources back. The settings records stay.
    void tearDownMapRoot() {
        using namespace zozodi;
        if (map->dragging()) map->endDrag();
        root->setFSM(CRefPtr<CFrameFSM>());
        fsm.reset();
        root.reset();
        map.reset();
        mainQueue.dispatch();
        browse_sources() = saved;
    }

    // Twice: what the first pass posts (the leave's hiding of the menu) is
    // delivered too.
    void dispatch() {
        root->queue().dispatch();
        root->queue().dispatch();
    }

    PaintContext gc;
    zozodi::CEventQueue mainQueue;
    std::unique_ptr<zozodi::MainSettings> settings;
    std::unique_ptr<zozodi::MapSettings> mapRecord;
    zozodi::BrowseSources saved;
    zozodi::CRefPtr<zozodi::CNavcoreRoot> root;
    zozodi::CRefPtr<zozodi::CNavcoreDrawer> map;
    zozodi::CRefPtr<zozodi::CNavcoreFSM> fsm;
    navcore::Map_point position;
};

}  // namespace mapscreentest
