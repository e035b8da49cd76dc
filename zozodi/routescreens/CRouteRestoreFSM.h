#pragma once
// "zozodi.fsm.route.restore": the machine of the route-restore banner. Yes
// routes the stored points again, no only closes the banner; the delay
// event of the map screen's activation answers yes for a user who gave no
// answer. Closing hides the banner and tells the map screen's emerging
// panels that it went.
#include <cstdint>

#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

class CRouteRestoreDrawer;

class CRouteRestoreFSM : public CFrameFSM {
    ZOZODI_CLASS(CRouteRestoreFSM)
public:
    CRouteRestoreFSM() = default;

    void getInitialState(CRefPtr<CFSMState>& state) override;
    void handle(CRefPtr<CEvent>& event) override;
    // 1 press, 2 release; true when taken.
    bool onMouse(int32_t kind, CPointF point) override;

private:
    CRouteRestoreDrawer* drawer() const;
    void redrawButton(int32_t button) const;
    void restoreAndClose();
    void close();
};

}  // namespace zozodi
