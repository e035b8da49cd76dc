#pragma once
// The distance to the next manoeuvre under its icon. The owner hands in the
// routing controller's next-manoeuvre record with setNextManeuver; the
// widget draws the distance again only when that raised the changed flag or
// when it is dirty, and keeps one rendered icon per banner id.
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/mapscreen/CInfoWidget.h"
#include "zozodi/mapscreen/ManeuverIcons.h"
#include "zozodi/route/CRouterMain.h"

namespace zozodi {

class CDistanceWidget : public CInfoWidget {
public:
    CDistanceWidget();
    ~CDistanceWidget() override;

    // Takes the record unless it shows the same manoeuvre (same banner id)
    // at a distance at most 0.01 m from the one shown. The off-route id
    // "IDB_TOROUTE" is shown as "IDB_TOROUTE_<whole degrees>", the arrow
    // to the route, and compared in that form.
    void setNextManeuver(const RouteRecord& record);

    // The distance as shown: snapped, "%d" metres below 1000 m, kilometres
    // with one decimal below 5 km unless whole, whole kilometres above.
    // Empty for a distance of 0 or below.
    static CString distanceText(double metres, const CString& metreUnit, const CString& kilometreUnit);

    const CString& bannerId() const { return m_BannerId; }
    double distance() const { return m_Distance; }
    double direction() const { return m_Direction; }
    bool isChanged() const { return m_bChanged; }
    const ManeuverIconCache& icons() const { return m_Icons; }

protected:
    void drawContent() override;
    void drawOverlay(CGraphContext& gc) override;
    // The distance text with its unit, empty for no distance.
    CString currentDistanceText() const;
    // Clears the value layer and draws the distance at `size`, centred
    // between `left` and `right`; the changed flag is cleared.
    void drawDistance(float size, float left, float right, float baseline);

    CString m_BannerId;
    double m_Distance = 0;   // metres
    double m_Direction = 0;  // degrees
    uint8_t m_Flag1 = 0;
    uint8_t m_Flag2 = 0;
    bool m_bChanged = true;
    TextId m_MetreText = nullptr;      // "T_ID_METER_SHORT"
    TextId m_KilometreText = nullptr;  // "T_ID_KM_SHORT"
    ManeuverIconCache m_Icons;
};

}  // namespace zozodi
