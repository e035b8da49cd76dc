/*
 * Draws the trip's distance and time, taken from the source's trip record, in two bands of an info
 * widget. lines splits the height into the bands and gives a starting font size. baseline centres
 * a line in a band using kAscent and kDescent, and the static helpers format the record's values.
 * drawContent repaints on the first call, when the record changed, or when the widget is dirty.
 */
#include "zozodi/mapscreen/CTripWidget.h"

#include <cmath>

#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/GuidanceFormat.h"
#include "zozodi/mapscreen/WidgetText.h"

namespace zozodi {

CTripWidget::CTripWidget(IWidgetValueSource& values) : m_pValues(&values) {
    make_text_id(m_MetreText, "T_ID_METER_SHORT");
    make_text_id(m_KilometreText, "T_ID_KM_SHORT");
}

CTripWidget::~CTripWidget() {
    release_text_id(m_MetreText);
    release_text_id(m_KilometreText);
}

CString CTripWidget::timeText(double seconds) {
    // Zero, negative or NaN seconds show "00:00". 93780 s is 1 day, 2 h and 3 min, giving
    // "1:02:03"; 3725 s gives "01:02".
    const int s = seconds > 0 ? truncate_to_int(seconds) : 0;
    const int days = s / 86400, hours = s % 86400 / 3600, minutes = s % 3600 / 60;
    CString text;
    if (days > 0) return text.format("%d:%02d:%02d", days, hours, minutes);
    return text.format("%02d:%02d", hours, minutes);
}

CString CTripWidget::distanceText(double metres, const CString& metreUnit, const CString& kilometreUnit) {
    // Held where the conversions below are defined; no trip is that long.
    const double r = std::fmin(std::fmax(snap_distance(metres), 0.0), 2.0e9);
    CString number;
    // Examples: 3000 gives "3", 2500 "2.5" before the comma swap, 12750 "12", and 640 returns "640
    // " plus the metre unit. The clamp keeps the uint32_t cast defined.
    if (r >= 10000 || (r >= 1000 && static_cast<uint32_t>(r) % 1000 == 0))
        number.format("%d", truncate_to_int(r * 0.001));
    else if (r >= 1000)
        number.format("%.1f", r * 0.001);
    else
        return number.format("%d ", truncate_to_int(r)) + metreUnit;
    return with_decimal_comma(number) + " " + kilometreUnit;
}

CTripWidget::Lines CTripWidget::lines(float w, float h) {
    // Margins above and below, and the gap between the bands.
    const float margin = 0.04f * h, gap = 0.04f * h;
    // For h=10, the margin and the gap are 0.4 and each band is (10 - 1.2)/2 = 4.4; the size is
    // then min(4, 4.4/1.2) ≈ 3.67.
    const float band = (h - 2 * margin - gap) * 0.5f;
    Lines out;
    out.distance = {0, margin, w, band};
    out.time = {0, margin + band + gap, w, band};
    out.size = std::fmin(0.4f * h, band / (kAscent + kDescent));
    return out;
}

float CTripWidget::baseline(const CRectF& band, float size) {
    // Centres the line's full height in the band, then drops by the ascent to the baseline: band
    // y=0.4, height 4.4 and size 3.67 give 0.4 + 0 + 3.49 ≈ 3.89.
    return band.y + (band.height - (kAscent + kDescent) * size) * 0.5f + kAscent * size;
}

void CTripWidget::drawContent() {
    const TripStatRecord record = m_pValues->tripRecord();
    if (!m_bChanged && !isDirty() && record == m_Record) return;
    CRefPtr<CGraphContext> gc = contentLayer()->getGraphContext();
    if (!gc) return;
    m_Record = record;
    const float w = rect().width, h = rect().height;
    gc->clear();
    gc->setAntialias(true);
    set_fill(*gc, theme_widget_text_color(false));

    const Lines at = lines(w, h);
    const CString time = timeText(record.time);
    float size = at.size;
    // The time fits 0.9 of the width and updates size, which the distance then starts from.
    float width = fit_widget_text(*gc, time, size, 0.9f * w);
    draw_widget_text(*gc, time, (w - width) * 0.5f, baseline(at.time, size));

    // No larger than the time, as both fit the same width.
    const CString distance = distanceText(record.distance, text_id_string(m_MetreText), text_id_string(m_KilometreText));
    width = fit_widget_text(*gc, distance, size, 0.93f * w);
    draw_widget_text(*gc, distance, (w - width) * 0.5f, baseline(at.distance, size));
    // Cleared only after a complete draw, so a call without a context keeps the first-draw
    // request.
    m_bChanged = false;
}

}  // namespace zozodi
