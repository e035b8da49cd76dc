#include "zozodi/app/REvezOdidevuZuz.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/log_sinks.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/app/AppRoots.h"
#include "zozodi/device/CAboutBox.h"
#include "zozodi/framework/CMemoryStatusLogger.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/mapscreen/CHazeDrawer.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(REvezOdidevuZuz, CBaseApp, "zozodi.eventhandler.baseapp.test_navcore")

namespace {

CRefPtr<CDrawer> drawerOf(const AppClassSource& classes, const char* key) {
    const CClassInfo* record = classes ? classes(key) : nullptr;
    CRefPtr<CDrawer> drawer;
    if (record) assignCast(drawer, record->createInstance());
    return drawer;
}

}  // namespace

REvezOdidevuZuz::REvezOdidevuZuz() {
    const AppServices& services = appWiring().services;
    if (services.trackUploadSwitch) m_TrackUploadSwitch = services.trackUploadSwitch();
}

REvezOdidevuZuz::~REvezOdidevuZuz() {
    // Never called again once removed, also by a traffic worker that runs on.
    m_TrackUploadSwitch.reset();
    platform::flush_log_sinks();
    m_TrafficMapWatcher.reset();
    m_SearchStoresWatcher.reset();
}

CRefPtr<CRootFrame> REvezOdidevuZuz::init() {
    const AppWiring& wiring = appWiring();
    const AppServices& services = wiring.services;
    std::unique_ptr<CMemoryStatusLogger> probe = std::make_unique<CMemoryStatusLogger>(
        "REvezOdidevuZuz::init", services.memoryStatsOn ? services.memoryStatsOn() : false);
    probe->log();
    probe->log();

    // The services that may take time start beside the screens. When the
    // thread cannot start, the settings autosave, which keeps the user's
    // changes safe, starts here; the rest waits for the next start.
    CThread* initThread =
        services.startThread ? services.startThread(this, CString(initThreadName), true, 0, initThreadStack) : nullptr;
    if (!initThread) {
        platform::log_printf("REvezOdidevuZuz::init: the thread %s did not start; the settings autosave starts here",
                             initThreadName);
        startSettingsAutosave();
    }

    MainSettings& settings = MainSettings::instance();
    const int stored = std::clamp(settings.getVolume(), 0, 255);
    if (services.setVoiceVolume) services.setVoiceVolume(uint8_t(settings.getSoundOff() ? 0 : stored));
    if (services.setLanguage) services.setLanguage(settings.getLanguage());
    probe->log();
    // The on-screen keyboard's layouts ("default.layout", "Ru" current) and
    // its key look from the theme.
    if (services.loadKeyboardLayouts) services.loadKeyboardLayouts();
    if (services.copyKeyboardStyle) services.copyKeyboardStyle();
    probe->log();

    m_MapDrawer = drawerOf(wiring.classes, "zozodi.drawer.navcore");
    // The opened map's id reaches the traffic service, which starts with a
    // map when the user left it on.
    if (services.trafficMapWatcher) m_TrafficMapWatcher = services.trafficMapWatcher();
    if (services.searchStoresWatcher) m_SearchStoresWatcher = services.searchStoresWatcher();
    probe->log();

    CRefPtr<CHazeDrawer> haze;
    assignCast(haze, drawerOf(wiring.classes, "zozodi.background.drawer.haze"));
    if (haze) haze->setBackground(m_MapDrawer);
    m_HazeDrawer = CRefPtr<CDrawer>(haze.get());
    probe->log();

    if (CRefPtr<CRootFrame> fileOpen = findRoot(wiring.classes ? wiring.classes("zozodi.file_open.root") : nullptr))
        fileOpen->setDrawer(m_HazeDrawer);
    probe->log();

    const AppLayout layout(rect().width, rect().height);
    AppRootContext context;
    context.wiring = &wiring;
    context.layout = &layout;
    context.mapDrawer = m_MapDrawer;
    context.hazeDrawer = m_HazeDrawer;
    context.customButtonHost = &m_pCustomButtonHost;
    context.rootDone = [&probe] { probe->log(); };
    build_app_roots(*this, context);
    // The shell's own About box, for where the system's message box cannot open.
    addRoot(CRefPtr<CRootFrame>(new CAboutRoot()));

    CRefPtr<CRootFrame> first = findRoot(wiring.classes ? wiring.classes("zozodi.map_open.root") : nullptr);
    if (!first) first = findRoot(wiring.classes ? wiring.classes("zozodi.root.navcore") : nullptr);
    if (!first) platform::log_printf("REvezOdidevuZuz::init: neither the map-opening nor the map screen is there");
    // The first screen comes up without a change of root, which would ask
    // for the repaint.
    SetNeedsDisplay();
    CMemoryStatusLogger::finish(probe);
    return first;
}

