#pragma once
// "zozodi.drawer.LocationProviderListDrawer": the provider list, shown while
// no location provider is current. Not a scrolling list: under its title it
// shows one provider in a selector box whose arrow cap at the right steps
// through the location manager's providers, and below it a connect button.
// The arrow (item 0) and the button (item 1) are the hit areas; every paint
// rewrites their rectangles, so no point hits an item before the first one.
#include <cstdint>

#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/location/CLocationProvider.h"

namespace zozodi {

class CLocationProviderListDrawer : public CDrawer {
    ZOZODI_CLASS(CLocationProviderListDrawer)
public:
    enum Item : int32_t { kArrow = 0, kConnect = 1, kNone = 2 };

    CLocationProviderListDrawer();
    ~CLocationProviderListDrawer() override;
    CLocationProviderListDrawer(const CLocationProviderListDrawer&) = delete;
    CLocationProviderListDrawer& operator=(const CLocationProviderListDrawer&) = delete;

    void draw(const CRectF& rect, CGraphContext& gc) override;

    // kArrow, else kConnect, else kNone. A rectangle holds its left edge but
    // neither its top nor its right and bottom edges.
    int32_t hitTest(CPointF point) const;

    const CRectF& arrowRect() const { return m_Arrow; }
    const CRectF& connectRect() const { return m_Connect; }
    const CRectF& itemRect(int32_t item) const { return item == kArrow ? m_Arrow : m_Connect; }

    int32_t pressed() const { return m_Pressed; }
    void setPressed(int32_t item) { m_Pressed = item; }

    const CRefPtr<CLocationProvider>& shownProvider() const { return m_Shown; }
    void setShownProvider(const CRefPtr<CLocationProvider>& provider) { m_Shown = provider; }

private:
    void drawArrow(CGraphContext& gc, float u);
    void drawConnect(CGraphContext& gc, float u);

    CRefPtr<CLocationProvider> m_Shown;
    TextId m_ConnectText = nullptr;
    TextId m_TitleText = nullptr;
    TextId m_NoProvidersText = nullptr;
    CRectF m_Arrow;
    CRectF m_Connect;
    int32_t m_Pressed = kNone;
};

}  // namespace zozodi
