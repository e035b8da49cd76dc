#pragma once
// "zozodi.fsm.frame.LocationProviderListFSM": the machine of the provider
// list. On "zozodi.event.LocationProviderActivate" the list shows the
// location manager's first provider; a tap on the arrow shows the next one
// (after the last, the first again), a tap on the connect button makes the
// shown provider the current one and posts "zozodi.event.LPInstall" to the
// screen's root. A press captures the input; the release acts only on the
// item that was pressed and always frees the capture. Main thread only; the
// manager's one provider cursor does the stepping.
#include <cstdint>

#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

class CLocationProvider;
class CLocationProviderListDrawer;

class CLocationProviderListFSM : public CFrameFSM {
    ZOZODI_CLASS(CLocationProviderListFSM)
public:
    CLocationProviderListFSM() = default;

    void getInitialState(CRefPtr<CFSMState>& state) override;
    void handle(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;

    int32_t pressed() const { return m_Pressed; }

private:
    CLocationProviderListDrawer* drawer() const;
    void show(CLocationProviderListDrawer& drawer, const CRefPtr<CLocationProvider>& provider);

    int32_t m_Pressed = 2;
};

}  // namespace zozodi
