#pragma once
// "zozodi.fsm.frame.LocationManagerFSM": the GPS source screen's machine.
// It never changes state; it pushes and pops the screen title, keeps
// button 4 in step with the location manager and the provider events, and
// acts on the button bar: back, to the map, and button 4, which stops a
// running provider ("zozodi.event.LPStop", restart on exit) or drops a
// stopped one ("zozodi.event.LPUninstall"). A press outside the title strip
// and the bar is left to the provider frame.
#include <cstdint>

#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

class CLocationManagerDrawer;

class CLocationManagerFSM : public CFrameFSM {
    ZOZODI_CLASS(CLocationManagerFSM)
public:
    enum Region : int { kTitle = 0, kBar = 1, kNoRegion = 2 };

    void getInitialState(CRefPtr<CFSMState>& state) override;
    void handle(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;
    void attachToRoot(const CRefPtr<CRootFrame>& root) override;
    void detachFromRoot(const CRefPtr<CRootFrame>& root) override;

    int pressedRegion() const { return m_PressedRegion; }
    int pressedItem() const { return m_PressedItem; }

private:
    CLocationManagerDrawer* drawer() const;
    // Button 4 as a running provider shows it: its settings page or another provider.
    void labelForRunning(CLocationManagerDrawer& d);
    void pressButton4(CLocationManagerDrawer& d);

    int m_PressedRegion = kNoRegion;
    int m_PressedItem = -1;
};

}  // namespace zozodi
