#pragma once
// "zozodi.frame.state.menu.list": the main menu page's input and its
// submenus. Activation shows the head range of the menu table and pushes
// "T_ID_MAIN_MENU" on the caption path; a submenu event shows another range
// and pushes its row's caption; Back climbs back up, and at the top leaves
// for the map; deactivation (or suspension by a root entered from the menu)
// resets the page and clears the caption path.
#include <cstdint>
#include <vector>

#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

class CListDrawer;

class CMenuListState : public CFrameState {
    ZOZODI_CLASS(CMenuListState)
public:
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;

    // Shows the range of a submenu event; anything else changes nothing.
    void applySubmenu(const CRefPtr<CEvent>& event);

    int32_t currentRow() const { return m_CurrentRow; }
    const std::vector<int32_t>& rowStack() const { return m_RowStack; }
    uint8_t first() const { return m_First; }
    uint8_t end() const { return m_End; }
    int32_t pressedButton() const { return m_PressedButton; }

private:
    CListDrawer* listDrawer() const;
    void reset();

    int32_t m_PressedButton = -1;
    int32_t m_PressedRegion = -1;
    int32_t m_CurrentRow = 0;
    uint8_t m_First = 0;
    uint8_t m_End = 0;
    std::vector<int32_t> m_RowStack;
};

}  // namespace zozodi
