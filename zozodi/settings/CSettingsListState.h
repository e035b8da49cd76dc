#pragma once
// "zozodi.frame.state.settings.list": the input of a list of settings pages.
// A tap on an entry carries out its action; the bar's Back returns to the
// page that opened the list (or, on a titled page of its own root, leaves
// the root), To map unwinds. A titled page (the online sub-menu) pushes its
// title on the caption path and pauses the map's following of the position
// while it is shown.
#include <cstdint>

#include "zozodi/base/CString.h"
#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

class CSettingsListDrawer;

class CSettingsListState : public CFrameState {
    ZOZODI_CLASS(CSettingsListState)
public:
    void enter(CRefPtr<CEvent>& event) override { onReenter(event); }
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;

    // A text id; empty in the settings screen.
    void setTitle(const CString& title) { m_Title = title; }
    const CString& title() const { return m_Title; }

private:
    CSettingsListDrawer* listDrawer() const;

    int32_t m_PressedArea = -1;
    int32_t m_PressedCell = -1;
    CString m_Title;
};

}  // namespace zozodi
