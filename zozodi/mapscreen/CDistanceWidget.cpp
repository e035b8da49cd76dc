/*
 * Keeps the next manoeuvre's banner id and distance, and draws the distance text centred in the
 * value layer with the manoeuvre icon above it. setNextManeuver raises m_bChanged; drawContent
 * redraws the text only while that flag or the dirty state is set, and drawDistance clears the
 * flag.
 */
#include "zozodi/mapscreen/CDistanceWidget.h"

#include <cmath>

#include "zozodi/mapscreen/GuidanceFormat.h"
#include "zozodi/mapscreen/WidgetText.h"

namespace zozodi {

CDistanceWidget::CDistanceWidget() {
    make_text_id(m_MetreText, "T_ID_METER_SHORT");
    make_text_id(m_KilometreText, "T_ID_KM_SHORT");
}

CDistanceWidget::~CDistanceWidget() {
    release_text_id(m_MetreText);
    release_text_id(m_KilometreText);
}

void CDistanceWidget::setNextManeuver(const RouteRecord& record) {
    CString id = record.bannerId;
    if (id == "IDB_TOROUTE") {
        CString suffix;
        // The direction is cut to whole degrees, so 47.8 gives "IDB_TOROUTE_47", and a turn of the
        // arrow by one degree changes the id.
        id += suffix.format("_%d", truncate_to_int(record.direction));
    }
    // A moved off-route arrow is a new icon, whatever the distance.
    if (id == m_BannerId && std::fabs(record.distance - m_Distance) <= 0.01) return;
    m_BannerId = id;
    m_Distance = record.distance;
    m_Direction = record.direction;
    m_Flag1 = record.flag1;
    m_Flag2 = record.flag2;
    m_bChanged = true;
}

CString CDistanceWidget::distanceText(double metres, const CString& metreUnit, const CString& kilometreUnit) {
    // The negated test also turns NaN into an empty text.
    if (!(metres > 0)) return CString();
    // Held where the conversion is defined; no manoeuvre is that far.
    const auto b = static_cast<uint32_t>(std::fmin(snap_distance(metres), 4.0e9));
    CString number;
    // Examples: 750 gives "750 " in metres, 1500 gives "1.5 " in km, 2000 gives "2 " as a whole
    // kilometre, and 7400 gives "7 ".
    if (b >= 5000 || (b >= 1000 && b % 1000 == 0))
        number.format("%.0f ", b * 0.001);
    else if (b >= 1000)
        number.format("%.1f ", b * 0.001);
    else
        number.format("%u ", b);
    // The unit uses the same 1000 m threshold as the number.
    return with_decimal_comma(number) + (b >= 1000 ? kilometreUnit : metreUnit);
}

CString CDistanceWidget::currentDistanceText() const {
    return distanceText(m_Distance, text_id_string(m_MetreText), text_id_string(m_KilometreText));
}

void CDistanceWidget::drawContent() {
    if (!m_bChanged && !isDirty()) return;
    const float h = rect().height;
    // Text size and baseline scale with the widget height: at 100 px the text is 23 px high, with
    // its baseline 93 px down, across the full width.
    drawDistance(0.23f * h, 0, rect().width, 0.93f * h);
}

void CDistanceWidget::drawDistance(float size, float left, float right, float baseline) {
    CRefPtr<CGraphContext> gc = contentLayer()->getGraphContext();
    if (!gc) return;
    gc->clear();
    gc->setAntialias(true);
    const CString text = currentDistanceText();
    if (!text.empty()) {
        const float width = measure_widget_text(*gc, text, size);
        set_fill(*gc, textColor());
        draw_widget_text(*gc, text, left + (right - left - width) * 0.5f, baseline);
    }
    m_bChanged = false;
}

void CDistanceWidget::drawOverlay(CGraphContext& gc) {
    const CRectF& r = rect();
    // The icon takes the top three quarters of the height, inset by 5% of that: an 80x100 widget
    // gives a 72.5x67.5 target offset 3.75 from its corner.
    const float a = 0.75f * r.height, m = 0.05f * a;
    const CRectF target{r.x + m, r.y + m, r.width - 2 * m, a - 2 * m};
    // A dirty widget renders its icon again: the scheme or the language
    // changed.
    CRefPtr<CGraphLayer> icon = get_maneuver_icon(m_Icons, m_BannerId, gc, target, false, isDirty());
    if (icon) gc.blendLayer(icon, {target.x, target.y}, CRectF{0, 0, -0.0f, -0.0f});
}

}  // namespace zozodi
