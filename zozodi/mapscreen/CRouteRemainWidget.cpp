/*
 * Draws the remaining route distance and time in a map-screen info widget, taking its values from
 * an IWidgetValueSource. drawContent paints a distance line and an hours:minutes line on the
 * content layer. It repaints only when the source's totals differ from the ones it last drew or
 * the widget is dirty. decorate draws the circled F on the layer it is handed. The two unit texts
 * are made in the constructor and released in the destructor, and distanceText is static, so it
 * needs no widget.
 */
#include "zozodi/mapscreen/CRouteRemainWidget.h"

#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/GuidanceFormat.h"
#include "zozodi/mapscreen/WidgetText.h"

namespace zozodi {

CRouteRemainWidget::CRouteRemainWidget(IWidgetValueSource& values) : m_pValues(&values) {
    make_text_id(m_MetreText, "T_ID_METER_SHORT");
    make_text_id(m_KilometreText, "T_ID_KM_SHORT");
}

CRouteRemainWidget::~CRouteRemainWidget() {
    release_text_id(m_MetreText);
    release_text_id(m_KilometreText);
}

CString CRouteRemainWidget::distanceText(int64_t metres, const CString& metreUnit, const CString& kilometreUnit) {
    const int64_t g = snap_distance_int(metres);
    CString number;
    // Worked values of the snapped g: 12000 gives "12"; 10500 also gives "10", by integer
    // division; 2000 gives "2"; 2500 gives "2.5" before the comma swap; 800 returns early as "800
    // " plus the metre unit, which has no decimal point to swap.
    if (g >= 10000 || (g >= 1000 && g % 1000 == 0))
        number.format("%lld", static_cast<long long>(g / 1000));
    else if (g >= 1000)
        number.format("%.1f", double(g) * 0.001);
    else
        return number.format("%lld ", static_cast<long long>(g)) + metreUnit;
    return with_decimal_comma(number) + " " + kilometreUnit;
}

void CRouteRemainWidget::drawContent() {
    const RouteTotals totals = m_pValues->routeTotals();
    // m_bValid makes the first call draw even when the totals equal the default-constructed
    // m_Totals.
    const bool same = m_bValid && totals.distance == m_Totals.distance && totals.time == m_Totals.time;
    if (same && !isDirty()) return;
    CRefPtr<CGraphContext> gc = contentLayer()->getGraphContext();
    // The totals are stored only after a context is obtained, so a call without one leaves the
    // next call to draw.
    if (!gc) return;
    m_Totals = totals;
    m_bValid = true;
    const float w = rect().width, h = rect().height;
    // The text area right of the finish mark.
    const float left = 0.3f * w, area = 0.7f * w;
    gc->clear();
    gc->setAntialias(true);
    set_fill(*gc, theme_widget_text_color(false));

    const CString distance = distanceText(totals.distance, text_id_string(m_MetreText), text_id_string(m_KilometreText));
    float size = 0.4f * h;
    float width = fit_widget_text(*gc, distance, size, 0.95f * area);
    // Each line is centred in the text area right of the mark, with baselines at 0.4 and 0.8 of
    // the height.
    draw_widget_text(*gc, distance, left + (area - width) * 0.5f, 0.4f * h);

    // Only the hours and minutes of the split are printed, each at least two digits wide; seconds
    // are never shown.
    const SplitSeconds time = split_seconds(double(totals.time));
    CString clock;
    clock.format("%02d:%02d", time.hours, time.minutes);
    width = fit_widget_text(*gc, clock, size, 0.9f * area);
    draw_widget_text(*gc, clock, left + (area - width) * 0.5f, 0.8f * h);
}

void CRouteRemainWidget::decorate(CRefPtr<CGraphContext> layerGc) {
    const float w = rect().width, h = rect().height;
    const float T = theme_line_width(true);
    // The box runs from one line width in to 0.3 of the width, where the text area begins. For
    // example w=30, h=10, T=1 gives width 8; h > 8, so y=1 and height 8. With w=60 the width 17
    // exceeds h, so the width becomes 10 and the height stays h.
    CRectF circle{T, 0, 0.3f * w - T, h};
    if (h > circle.width) {
        // A square of the circle's width, centred in the height.
        circle.y = (h - circle.width) * 0.5f;
        circle.height = circle.width;
    } else {
        circle.width = h;
    }
    layerGc->setAntialias(true);
    set_stroke(*layerGc, textColor());
    layerGc->setLineWidth(T);
    layerGc->beginPath();
    layerGc->addEllipse(circle);
    layerGc->drawCurrentPath(kDrawStroke);

    const CString finish("F");
    // The F is sized from the circle's final height, centred across it, with its baseline at 0.72
    // of the circle's height.
    const float width = measure_widget_text(*layerGc, finish, 0.7f * circle.height);
    set_fill(*layerGc, textColor());
    draw_widget_text(*layerGc, finish, circle.x + (circle.width - width) * 0.5f, circle.y + 0.72f * circle.height);
}

}  // namespace zozodi
