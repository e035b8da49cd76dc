/*
 * Draws the current speed as a number on the content layer and its unit text on the layer handed
 * to decorate. drawContent multiplies the source's speed by 3.6 and truncates the result. It skips
 * the repaint when that whole number equals the one last drawn and the widget is not dirty. The
 * unit text is made in the constructor and released in the destructor.
 */
#include "zozodi/mapscreen/CSpeedWidget.h"

#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/GuidanceFormat.h"
#include "zozodi/mapscreen/WidgetText.h"

namespace zozodi {

CSpeedWidget::CSpeedWidget(IWidgetValueSource& values) : m_pValues(&values) { make_text_id(m_UnitText, "T_ID_KMH"); }

CSpeedWidget::~CSpeedWidget() { release_text_id(m_UnitText); }

void CSpeedWidget::drawContent() {
    // For example, 13.9 × 3.6 = 50.04, shown as 50.
    const int speed = truncate_to_int(double(m_pValues->speed()) * 3.6);
    if (!isDirty() && speed == m_LastSpeed) return;
    CRefPtr<CGraphContext> gc = contentLayer()->getGraphContext();
    if (!gc) return;
    // The speed is stored only once a context exists, so a call without one is retried on the next
    // call.
    m_LastSpeed = speed;
    const float w = rect().width, h = rect().height;
    gc->clear();
    gc->setAntialias(true);
    CString text;
    text.format("%d", speed);
    const float width = measure_widget_text(*gc, text, 0.75f * h);
    set_fill(*gc, theme_widget_text_color(false));
    // The number is centred across the width, with its baseline at 0.7 of the height.
    draw_widget_text(*gc, text, (w - width) * 0.5f, 0.7f * h);
}

void CSpeedWidget::decorate(CRefPtr<CGraphContext> layerGc) {
    const float w = rect().width, h = rect().height;
    const CString unit = text_id_string(m_UnitText);
    layerGc->setAntialias(true);
    const float width = measure_widget_text(*layerGc, unit, 0.22f * h);
    set_fill(*layerGc, theme_widget_text_color(false));
    // The unit sits at the bottom right, inset 0.115 of the height from both the right and bottom
    // edges.
    draw_widget_text(*layerGc, unit, w - width - 0.115f * h, h - 0.115f * h);
}

}  // namespace zozodi
