#pragma once
// "zozodi.eventhandler.baseapp.test_navcore": the navigator's application
// object, the one the shell creates. Once the start-up machine has run,
// init() applies the stored sound and language, makes the shared map and
// haze drawers, builds every screen whose subsystem is there (AppRoots.h)
// and returns the map-opening screen; the thread "AppInit" starts what may
// take time (the settings autosave) beside it. onClose() stops the
// services and keeps what must survive for the next start.
//
// The custom-button operations come from the remote control, run on the
// main thread (the app command host), and go to the map screen's
// custom-button bar once it is there.
#include <memory>
#include <mutex>

#include "zozodi/app/AppWiring.h"
#include "zozodi/base/CRunnable.h"
#include "zozodi/framework/CBaseApp.h"

namespace zozodi {

class REvezOdidevuZuz : public CBaseApp, public CRunnable {
    ZOZODI_CLASS(REvezOdidevuZuz)
public:
    static constexpr const char* classKey = "zozodi.eventhandler.baseapp.test_navcore";
    static constexpr const char* initThreadName = "AppInit";
    static constexpr int initThreadStack = 0x40000;

    // Registers the track-upload switch with the traffic service.
    REvezOdidevuZuz();
    // Removes the track-upload switch from the traffic service, flushes the
    // log sinks (whatever the run wrote is on disk), then lets the traffic
    // map-change watcher go.
    ~REvezOdidevuZuz() override;

    CRefPtr<CRootFrame> init() override;
    void onClose() override;
    bool addCustomButton(const CCustomButtonDesc& button) override;
    bool addCustomButton(const CString& buttonId, const CString& text) override;
    void removeCustomButton(const CString& buttonId) override;

    // The "AppInit" thread.
    int run() override;

    // The custom-button bar's host; the bar's factory fills it.
    ICustomButtonHost* customButtonHost() const { return m_pCustomButtonHost; }
    void setCustomButtonHost(ICustomButtonHost* host) { m_pCustomButtonHost = host; }

    // The shared drawers init() made (empty before).
    const CRefPtr<CDrawer>& mapDrawer() const { return m_MapDrawer; }
    const CRefPtr<CDrawer>& hazeDrawer() const { return m_HazeDrawer; }

private:
    // Starts the settings autosave unless the application has closed.
    void startSettingsAutosave();
    // Opens the bookmark store, starts its autosave and hands it to the
    // map's context menu, unless the application has closed.
    void openBookmarks();
    // Loads the tracks and starts their autosave, unless the application
    // has closed.
    void loadTracks();

    ICustomButtonHost* m_pCustomButtonHost = nullptr;
    // "AppInit" may come late: a close before it keeps the autosaves stopped
    // and the bookmark store closed.
    std::mutex m_AutosaveLock;
    bool m_bClosed = false;
    CRefPtr<CDrawer> m_MapDrawer;
    CRefPtr<CDrawer> m_HazeDrawer;
    // Starts and stops the track upload as the traffic service goes.
    std::shared_ptr<void> m_TrackUploadSwitch;
    // The traffic service's map-change watcher, from init on.
    std::shared_ptr<void> m_TrafficMapWatcher;
    std::shared_ptr<void> m_SearchStoresWatcher;
};

}  // namespace zozodi
