#include "zozodi/app/AppWiring.h"

#include <mutex>

#include "zozodi/app/AppRoots.h"
#include "zozodi/base/CThread.h"
#include "zozodi/bookmarks/CBookmarks.h"
#include "zozodi/bookmarks/SearchResultBookmarks.h"
#include "zozodi/bookmarks/CTrackRecorder.h"
#include "zozodi/device/CVoiceGuidance.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/DeveloperProps.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/locationscreens/LocationManagerRoot.h"
#include "zozodi/mapscreen/CClockPanelFSM.h"
#include "zozodi/mapscreen/CCustomBtnBarFSM.h"
#include "zozodi/mapscreen/CEmergingMenuFSM.h"
#include "zozodi/mapscreen/CJamPanel.h"
#include "zozodi/mapscreen/CMapScalerFSM.h"
#include "zozodi/mapscreen/CMapScreenButtons.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/mapscreen/CRouterInformer.h"
#include "zozodi/online/CJamMapChanging.h"
#include "zozodi/online/CMainJamTransfer.h"
#include "zozodi/online/CMainTrackTransfer.h"
#include "zozodi/online/CTrackUploadStarter.h"
#include "zozodi/online/OnlineServices.h"
#include "zozodi/online/JamSettings.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/routescreens/ContextMenuRoute.h"
#include "zozodi/routescreens/ContextMenus.h"
#include "zozodi/routescreens/RouteRestore.h"
#include "zozodi/routescreens/RouteTab.h"
#include "zozodi/search/CKeyboardFSM.h"
#include "zozodi/search/KeyboardKeyStyle.h"
#include "zozodi/search/KeyboardLayouts.h"
#include "zozodi/search/SearchStoresWatcher.h"
#include "zozodi/search/SearchWorker.h"
#include "zozodi/settings/CAutoScalePage.h"

