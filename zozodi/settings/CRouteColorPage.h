#pragma once
// The route colour page: body and frame of the route ahead and of the part
// already driven, each on a vertical colour slider, for the colour scheme of
// the day or night mode the bar's fourth item switches between, with a live
// preview. Changes are written to the scheme when the mode is switched and
// when the page is left; the day/night mode the user had comes back then.
#include <array>
#include <cstdint>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CButton.h"
#include "zozodi/framework/CDragTracker.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/mapscreen/CSlider.h"

namespace zozodi {

class CNavcoreDrawer;

// "zozodi.drawer.settings.routecolor"
class CRouteColorDrawer : public CDrawer {
    ZOZODI_CLASS(CRouteColorDrawer)
public:
    // The parts of the page; the sliders are addressed by their part.
    enum Part : int32_t {
        noPart = -1,
        titlePart = 0,
        barPart = 1,
        routeBody = 2,
        routeFrame = 3,
        passedBody = 4,
        passedFrame = 5,
        routeButton = 6,
        passedButton = 7,
    };
    enum BarItem : int32_t { barBack = 0, barToMap = 1, barHelp = 2, barDayNight = 3 };

    CRouteColorDrawer();

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void layout(const CRectF& rect);

    void setDayNightLabel(int32_t mode);
    int32_t dayNightLabel() const { return m_DayNightLabelMode; }
    void setSliderLevel(int32_t part, int32_t level);
    uint8_t sliderLevelAt(int32_t part, CPointF point) const;
    uint8_t sliderLevel(int32_t part) const;
    void setSliderEnabled(int32_t part, bool on);
    bool sliderEnabled(int32_t part) const;
    void setPressedPart(int32_t part);
    int32_t pressedPart() const { return m_PressedPart; }
    int32_t hitTest(CPointF point) const;
    // The colour of the slider's level; alpha 0 while it is not enabled.
    ColorF sliderColor(int32_t part) const;

    bool laidOut() const { return m_bLaidOut; }
    CItemList& itemBar() { return m_ItemBar; }
    const CSlider& slider(int32_t part) const { return m_Sliders[size_t(part - routeBody)]; }
    const CButton& routeButtonLook() const { return m_Route; }
    const CRectF& partRect(int32_t part) const { return m_Rects[size_t(part)]; }
    const CRectF& preview() const { return m_Preview; }

private:
    CSlider* sliderOf(int32_t part);
    const CSlider* sliderOf(int32_t part) const;
    void drawPreview(CGraphContext& gc);

    CBackgroundPanel m_TitlePanel;
    CItemList m_ItemBar;
    // Indexed by part: title, bar, the four columns, the two buttons.
    std::array<CRectF, 8> m_Rects{};
    CRectF m_Preview;
    bool m_bLaidOut = false;
    int32_t m_DayNightLabelMode = 0;
    int32_t m_PressedPart = -1;
    std::array<CSlider, 4> m_Sliders;
    CButton m_Route;
    CButton m_Passed;
};

// "zozodi.state.settings.routecolor"
class CRouteColorState : public CFrameState {
    ZOZODI_CLASS(CRouteColorState)
public:
    CRouteColorState();

    void enter(CRefPtr<CEvent>& event) override { onReenter(event); }
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;

    void loadColors();
    void commitColors();
    bool dirty() const { return m_bDirty; }

private:
    CRouteColorDrawer* drawer() const;
    CNavcoreDrawer* mapDrawer() const;

    CDragTracker m_Drag;
    int32_t m_Level = 0;
    int32_t m_PressLevel = 0;
    CPointF m_LastPoint;
    int32_t m_SavedDayNightMode = 2;
    bool m_bDirty = false;
};

}  // namespace zozodi
