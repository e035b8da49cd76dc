#pragma once
// The trip so far: its distance over its driving time, as the trip
// statistics count them. Drawn again only when their record changes or the
// widget is dirty.
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/location/TripStatRecord.h"
#include "zozodi/mapscreen/CInfoWidget.h"
#include "zozodi/mapscreen/WidgetValueSource.h"

namespace zozodi {

class CTripWidget : public CInfoWidget {
public:
    explicit CTripWidget(IWidgetValueSource& values = program_widget_values());
    ~CTripWidget() override;

    // "d:hh:mm" from one day on, else "hh:mm"; seconds are not shown.
    static CString timeText(double seconds);
    // The distance snapped, in metres below 1000 m and in kilometres (one
    // decimal below 10 km unless whole) above, with a decimal comma.
    static CString distanceText(double metres, const CString& metreUnit, const CString& kilometreUnit);

protected:
    void drawContent() override;

private:
    IWidgetValueSource* m_pValues;
    TripStatRecord m_Record;
    bool m_bChanged = true;
    TextId m_MetreText = nullptr;      // "T_ID_METER_SHORT"
    TextId m_KilometreText = nullptr;  // "T_ID_KM_SHORT"
};

}  // namespace zozodi
