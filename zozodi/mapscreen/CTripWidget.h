#pragma once
// The trip so far: its distance over its driving time, as the trip
// statistics count them. Drawn again only when their record changes or the
// widget is dirty.
//
// Each line has a band of its own, the distance in the upper one and the
// time in the lower one, with a gap between them: a line never grows taller
// than its band, so the two never touch, whatever the widget's proportions.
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

    // Where the two lines go in a widget of w x h millimetres: each band
    // holds a whole line (ascenders and descenders) of any size up to
    // `size`, the size both lines start fitting from.
    struct Lines {
        CRectF distance;
        CRectF time;
        float size = 0;
    };
    // How far a line of font size s reaches above and below its baseline,
    // as fractions of s; they hold the faces the program draws with.
    static constexpr float kAscent = 0.95f;
    static constexpr float kDescent = 0.25f;
    static Lines lines(float w, float h);
    // The baseline that centres a line of font size `size` in `band`.
    static float baseline(const CRectF& band, float size);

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
