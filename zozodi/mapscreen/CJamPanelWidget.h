#pragma once
// The expanded traffic panel: a rounded panel docked at the top of the map
// with two lines of text (the data's time and region, then the traffic
// description, the activity or the last error) and the traffic light at
// its right end. The text goes into the content layer only while the
// widget is dirty; the light is drawn over the layers at every paint.
//
// The widget shows its own copies of the service's data, set on the thread
// that paints.
#include <cstdint>

#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/mapscreen/CInfoWidget.h"
#include "zozodi/online/TrafficLight.h"

namespace zozodi {

class CJamPanelWidget : public CInfoWidget {
public:
    CJamPanelWidget();
    ~CJamPanelWidget() override;

    // The second line and whether it is an error (drawn in red).
    CString statusText(bool& red) const;
    // The first line; empty without data time or colour.
    CString timeRegionText() const;
    // The light's square in the widget's own coordinates.
    CRectF lightSquare() const;
    void drawContent() override;
    // The light, over both layers.
    void drawOverlay(CGraphContext& gc) override;
    void drawLight(CGraphContext& gc) { drawOverlay(gc); }

    // Copies of the current data.
    int32_t m_LightColor = 0;
    uint8_t m_Points = 0;
    uint64_t m_DataTime = 0;
    int32_t m_State = 0;
    // The animation, its own copy.
    float m_Angle = kTrafficLightStartAngle;
    uint8_t m_Animating = 0;
    uint8_t m_LightPhase = 0;
    // What the text reads of the service, as it last told it.
    int32_t m_Status = 0;
    uint32_t m_Retries = 0;
    bool m_Stale = false;
    CString m_ServiceText;  // the service's status text
    CString m_RegionName;   // of the chosen region in the service's list

private:
    TextId m_TDownloading = nullptr;
    TextId m_TTrafficStatus[11] = {};
};

// The light of the traffic panel in `square`: a circle stroked in `stroke`
// at the theme's thin line width, the turning sector while it animates, and
// the points when they are at most 10, written at `textSize` with the
// baseline `baseline` × the height above the bottom.
struct JamPanelLight {
    int32_t color = 0;
    uint8_t points = 0;
    float angle = kTrafficLightStartAngle;
    bool animating = false;
    bool phase = false;
    bool stale = false;
};
// The colours of the panel's light: the level colour comes from the colour
// alone, whatever the service's state.
TrafficLightColors jam_panel_light_colors(const JamPanelLight& light);
void draw_jam_panel_light(CGraphContext& gc, const CRectF& square, const JamPanelLight& light, const ColorF& stroke);

}  // namespace zozodi
