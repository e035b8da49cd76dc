#pragma once
// "zozodi.drawer.jamsettings.main": paints the traffic settings page and
// holds its display state. The page shows a status row (the traffic light,
// the time of the data or the current activity, the traffic description or
// the last error), the region, free-jams and period selectors, the service
// button with the kilobytes received beside it, and the bar with Back and
// To map. The page's state (CJamSettingsMainState.h) writes the status
// fields on "MainThread"; everything here runs there.
//
// The layout is made at the first draw from the rectangle drawn into and
// never changes afterwards. A point is in a rectangle when left <= x <
// right and top < y < bottom.
#include <cstdint>
#include <vector>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CButton.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CSpinSelector.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/online/CMainJamTransfer.h"
#include "zozodi/online/TrafficLight.h"

namespace zozodi {

class CJamSettingsMainDrawer : public CDrawer, public CStrResListener {
    ZOZODI_CLASS(CJamSettingsMainDrawer)
public:
    // What hitTest answers, in the order it tests.
    enum Hit : int32_t {
        none = -1,
        regionHit = 0,
        freeJamsHit = 1,
        buttonHit = 2,
        titleHit = 3,
        periodHit = 4,
        barHit = 5,
    };
    enum BarItem : int32_t { backItem = 0, toMapItem = 1 };

    CJamSettingsMainDrawer();
    ~CJamSettingsMainDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    int32_t hitTest(CPointF point) const;

    // Appends the service's regions to the region selector once (nothing
    // when it was filled already) and selects the stored region; a filled
    // selector's row is repainted with `redraw`.
    void fillRegions(bool redraw);
    void fillRegions(const std::vector<CMainJamTransfer::Region>& regions, bool redraw);
    // The upper line of the status row.
    CString statusText() const;
    // The lower line; `error` tells whether it is an error text.
    CString trafficText(bool& error) const;
    void tickLight();
    // Byte counts: a total of 0 and a last size of 0 leave their numbers.
    void setKilobytes(uint32_t totalBytes, uint32_t lastBytes);
    // The free-jams texts in the new language, the selection kept.
    void languageChanged() override;

    // The kilobyte line as it is painted.
    CString kilobyteText() const;
    // The service button's label as it is painted.
    CString buttonText() const;
    // What the light shows now.
    TrafficLightView lightView() const;

    bool laidOut() const { return m_LaidOut; }
    bool regionsFilled() const { return m_RegionsFilled; }
    const CRectF& statusRect() const { return m_StatusRect; }
    const CRectF& kilobyteRect() const { return m_KilobyteRect; }
    const CRectF& contentRect() const { return m_ContentRect; }
    const CRectF& lightRect() const { return m_LightRect; }
    const CRectF& regionRect() const { return m_RegionRect; }
    const CRectF& freeJamsRect() const { return m_FreeJamsRect; }
    const CRectF& buttonRect() const { return m_ButtonRect; }
    const CRectF& titleRect() const { return m_TitleRect; }
    const CRectF& periodRect() const { return m_PeriodRect; }
    const CRectF& barRect() const { return m_BarRect; }
    float margin() const { return m_Margin; }
    CItemList& bar() { return m_Bar; }

    CSpinSelector m_Region;
    CSpinSelector m_FreeJams;
    CSpinSelector m_Period;
    CButton m_ServiceButton{CString(), CRefPtr<CGraphImage>()};

    // Copies of the service's status, written by the page's state.
    int32_t m_LightColor = 0;
    uint8_t m_Points = 0;
    uint64_t m_DataTime = 0;  // seconds since 1970-01-01 00:00:00
    int32_t m_Status = 0;
    int32_t m_State = 0;
    bool m_StoppedByUser = false;
    bool m_HasData = false;
    float m_TotalKB = 0;
    float m_LastKB = 0;
    float m_Angle = kTrafficLightStartAngle;
    bool m_Animating = false;
    bool m_LightPhase = false;

private:
    void layout(const CRectF& rect);
    void fillFreeJams();
    CString dataTimeText() const;

    TextId m_TRegion = nullptr, m_TCanceled = nullptr;
    TextId m_TServiceRun = nullptr, m_TServiceStop = nullptr, m_TGetRegions = nullptr;
    TextId m_TConnecting = nullptr, m_TDownloading = nullptr;
    TextId m_TJamTimeout = nullptr, m_TJamFreeway = nullptr, m_TYes = nullptr, m_TNo = nullptr;
    TextId m_TTrafficStatus[11] = {};
    TextId m_TReceived = nullptr, m_TKBytes = nullptr;

    CBackgroundPanel m_TitlePanel;
    CItemList m_Bar;
    bool m_RegionsFilled = false;

    CRectF m_StatusRect, m_KilobyteRect, m_ContentRect, m_LightRect, m_RegionRect, m_FreeJamsRect, m_ButtonRect,
        m_TitleRect, m_PeriodRect, m_BarRect;
    float m_Margin = 0;
    bool m_LaidOut = false;
};

}  // namespace zozodi
