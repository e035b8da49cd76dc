#pragma once
// "zozodi.frame.drawer.LocationManagerDrawer": the GPS source screen's own
// drawer: the background, the title strip (only while the location manager
// does not run: a running provider's information page draws its signal line
// there) and the bar of four buttons ("T_ID_BACK", "T_ID_TO_MAP", the
// never enabled "T_ID_TIPS" and button 4, which follows the manager).
#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CItemList.h"

namespace zozodi {

class CLocationManagerDrawer : public CDrawer {
    ZOZODI_CLASS(CLocationManagerDrawer)
public:
    enum Button : int { kBack = 0, kToMap = 1, kTips = 2, kButton4 = 3 };

    CLocationManagerDrawer() = default;

    void draw(const CRectF& rect, CGraphContext& gc) override;

    // Once; later calls do nothing.
    void layout(const CRectF& rect);
    bool isLaidOut() const { return m_LaidOut; }

    void setBackground(const CRefPtr<CDrawer>& background) { m_Background = background; }
    const CRefPtr<CDrawer>& background() const { return m_Background; }

    CItemList& buttons() { return m_Buttons; }
    const CItemList& buttons() const { return m_Buttons; }
    const CRectF& titleRect() const { return m_TitleRect; }
    const CRectF& barRect() const { return m_BarRect; }

    // The button texts by index, for tests and logs.
    static const char* const kButtonTexts[4];

private:
    CRefPtr<CDrawer> m_Background;
    bool m_LaidOut = false;
    CItemList m_Buttons;
    CBackgroundPanel m_TitlePanel;
    CRectF m_TitleRect;
    CRectF m_BarRect;
};

}  // namespace zozodi
