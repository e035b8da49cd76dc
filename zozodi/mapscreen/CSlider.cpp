/*
 * Paints and hit-tests a vertical 0..255 slider. barRect places the colour bar inside the stored
 * rectangle, and both valueAt and draw derive from it, so the value read at a point and the marker
 * drawn for that value sit at the same height. invalidate requests a repaint a little larger than
 * the rectangle so that the thick outline is covered.
 */
#include "zozodi/mapscreen/CSlider.h"

#include <algorithm>
#include <cmath>

#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/SliderSpectrum.h"

namespace zozodi {
namespace {

constexpr float kDisabledGrey = 0.6f;
// Distance between the bar's lines, and their width.
constexpr float kLineStep = 1.4f;
constexpr float kLineWidth = 0.7f;

}  // namespace

CRectF CSlider::barRect() const {
    const CRectF& r = m_Rect;
    CRectF bar{r.x + 0.3f * r.width, r.y + 0.125f * r.height, 0.4f * r.width, 0.75f * r.height};
    if (!m_Caption.empty()) bar.y += 0.065f * r.height;
    return bar;
}

void CSlider::invalidate() const {
    CRectF grown = m_Rect;
    // For example, a line width of 1.3 gives a margin of trunc(1.8) = 1 on every side.
    const float margin = std::trunc(theme_line_width(true) + 0.5f);
    CRectF::inflate(grown, margin, margin);
    request_redraw(grown);
}

uint8_t CSlider::valueAt(const CPointF& point) const {
    const CRectF bar = barRect();
    // A zero, negative or NaN height gives 0 instead of dividing by it.
    if (!(bar.height > 0)) return 0;
    // The height above the bar's bottom, as a fraction of the bar, scaled to 255 and truncated:
    // bar y=10, height 100, point y=35 gives 75/100*255 = 191.25, so 191.
    const double v = std::trunc((double(bar.height) - (double(point.y) - bar.y)) / bar.height * 255.0);
    // Points below the bar give 0, and points above it are capped at 255.
    if (!(v > 0)) return 0;
    return static_cast<uint8_t>(std::min(v, 255.0));
}

void CSlider::draw(CGraphContext& gc) const {
    if (!CRectF::intersects(m_Rect, gc.getClipRect())) return;
    const CRectF& r = m_Rect;
    gc.setAntialias(true);

    // The body.
    if (m_bEnabled) {
        const ColorF frame = theme_frame_color(m_bSelected), fill = theme_fill_color(m_bSelected);
        gc.setLineWidth(theme_line_width(m_bSelected));
        gc.setStrokeColor(frame.r, frame.g, frame.b, frame.a);
        gc.setFillColor(fill.r, fill.g, fill.b, fill.a);
    } else {
        gc.setLineWidth(theme_line_width(false));
        gc.setStrokeColor(kDisabledGrey, kDisabledGrey, kDisabledGrey, 1.0f);
        gc.setFillColor(0.5f, 0.5f, 0.5f, 0.5f);
    }
    gc.beginPath();
    gc.addRoundedRect(r, 0.1f, 0.3f);
    gc.drawCurrentPath(kDrawFillStroke);

    // The caption, centred above the bar.
    if (!m_Caption.empty()) {
        const ColorF text = m_bEnabled ? theme_text_color(m_bSelected) : ColorF{kDisabledGrey, kDisabledGrey, kDisabledGrey, 1};
        gc.setFillColor(text.r, text.g, text.b, text.a);
        float size = r.height / 12.0f;
        // The caption starts at a twelfth of the height and shrinks to fit 0.9 of the width; its
        // measured width centres it.
        const float width = shrink_font_to_width(gc, m_Caption, size, 0.9f * r.width, 0.0f);
        gc.setTextPosition(r.x + (r.width - width) * 0.5f, r.y + 0.125f * r.height);
        show_text(gc, m_Caption);
    }

    // The bar: a line of the bar's colour every step from its top.
    const CRectF bar = barRect();
    gc.setLineWidth(kLineWidth);
    // The lines are kLineStep apart from the bar's top, and the loop stops at the first offset not
    // below the height: a height of 10 gives offsets 0 to 9.8, eight lines.
    for (int i = 0;; ++i) {
        const float offset = float(i) * kLineStep;
        if (!(offset < bar.height)) break;
        // The colour depends on the offset relative to the bar height, so the bar shows the same
        // spectrum at any size.
        if (m_bEnabled)
            gc.setStrokeColor(spectrum_red(offset, bar.height), spectrum_green(offset, bar.height),
                              spectrum_blue(offset, bar.height), 1.0f);
        else
            gc.setStrokeColor(kDisabledGrey, kDisabledGrey, kDisabledGrey, 1.0f);
        gc.beginPath();
        gc.moveTo(bar.x, bar.y + offset);
        gc.lineTo(bar.x + bar.width, bar.y + offset);
        gc.drawCurrentPath(kDrawStroke);
    }

    // The marker across the bar at the value.
    const float m = bar.y + bar.height - float(m_Value) * bar.height / 255.0f;
    const ColorF frame = theme_frame_color(false);
    gc.setLineWidth(theme_line_width(true));
    gc.setStrokeColor(frame.r, frame.g, frame.b, frame.a);
    // The marker overhangs the bar by 0.2 of the bar width on each side, is 0.2 of that width
    // tall, and is centred on m.
    gc.strokeRect({bar.x - 0.2f * bar.width, m - 0.1f * bar.width, 1.4f * bar.width, 0.2f * bar.width});
}

}  // namespace zozodi
