#pragma once
// What is left of the route: the distance over the time (hours:minutes),
// right of a circled "F" for the finish. Drawn again only when the
// routing controller's totals change or the widget is dirty.
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/mapscreen/CInfoWidget.h"
#include "zozodi/mapscreen/WidgetValueSource.h"

namespace zozodi {

class CRouteRemainWidget : public CInfoWidget {
public:
    explicit CRouteRemainWidget(IWidgetValueSource& values = program_widget_values());
    ~CRouteRemainWidget() override;

    // The distance as shown: snapped, in metres below 1000 m and in
    // kilometres (one decimal below 10 km) above, with a decimal comma.
    static CString distanceText(int64_t metres, const CString& metreUnit, const CString& kilometreUnit);

protected:
    void drawContent() override;
    void decorate(CRefPtr<CGraphContext> layerGc) override;

private:
    IWidgetValueSource* m_pValues;
    TextId m_MetreText = nullptr;      // "T_ID_METER_SHORT"
    TextId m_KilometreText = nullptr;  // "T_ID_KM_SHORT"
    bool m_bValid = false;
    RouteTotals m_Totals;
};

}  // namespace zozodi
