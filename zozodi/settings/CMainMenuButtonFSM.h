#pragma once
// "zozodi.fsm.mainmenu.button": the MENU button on the map. A press shows
// it pressed; a release on the button within 2000 ms of the press carries
// out its menu action (entering the main menu), a longer press, or a release
// in the box of 0.2 of the screen round its centre, takes a screenshot.
// The time is the button's root queue's clock.
#include <cstdint>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/ColorSettings.h"

namespace zozodi {

class CMainMenuButtonFSM : public CFrameFSM, public ColorSettingsListener {
    ZOZODI_CLASS(CMainMenuButtonFSM)
public:
    // Longer presses take a screenshot.
    static constexpr int64_t kLongPressMs = 2000;

    CMainMenuButtonFSM();
    ~CMainMenuButtonFSM() override;

    void getInitialState(CRefPtr<CFSMState>& state) override;
    bool onMouse(int32_t kind, CPointF point) override;
    void colorsChanged() override;

    // What a short press does (performMenuAction).
    void setAction(int32_t kind, const CClassInfo* target) {
        m_ActionKind = kind;
        m_Target = target;
    }
    int32_t actionKind() const { return m_ActionKind; }
    const CClassInfo* target() const { return m_Target; }
    bool isPressed() const { return m_bPressed; }

private:
    void styleDrawer();
    void requestButtonRedraw() const;
    void postCapture();
    int64_t now() const;

    int32_t m_ActionKind = 0;
    const CClassInfo* m_Target = nullptr;
    bool m_bPressed = false;
    int64_t m_PressTime = 0;
};

}  // namespace zozodi
