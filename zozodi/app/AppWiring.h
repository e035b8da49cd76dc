#pragma once
// What the application object builds on: where it finds classes, the
// factories of the frames its screens hold and the subsystems its start
// and close call. One process-wide record; the defaults are the program's.
// Tests replace members (a class source of their own, a recording
// stand-in) and put the record back afterwards; a test never registers a
// class under a real key.
//
// A factory that is empty belongs to a screen part whose subsystem is not
// built yet: its frame is left out (the table in AppRoots.cpp lists where
// each goes), and the subsystem that builds it sets it here.
#include <cstdint>
#include <functional>
#include <memory>

#include "zozodi/base/CString.h"
#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrame.h"
#include "zozodi/framework/ICustomButtonHost.h"
#include "zozodi/graphics/CRectF.h"

namespace zozodi {

class CRunnable;
class CThread;

// Looks a class up by its key; null when no such class is registered.
using AppClassSource = std::function<const CClassInfo*(const char* key)>;

// What a frame factory is given.
struct AppFrameArgs {
    CRectF rect;
    // The map drawer, for frames that draw over the map.
    CRefPtr<CDrawer> mapDrawer;
    // The map scaler's drawer option: 1 on the map screen, 0 elsewhere.
    int32_t drawerOption = 0;
    // The application object's custom-button host field, for the bar.
    ICustomButtonHost** customButtonHost = nullptr;
    // Where the factory looks up the classes it builds by key.
    const AppClassSource* classes = nullptr;
};

// A frame; empty when there is nothing to show (a route restore banner
// without a route to restore) or the frame's classes are not there.
using AppFrameFactory = std::function<CRefPtr<CFrame>(const AppFrameArgs&)>;
// A root built whole by its subsystem (screen rectangle, background drawer).
using AppRootFactory = std::function<CRefPtr<CRootFrame>(const CRectF&, const CRefPtr<CDrawer>&)>;

struct AppFrameFactories {
    // The map screen, in its order.
    AppFrameFactory menuButton;           // built here: CreateMenuButton
    AppFrameFactory clockPanel;           // createClockPanel
    AppFrameFactory userFunctionsButton;  // createUserFunctionsButton
    AppFrameFactory jamPanel;             // createJamPanel
    AppFrameFactory mapScaler;            // createMapScaler
    AppFrameFactory routerInformer;       // createRouterInformer
    AppFrameFactory contextMenu;          // createContextMenu
    AppFrameFactory routeRestore;         // createRouteRestore
    AppFrameFactory customButtonBar;      // createCustomButtonBar
    AppFrameFactory emergingMenu;         // createEmergingMenu
    // The other screens.
    AppFrameFactory keyboard;             // createKeyboard
    AppFrameFactory routingContextMenu;   // createRoutingContextMenu
    AppFrameFactory routeTab;             // createRouteTab
    AppFrameFactory curveEditor;          // create_curve_editor_frame
    AppRootFactory locationManagerRoot;   // createLocationManagerRoot
};

// The subsystems the application object's start and close call.
struct AppServices {
    std::function<void(uint8_t)> setVoiceVolume;
    std::function<void(int)> setLanguage;
    // Seconds; 0 or less stops the settings autosave.
    std::function<void(double)> setSettingsAutosavePeriod;
    // The settings autosave period the start asks for.
    std::function<double()> settingsAutosavePeriod;
    // The bookmark store ("AppInit", after the settings autosave): opened
    // (the old bookmarks imported first), autosaved (seconds; 0 or less
    // stops it and waits for the thread), and then handed to the map's
    // context menu, which can store nothing before. The close saves it;
    // false when the save failed.
    std::function<void()> openBookmarks;
    std::function<void(double)> setBookmarksAutosaveInterval;
    std::function<void()> installBookmarkStore;
    std::function<bool()> saveBookmarks;
    // The track recorder ("AppInit", after the bookmarks): the tracks of
    // the "tracks" folder loaded, then the autosave (seconds; 0 stops it
    // and waits for the thread). The close saves every track (false when a
    // write failed) and stops the recording, which writes its tail.
    std::function<void()> loadTracks;
    std::function<void(int)> setTracksAutosaveInterval;
    std::function<bool()> saveTracks;
    std::function<void()> stopTrackRecording;
    // A reference to the shared watcher that hands map changes to the
    // traffic service (made on first use); held for the object's life.
    std::function<std::shared_ptr<void>()> trafficMapWatcher;
    // The on-screen keyboard: its layouts read from "default.layout", and
    // its key look copied from the theme.
    std::function<void()> loadKeyboardLayouts;
    std::function<void()> copyKeyboardStyle;
    // The address search's watcher that makes its result stores let go of
    // the engine's cursors before a map goes; held for the object's life.
    std::function<std::shared_ptr<void>()> searchStoresWatcher;
    // The traffic-status listener that starts and stops the track upload,
    // registered with the traffic service; letting go of it removes it.
    // Held from the object's construction to its end.
    std::function<std::shared_ptr<void>()> trackUploadSwitch;
    // Hands the user's traffic options to the traffic service ("AppInit").
    std::function<void()> configureTraffic;
    // Whether the track-upload worker is marked running, and its bounded
    // stop (at most a second), which the close calls before the maps go.
    std::function<bool()> trackUploadRunning;
    std::function<void()> stopTrackUpload;
    std::function<bool()> locationRunning;
    // Stops the position provider; `keepActive` starts it again next time.
    std::function<void(bool)> stopLocation;
    // Stops and joins the address search's workers; later requests are
    // dropped. The close calls it before the maps go.
    std::function<void()> stopSearchWorkers;
    std::function<void()> closeMaps;
    std::function<void()> saveRouteHints;
    // Starts a thread as CThread::create does; null when it cannot.
    std::function<CThread*(CRunnable*, const CString&, bool, int, int)> startThread;
    // Whether the start's memory-status probe writes its lines.
    std::function<bool()> memoryStatsOn;
};

struct AppWiring {
    AppClassSource classes;
    AppFrameFactories frames;
    AppServices services;

    // The program's: the class registry, the factories that exist, the
    // program's subsystems.
    static AppWiring program();
};

// The process-wide record, the program's until someone replaces it.
AppWiring& appWiring();

}  // namespace zozodi
