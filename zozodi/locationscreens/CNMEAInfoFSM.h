#pragma once
// "zozodi.fsm.frame.NMEAInfoFSM": the machine of the GPS information page.
// It listens to the location manager only while the page is shown (between
// "zozodi.event.LocationProviderActivate" and
// "zozodi.event.LocationProviderDeactivate"), copies each fix and satellite
// report into the page's drawer and asks for the repaint of what changed.
//
// The provider's thread reaches the drawer through a reference the machine
// takes on Activate and drops on Deactivate, under a lock of the machine,
// never through the frame, whose drawer the main thread may replace at any
// time.
#include <mutex>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/location/ILocationListener.h"

namespace zozodi {

class CLocationManager;
class CNMEAInfoDrawer;

class CNMEAInfoFSM : public CFrameFSM, public ILocationListener {
    ZOZODI_CLASS(CNMEAInfoFSM)
public:
    CNMEAInfoFSM() = default;
    ~CNMEAInfoFSM() override;

    void getInitialState(CRefPtr<CFSMState>& state) override;
    void handle(CRefPtr<CEvent>& event) override;

    // From the provider's thread.
    void onLocation(const CLocationFix& fix) override;
    void onSatellites(int channels, int usedCount, const int32_t* usedPrns,
                      const CSatelliteInfo* satellites) override;

    bool isListening() const { return m_Manager != nullptr; }

private:
    void activate();
    void deactivate();
    // The drawer and manager of the current listening period; empty outside it.
    CRefPtr<CNMEAInfoDrawer> listenedDrawer(CLocationManager*& manager);

    // The manager listened to; set and cleared on the main thread.
    CLocationManager* m_Manager = nullptr;
    std::mutex m_Lock;
    CRefPtr<CNMEAInfoDrawer> m_Drawer;
    CLocationManager* m_ListenedManager = nullptr;
};

}  // namespace zozodi
