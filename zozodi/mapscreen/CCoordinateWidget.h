#pragma once
// The position of the latest fix as latitude over longitude, in degrees
// with a hemisphere letter, or "-" on both lines while the fix has no
// usable accuracy. Drawn again when either coordinate moves by 0.00001 rad
// or more, when the fix gains or loses its accuracy, or when the widget is
// dirty.
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/location/CLocationFix.h"
#include "zozodi/mapscreen/CInfoWidget.h"
#include "zozodi/mapscreen/WidgetValueSource.h"

namespace zozodi {

class CCoordinateWidget : public CInfoWidget {
public:
    explicit CCoordinateWidget(IWidgetValueSource& values = program_widget_values());
    ~CCoordinateWidget() override;

    // "N  12.345" and the degree sign for a fix with accuracy, else "-".
    static CString latitudeText(const CLocationFix& fix, const CString& degree);
    static CString longitudeText(const CLocationFix& fix, const CString& degree);

protected:
    void drawContent() override;

private:
    IWidgetValueSource* m_pValues;
    TextId m_DegreeText = nullptr;  // "T_ID_GPS_DEGREE"
    CLocationFix m_Fix;
    bool m_bFirstDraw = true;
};

}  // namespace zozodi
