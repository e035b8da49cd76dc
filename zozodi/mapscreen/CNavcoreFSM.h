#pragma once
// "zozodi.fsm.frame.map": the map screen's state machine. It switches
// between navigation and browse, and at every activation of the map root
// re-applies the view mode and the brightness, says the application is
// ready and offers to restore the last route. It follows the open map and
// the position (the engine host) and the user's view mode and day/night
// choice (MainSettings): in automatic mode the day or night colours follow
// the sun at the current position, checked when a map opens, on the first
// valid fix, on position updates at most once a minute and once a minute
// by the repeater event. It also takes screenshots of the map.
//
// Threads: everything runs on "MainThread". The engine host tells its
// listeners on the thread that opens the map or on its GPS thread: the
// machine's listener only posts the code to the main queue, where the
// machine acts on it, so the colour schemes and the view change on one
// thread only.
//
// One repeater at most is ever pending: switching to automatic posts it
// only when none is queued, and a switch away lets it lapse at its next
// firing.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "zozodi/base/CDateTime.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/graphics/CPointF.h"
#include "zozodi/host/IMapDatasetListener.h"
#include "zozodi/location/CLocationFix.h"

namespace zozodi {

class CMapDataset;
class CMapZoomEvent;
class CNav2DState;
class CNavcoreDrawer;
class ColorSettingsList;
class MapSettings;

class CNavcoreFSM : public CFrameFSM, public IMapDatasetListener, public MainSettingsListener {
    ZOZODI_CLASS(CNavcoreFSM)
public:
    static constexpr uint32_t kDayNightPeriodMs = 60000;
    static constexpr const char* kRouteRestoreEvent = "zozodi.event.route.restore.delay";

    // What the machine reads from its surroundings; every empty entry is
    // the program's own. Tests hand in theirs.
    struct Sources {
        MainSettings* settings = nullptr;
        ColorSettingsList* schemes = nullptr;
        // The engine host it listens to.
        CMapDataset* host = nullptr;
        // The queue the host's notices and the route-restore offer go to.
        CEventQueue* mainQueue = nullptr;
        // The map drawer when the frame has none.
        std::function<CNavcoreDrawer*()> drawer;
        std::function<CLocationFix()> fix;
        // Kind of the current location provider (1: a live receiver).
        std::function<int()> providerKind;
        // The device configuration's "UseLocalTimeForDayNightSwitch".
        std::function<bool()> useLocalTime;
        std::function<MapSettings*()> activeMap;
        std::function<CDateTime()> utcNow;
        // Milliseconds for the one-minute spacing of position checks; the
        // root queue's clock when empty.
        std::function<int64_t()> clock;
        // Makes objects by class key (the route-restore offer).
        std::function<CObject*(const char*)> buildByName;
        // Writes the screenshot for a point (latitude, longitude).
        std::function<bool(CPointF)> screenshot;
    };

    CNavcoreFSM();
    explicit CNavcoreFSM(Sources sources);
    ~CNavcoreFSM() override;

    void handle(CRefPtr<CEvent>& event) override;
    void getInitialState(CRefPtr<CFSMState>& state) override;
    // Also installs the machine for the repeater, the blinking cursor, the
    // position question, the bookmark and the screenshot.
    void attachToRoot(const CRefPtr<CRootFrame>& root) override;
    void detachFromRoot(const CRefPtr<CRootFrame>& root) override;

    // Shows the night (true) or day colours.
    void setDayNight(bool night);
    // Decides day or night at the latest valid fix, else at the active
    // map's stored position by the UTC clock when allowed; true when it
    // decided (and applied it).
    bool detectDayNightMode();

    // IMapDatasetListener (any thread): posts the code to the main queue.
    void onMapDatasetEvent(int32_t event) override;
    // MainSettingsListener: the view mode (1: 3D) and the day/night mode.
    void view3DChanged(int mode) override;
    void dayNightModeChanged(int mode) override;

    // The main-thread half of a host notice.
    void onMapDatasetNotice(int32_t event);

    bool autoDayNight() const { return m_bAutoDayNight; }
    bool forceDayNight() const { return m_bForceDayNight; }
    int dayNightMode() const { return m_DayNightMode; }
    bool repeaterPending() const { return m_bRepeaterPending; }
    // The frame's map drawer, else the one the sources name; may be null.
    CNavcoreDrawer* mapDrawer() const;

private:
    void activate();
    void onRepeater();
    void captureScreen();
    void onMapZoom(const CMapZoomEvent& zoom);
    void postRepeater(uint32_t delayMs);
    int64_t now() const;
    MainSettings& settings() const { return *m_Sources.settings; }
    ColorSettingsList& schemes() const { return *m_Sources.schemes; }

    Sources m_Sources;
    int32_t m_DayNightMode = MainSettings::kAutomatic;
    bool m_bAutoDayNight = false;
    int64_t m_LastDayNightCheck = 0;
    bool m_bForceDayNight = true;
    bool m_bRepeaterPending = false;
    // The navigation page, which follows the positions; told of a pause
    // of the position dispatch whichever page is current.
    CRefPtr<CNav2DState> m_Navigation;
    // Cleared when the machine goes: a notice still queued finds no one.
    std::shared_ptr<std::atomic<CNavcoreFSM*>> m_Self;
};

}  // namespace zozodi