namespace zozodi {

namespace {

// One watcher while anyone holds it; made again after the last let go.
std::shared_ptr<void> sharedTrafficMapWatcher() {
    static std::mutex lock;
    static std::weak_ptr<CJamMapChanging> shared;
    std::lock_guard<std::mutex> guard(lock);
    std::shared_ptr<CJamMapChanging> watcher = shared.lock();
    if (!watcher) {
        watcher = std::make_shared<CJamMapChanging>(CMapDataset::instance(), CMainJamTransfer::instance(),
                                                    JamSettings::instance());
        shared = watcher;
    }
    return watcher;
}

// The switch keeps both services alive while it is registered, so that
// its removal never reaches a service that has gone.
std::shared_ptr<void> programTrackUploadSwitch() {
    std::shared_ptr<CMainJamTransfer> traffic = CMainJamTransfer::instancePtr();
    std::shared_ptr<CMainTrackTransfer> track = CMainTrackTransfer::instancePtr();
    CTrackUploadStarter* starter = new CTrackUploadStarter(*traffic, *track);
    return std::shared_ptr<void>(starter, [traffic, track](void* p) { delete static_cast<CTrackUploadStarter*>(p); });
}

}  // namespace

AppWiring AppWiring::program() {
    AppWiring wiring;
    wiring.classes = [](const char* key) { return findClass(key); };

    // The frames whose subsystems exist; the others stay empty until their
    // subsystems set them (AppRoots.cpp lists where each goes).
    AppFrameFactories& f = wiring.frames;
    f.menuButton = CreateMenuButton;
    f.clockPanel = [](const AppFrameArgs& args) { return createClockPanel(args.rect); };
    f.userFunctionsButton = [](const AppFrameArgs& args) { return createUserFunctionsButton(args.rect); };
    f.jamPanel = [](const AppFrameArgs& args) { return createJamPanel(args.rect); };
    f.mapScaler = [](const AppFrameArgs& args) {
        CRefPtr<CNavcoreDrawer> map;
        assignCast(map, args.mapDrawer);
        return createMapScaler(args.rect, map, args.drawerOption != 0);
    };
    f.contextMenu = [](const AppFrameArgs& args) { return createContextMenu(args.rect); };
    // The search and bookmark screens' routing menu, there once those screens are.
    f.routingContextMenu = [](const AppFrameArgs& args) { return createRoutingContextMenu(args.rect); };
    f.routeRestore = [](const AppFrameArgs& args) { return createRouteRestore(args.rect); };
    // The route screen's panel of the plan's points beside its map.
    f.routeTab = [](const AppFrameArgs& args) { return createRouteTab(args.rect); };
    // The GPS source screen, behind the main menu's "T_ID_GPS".
    f.locationManagerRoot = createLocationManagerRoot;
    // The on-screen keyboard of the typing screens, hidden until they show it.
    f.keyboard = [](const AppFrameArgs& args) { return createKeyboardFrame(args.rect); };
    // The bar's button list goes to the application object's host field,
    // through which the remote commands reach it on the main thread.
    f.customButtonBar = [](const AppFrameArgs& args) {
        return createCustomButtonBar(args.rect, args.customButtonHost);
    };
    f.emergingMenu = [](const AppFrameArgs& args) {
        CRefPtr<CNavcoreDrawer> map;
        assignCast(map, args.mapDrawer);
        return createEmergingMenu(args.rect, map);
    };

    // The route progress strips of the map and route screens.
    f.routerInformer = [](const AppFrameArgs& args) {
        CRefPtr<CNavcoreDrawer> map;
        assignCast(map, args.mapDrawer);
        return createRouterInformer(args.rect, map);
    };

    // The auto-scale page's curve editor, over its graph area.
    f.curveEditor = [](const AppFrameArgs& args) { return create_curve_editor_frame(args.rect); };

    AppServices& s = wiring.services;
    s.setVoiceVolume = [](uint8_t volume) { CVoiceGuidance::instance().setVolume(volume); };
    s.setLanguage = [](int index) { CStrResMgr::instance().setLanguage(index); };
    s.setSettingsAutosavePeriod = [](double seconds) { CProfile::instance().setAutosavePeriod(float(seconds)); };
    // 120 s unless the developer options shorten it.
    s.settingsAutosavePeriod = [] { return developerOptions().m_SettingsAutosavePeriod; };
    s.openBookmarks = [] { CBookmarks::instance().open(CString("bookmarks.db")); };
    s.setBookmarksAutosaveInterval = [](double seconds) { CBookmarks::instance().setAutosaveInterval(float(seconds)); };
    s.installBookmarkStore = [] {
        set_context_menu_bookmark_store(
            [](const CString& name, RoutePoint place) { return bool(CBookmarks::instance().add(place, name)); });
        // The address search's Add bookmark keeps its bookmarks here too.
        set_result_bookmarks(&search_result_bookmarks());
    };
    s.saveBookmarks = [] { return CBookmarks::instance().save(); };
    s.loadTracks = [] { CTrackRecorder::instance().loadTracks(); };
    s.setTracksAutosaveInterval = [](int seconds) { CTrackRecorder::instance().setAutosaveInterval(seconds); };
    s.saveTracks = [] { return CTrackRecorder::instance().saveAll(); };
    s.stopTrackRecording = [] { CTrackRecorder::instance().stopRecording(); };
    s.trafficMapWatcher = sharedTrafficMapWatcher;
    s.loadKeyboardLayouts = [] { KeyboardLayouts::instance().load(CString("default.layout"), 1); };
    s.copyKeyboardStyle = copy_theme_to_keyboard_key_style;
    s.searchStoresWatcher = [] { return std::make_shared<CSearchStoresWatcher>(CMapDataset::instance()); };
    s.trackUploadSwitch = programTrackUploadSwitch;
    s.configureTraffic = [] { configureTrafficService(JamSettings::instance(), CMainJamTransfer::instance()); };
    s.stopSearchWorkers = [] { stop_search_workers(); };
    s.trackUploadRunning = [] { return CMainTrackTransfer::instance().isRunning(); };
    s.stopTrackUpload = [] { CMainTrackTransfer::instance().stop(); };
    s.locationRunning = [] { return CLocationManager::instance().isRunning(); };
    s.stopLocation = [](bool keepActive) { CLocationManager::instance().stop(keepActive); };
    s.closeMaps = [] { CMapDataset::instance().close(); };
    s.saveRouteHints = [] { CRouterMain::instance().saveRouteHints(); };
    s.startThread = [](CRunnable* runnable, const CString& name, bool selfDeleting, int level, int stack) {
        return CThread::create(runnable, name, selfDeleting, level, stack);
    };
    s.memoryStatsOn = [] { return developerOptions().m_bLogMemoryStats; };
    return wiring;
}

AppWiring& appWiring() {
    static AppWiring wiring = AppWiring::program();
    return wiring;
}

}  // namespace zozodi
