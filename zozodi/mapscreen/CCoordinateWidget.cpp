#include "zozodi/mapscreen/CCoordinateWidget.h"

#include <cmath>
#include <numbers>

#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/GuidanceFormat.h"
#include "zozodi/mapscreen/WidgetText.h"

namespace zozodi {
namespace {

constexpr float kMinimumMove = 0.00001f;  // radians

bool hasAccuracy(const CLocationFix& fix) { return fix.horizontalAccuracy > 0; }

// The hemisphere is the letter's: the degrees are shown without a sign.
CString coordinateText(char letter, double radians, const CLocationFix& fix, const CString& degree) {
    if (!hasAccuracy(fix)) return CString("-");
    CString text;
    text.format("%c %7.3f", letter, std::fabs(radians * 180.0 / std::numbers::pi));
    return text + degree;
}

bool movedLittle(double a, double b) { return std::fabs(float(a) - float(b)) < kMinimumMove; }

}  // namespace

CCoordinateWidget::CCoordinateWidget(IWidgetValueSource& values) : m_pValues(&values) {
    make_text_id(m_DegreeText, "T_ID_GPS_DEGREE");
}

CCoordinateWidget::~CCoordinateWidget() { release_text_id(m_DegreeText); }

CString CCoordinateWidget::latitudeText(const CLocationFix& fix, const CString& degree) {
    return coordinateText(latitude_letter(fix.latitude), fix.latitude, fix, degree);
}

CString CCoordinateWidget::longitudeText(const CLocationFix& fix, const CString& degree) {
    return coordinateText(longitude_letter(fix.longitude), fix.longitude, fix, degree);
}

void CCoordinateWidget::drawContent() {
    const CLocationFix fix = m_pValues->locationFix();
    // A fix that loses its accuracy on the spot must not leave the old
    // position on show.
    const bool same = movedLittle(fix.latitude, m_Fix.latitude) && movedLittle(fix.longitude, m_Fix.longitude) &&
                      hasAccuracy(fix) == hasAccuracy(m_Fix);
    if (!m_bFirstDraw && !isDirty() && same) return;
    CRefPtr<CGraphContext> gc = contentLayer()->getGraphContext();
    if (!gc) return;
    m_Fix = fix;
    const float w = rect().width, h = rect().height;
    gc->clear();
    gc->setAntialias(true);
    set_fill(*gc, theme_widget_text_color(false));

    const CString degree = text_id_string(m_DegreeText);
    const CString latitude = latitudeText(fix, degree);
    float size = 0.4f * h;
    const float width = fit_widget_text(*gc, latitude, size, 0.9f * w);
    const float x = (w - width) * 0.5f;
    draw_widget_text(*gc, latitude, x, 0.4f * h);
    // The second line at the first line's size and x, so that both start
    // in one column.
    draw_widget_text(*gc, longitudeText(fix, degree), x, 0.8f * h);
    m_bFirstDraw = false;
}

}  // namespace zozodi
