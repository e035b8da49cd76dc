#pragma once
// The apply page: a change that takes effect only after a restart (a reset,
// some first-run choices) is confirmed here. The page keeps the callback of
// the last "zozodi.event.settings.apply"; Cancel calls it with 0 and goes
// back to the list, Quit calls it with 1 and posts "zozodi.event.quite_wf".
// A callback runs once: it is dropped after it was called.
#include <cstdint>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/settings/SettingsEvents.h"

namespace zozodi {

// "zozodi.frame.state.settings.apply"
class CSettingsApplyState : public CFrameState {
    ZOZODI_CLASS(CSettingsApplyState)
public:
    enum Area : int32_t { noArea = -1, contentArea = 0, titleArea = 1, barArea = 2 };
    enum BarItem : int32_t { barCancel = 0, barHelp = 1, barMap = 2, barQuit = 3 };

    void enter(CRefPtr<CEvent>& event) override { onReenter(event); }
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;

    bool hasCallback() const { return bool(m_Callback); }

private:
    void finish(int32_t answer, const CRefPtr<CEvent>& next);

    int32_t m_PressedArea = noArea;
    CSettingsApplyEvent::Callback m_Callback;
};

// "zozodi.drawer.settings.apply": "T_ID_RESETDEV2APPLY" in the middle of
// the page and the bar (Cancel, Help and Map disabled, Quit).
class CSettingsApplyDrawer : public CDrawer {
    ZOZODI_CLASS(CSettingsApplyDrawer)
public:
    CSettingsApplyDrawer();
    ~CSettingsApplyDrawer() override;
    void draw(const CRectF& rect, CGraphContext& gc) override;
    void layout(const CRectF& rect);

    // The area under the point.
    int32_t areaAt(CPointF point) const;
    const CRectF& content() const { return m_Content; }
    CItemList& itemBar() { return m_ItemBar; }

private:
    CRectF m_Content;
    CRectF m_TitleStrip;
    CRectF m_Bar;
    bool m_bItemsAdded = false;
    CBackgroundPanel m_TitlePanel;
    CItemList m_ItemBar;
    TextId m_Message = nullptr;
};

}  // namespace zozodi
