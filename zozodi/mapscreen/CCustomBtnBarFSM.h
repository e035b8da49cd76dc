#pragma once
// "zozodi.fsm.custom_btn_bar": the machine of the custom button bar. Its
// frame covers the whole screen, but it takes only what falls on a button:
// a press and a release on one button tell the remote clients
// ("CustomButtonPressedEvent"); a tap elsewhere goes on to the map below.
// The bar shows in navigation mode and hides while the user browses the
// map. Blink phases come as main-queue events.
#include <cstdint>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/mapscreen/CCustomBtnBarDrawer.h"

namespace zozodi {

class CCustomBtnBarFSM : public CFrameFSM {
    ZOZODI_CLASS(CCustomBtnBarFSM)
public:
    explicit CCustomBtnBarFSM(CEventQueue* mainQueue = nullptr) : m_MainQueue(mainQueue) {}

    void handle(CRefPtr<CEvent>& event) override;
    void getInitialState(CRefPtr<CFSMState>& state) override;
    bool onMouse(int32_t kind, CPointF point) override;
    void attachToRoot(const CRefPtr<CRootFrame>& root) override;
    void detachFromRoot(const CRefPtr<CRootFrame>& root) override;

    // Installs the machine for the blink events on the main queue (once).
    void listenForBlinks();
    int pressedIndex() const { return m_Pressed; }

private:
    CCustomBtnBarDrawer* barDrawer() const;

    CEventQueue* m_MainQueue = nullptr;
    int32_t m_Pressed = -1;
};

// The bar's frame over the whole screen, with its buttons in `area`; the
// bar's button list goes to `host` when given. Blink events go to
// `mainQueue` (null: the program's main queue).
CRefPtr<CFrame> createCustomButtonBar(const CRectF& area, ICustomButtonHost** host,
                                      CEventQueue* mainQueue = nullptr);

}  // namespace zozodi
