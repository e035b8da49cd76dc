#pragma once
// "zozodi.frame.state.jamsettings.main": the traffic settings page. Its
// enter, leave and re-enter are one handler that acts on the class of the
// event, so that the page works the same under its own root (the root
// events) and inside the settings screen ("zozodi.event.settings.jams" and
// "zozodi.event.settings.back").
//
// Option changes go into the traffic options and to the service 5000 ms
// after the last change (the shared update event), at once when the page
// is left or the service button is pressed.
//
// The service tells its listeners on its worker thread. The page's listener
// only copies what the page shows from the service and posts it to the main
// queue; the page applies it on "MainThread", where it paints. Progress
// reports are merged: one notice waits at a time and carries the latest
// count.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/online/CMainJamTransfer.h"
#include "zozodi/online/IJamTransferListener.h"

namespace zozodi {

class CJamSettingsMainDrawer;

class CJamSettingsMainState : public CFrameState, public IJamTransferListener {
    ZOZODI_CLASS(CJamSettingsMainState)
public:
    // What the page shows of the service, copied when it told its listeners.
    struct ServiceCopy {
        bool running = false;
        int32_t state = 0;
        int32_t status = 0;
        uint32_t receivedBytes = 0;
        uint32_t lastSize = 0;
        CMainJamTransfer::StatusInfo info;
        std::vector<CMainJamTransfer::Region> regions;  // with code 2 only
        static ServiceCopy of(const CMainJamTransfer& service, bool withRegions);
    };
    // The indexes of scheduleApply.
    enum Option : int32_t { regionOption = 0, freeJamsOption = 1, periodOption = 2 };

    CJamSettingsMainState();
    // Still listening (the root torn down without a leave): stops.
    ~CJamSettingsMainState() override;

    void enter(CRefPtr<CEvent>& event) override { reenter(event); }
    void leave(CRefPtr<CEvent>& event) override { reenter(event); }
    void onReenter(CRefPtr<CEvent>& event) override { reenter(event); }
    void reenter(CRefPtr<CEvent>& event);
    bool onMouse(int32_t kind, CPointF point) override;

    // The service's worker: post to the main queue.
    void onStatus(int code) override;
    void onProgress(double dltotal, double dlnow, double ultotal, double ulnow) override;

    // On "MainThread": what the service told, from its copy.
    void applyStatus(int code, const ServiceCopy& copy);
    void applyProgress(double downloaded);

    void scheduleApply(int32_t index);
    void applyPendingSettings();

    bool isListening() const { return m_Listening; }

    uint8_t pendingApplies = 0;  // scheduled update events not yet delivered
    uint8_t blinking = 0;        // the light's animation runs

    struct Mailbox;

private:
    CJamSettingsMainDrawer* drawer() const;
    void enterPage();
    void leavePage();
    void stopAnimation(CJamSettingsMainDrawer& d);
    void postLightTick(uint32_t delayMs);
    void releaseOn(int32_t hit, CPointF point, CJamSettingsMainDrawer& d);
    void pressServiceButton(CJamSettingsMainDrawer& d);

    std::shared_ptr<CMainJamTransfer> m_Service;  // the one listened to
    std::shared_ptr<Mailbox> m_Mailbox;
    bool m_Listening = false;
    // A light tick is on its way: a new animation goes on with it instead of
    // starting a second chain of ticks.
    bool m_LightTickPending = false;
};

}  // namespace zozodi
