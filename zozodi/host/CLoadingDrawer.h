#pragma once
// "zozodi.loading.drawer": the loading screen shown while a map opens. A
// band across the middle third carries the emblem and a turning busy
// indicator; the product name with its version stands above it and the
// loading text near the bottom. Animation ticks repaint the band alone: a
// draw whose clip is exactly the band paints nothing else.
#include "zozodi/framework/CBusyPanel.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CStrResMgr.h"

namespace zozodi {

class CLoadingDrawer : public CDrawer {
    ZOZODI_CLASS(CLoadingDrawer)
public:
    static constexpr const char* version = "1";
    static constexpr const char* build = "33398";

    CLoadingDrawer();
    ~CLoadingDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;

    // Empty until the first draw.
    const CRectF& band() const { return m_Band; }
    CBusyIndicator& indicator() { return m_Busy; }

private:
    void drawEmblem(CGraphContext& gc) const;

    TextId m_LoadingText = nullptr;
    TextId m_TitleText = nullptr;
    CRectF m_Band;
    CBusyIndicator m_Busy;
};

}  // namespace zozodi