void REvezOdidevuZuz::startSettingsAutosave() {
    const AppServices& services = appWiring().services;
    std::lock_guard<std::mutex> guard(m_AutosaveLock);
    if (m_bClosed || !services.setSettingsAutosavePeriod || !services.settingsAutosavePeriod) return;
    services.setSettingsAutosavePeriod(services.settingsAutosavePeriod());
}

int REvezOdidevuZuz::run() {
    const AppServices& services = appWiring().services;
    // The user's traffic options, before a map opened with the service on
    // starts it.
    if (services.configureTraffic) services.configureTraffic();
    startSettingsAutosave();
    openBookmarks();
    loadTracks();
    return 0;
}

void REvezOdidevuZuz::openBookmarks() {
    const AppServices& services = appWiring().services;
    // Held through the opening: a close that comes meanwhile waits for it,
    // and then saves what the user added.
    std::lock_guard<std::mutex> guard(m_AutosaveLock);
    if (m_bClosed) return;
    if (services.openBookmarks) services.openBookmarks();
    if (services.setBookmarksAutosaveInterval) services.setBookmarksAutosaveInterval(300.0);
    // The map's context menu stores bookmarks only into an opened store.
    if (services.installBookmarkStore) services.installBookmarkStore();
    platform::log_printf("REvezOdidevuZuz::run: the bookmark store is open");
}

void REvezOdidevuZuz::loadTracks() {
    const AppServices& services = appWiring().services;
    std::lock_guard<std::mutex> guard(m_AutosaveLock);
    if (m_bClosed) return;
    if (services.loadTracks) services.loadTracks();
    if (services.setTracksAutosaveInterval) services.setTracksAutosaveInterval(300);
}

void REvezOdidevuZuz::onClose() {
    const AppServices& services = appWiring().services;
    // Later button requests find no bar.
    m_pCustomButtonHost = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_AutosaveLock);
        m_bClosed = true;
        // The autosave has ended before the last save runs.
        if (services.setBookmarksAutosaveInterval) services.setBookmarksAutosaveInterval(-1.0);
        if (services.saveBookmarks && !services.saveBookmarks())
            platform::log_printf("REvezOdidevuZuz::onClose: the bookmarks could not be saved");
        if (services.setSettingsAutosavePeriod) services.setSettingsAutosavePeriod(-1.0);
    }
    // Started again at the next start.
    if (services.locationRunning && services.locationRunning() && services.stopLocation) services.stopLocation(true);
    // The upload's worker ends (a bounded wait) before the maps close.
    if (services.trackUploadRunning && services.trackUploadRunning() && services.stopTrackUpload)
        services.stopTrackUpload();
    // No search runs on a map that is closing.
    if (services.stopSearchWorkers) services.stopSearchWorkers();
    if (services.closeMaps) services.closeMaps();
    // The next start offers the route again.
    if (services.saveRouteHints) services.saveRouteHints();
    // The tracks, once no fix comes any more: the autosave ends before the
    // last save, and stopping writes the recording's tail.
    {
        std::lock_guard<std::mutex> guard(m_AutosaveLock);
        if (services.setTracksAutosaveInterval) services.setTracksAutosaveInterval(0);
        if (services.saveTracks && !services.saveTracks())
            platform::log_printf("REvezOdidevuZuz::onClose: a track could not be saved");
        if (services.stopTrackRecording) services.stopTrackRecording();
    }
    // The settings themselves are saved when the window goes.
}

bool REvezOdidevuZuz::addCustomButton(const CCustomButtonDesc& button) {
    ICustomButtonHost* host = m_pCustomButtonHost;
    if (!host) return false;
    return host->addButton(button, button.insertBefore) != -1;
}

bool REvezOdidevuZuz::addCustomButton(const CString& buttonId, const CString& text) {
    CCustomButtonDesc button;
    button.id = buttonId;
    button.text = text;
    return addCustomButton(button);
}

void REvezOdidevuZuz::removeCustomButton(const CString& buttonId) {
    if (ICustomButtonHost* host = m_pCustomButtonHost) host->removeButton(buttonId);
}

}  // namespace zozodi
