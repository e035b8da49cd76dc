/*
 * Draws and reads two level controls: a plain slider and a slider with a button below it. Both use
 * one body painter, which draws a rounded frame, a caption near the top and a ladder of short
 * lines lit from the bottom up to the level. The two controls differ only in where their ladder
 * sits and in the button. valueAt turns a point's height on the ladder into 0–255, and invalidate
 * repaints the control grown by the thick line width.
 */
#include "zozodi/framework/CLevelControls.h"

#include <cmath>

#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {
namespace {

constexpr ColorF kGrey{0.6f, 0.6f, 0.6f, 1.0f};
constexpr ColorF kUnlitLine{0.7f, 0.7f, 0.7f, 1.0f};
constexpr float kLineStep = 1.4f;
constexpr float kLineWidth = 0.7f;

// The ladder: its top, and its height (the span of levels).
struct Ladder {
    float top;
    float span;
};

// Height above the ladder bottom as a fraction of the span, times 255 and truncated. With top 10
// and span 50, y 35 gives (50 − 25) / 50 · 255 = 127.5, truncated to 127. Points above the top
// clamp to 255 and points below the bottom to 0; a non-positive span gives 0.
uint8_t levelAt(const Ladder& ladder, CPointF p) {
    if (!(ladder.span > 0)) return 0;
    const double v = std::trunc((double(ladder.span) - (double(p.y) - ladder.top)) / ladder.span * 255.0);
    if (!(v > 0)) return 0;
    return v >= 255 ? 255 : uint8_t(v);
}

void invalidateGrown(const CRectF& rect) {
    CRectF grown = rect;
    const float margin = std::trunc(theme_line_width(true) + 0.5f);
    CRectF::inflate(grown, margin, margin);
    request_redraw(grown);
}

// A text centred on `centreX` with its baseline at `baseline`, fitted into
// `maximum` from `size` down (never below 1.0).
void showCentred(CGraphContext& gc, const CString& text, float size, float maximum, float centreX, float baseline) {
    float width = fit_font_size_to_width(gc, text, size, maximum, 1.0f);
    // When fitting reports no width, the text is drawn at the starting size and measured directly,
    // so that it can still be centred.
    if (width <= 0) {
        gc.setFontSize("Tahoma", size);
        width = gc.getTextWidth(text.c_str(), text.byteSize() - 1);
    }
    gc.setTextPosition(centreX - width / 2, baseline);
    show_text(gc, text);
}

// Body, caption and ladder, shared by both controls; `lit` is the look of
// an enabled control.
void drawLevelBody(CGraphContext& gc, const CRectF& r, const CString& caption, const Ladder& ladder, uint8_t level,
                   bool selected, bool enabled, bool lit) {
    gc.setAntialias(true);
    // An unlit control gets a grey frame over a half-transparent grey fill.
    if (lit) {
        gc.setLineWidth(theme_line_width(selected));
        setStroke(gc, theme_frame_color(selected));
        setFill(gc, theme_fill_color(selected));
    } else {
        gc.setLineWidth(theme_line_width(false));
        setStroke(gc, kGrey);
        gc.setFillColor(0.5f, 0.5f, 0.5f, 0.5f);
    }
    gc.beginPath();
    gc.addRoundedRect(r, 0.1f, 0.3f);
    gc.drawCurrentPath(kDrawFillStroke);

    setFill(gc, enabled ? theme_text_color(selected) : kGrey);
    showCentred(gc, caption, r.height * 0.083375f, 0.9f * r.width, r.x + r.width / 2, r.y + 0.125f * r.height);

    // Grey lines down to the level's height, lit ones from there on.
    const float bottom = ladder.top + ladder.span;
    // Level 255 lights from the top and level 0 from the bottom; with span 50, level 51 gives
    // litFrom = bottom − 10.
    const float litFrom = bottom - float(level) / 255.0f * ladder.span;
    const ColorF litColour = lit ? theme_frame_color(true) : kGrey;
    bool lighting = false;
    gc.setLineWidth(kLineWidth);
    // Lines are kLineStep apart from the top down to the bottom. Once one line reaches litFrom,
    // every line after it is lit; level 0 lights none.
    for (int i = 0;; ++i) {
        const float y = ladder.top + float(i) * kLineStep;
        if (!(y < bottom)) break;
        if (!lighting && level > 0 && y >= litFrom) lighting = true;
        setStroke(gc, lighting ? litColour : kUnlitLine);
        gc.beginPath();
        gc.moveTo(r.x + 0.3f * r.width, y);
        gc.lineTo(r.x + 0.7f * r.width, y);
        gc.drawCurrentPath(kDrawStroke);
    }
}

// The slider ladder covers 75 % of the height, starting 19 % down.
Ladder sliderLadder(const CRectF& r) { return {r.y + 0.19f * r.height, 0.75f * r.height}; }
// The button control's ladder is shorter, ending at 81.25 % and so leaving room for the button,
// which starts at 85.5 %.
Ladder buttonLadder(const CRectF& r) { return {r.y + 0.1875f * r.height, 0.625f * r.height}; }

}  // namespace

uint8_t CLevelSlider::valueAt(CPointF point) const { return levelAt(sliderLadder(m_Rect), point); }

void CLevelSlider::invalidate() const { invalidateGrown(m_Rect); }

void CLevelSlider::draw(CGraphContext& gc) const {
    if (!CRectF::intersects(gc.getClipRect(), m_Rect)) return;
    drawLevelBody(gc, m_Rect, m_Caption, sliderLadder(m_Rect), m_Level, m_bSelected, m_bEnabled, m_bEnabled);
}

void CSliderButton::layout(const CRectF& rect) {
    m_Rect = rect;
    const float a = rect.width * 0.07f;
    // The button takes the bottom 14.5 %, inset by 7 % of the width at the sides and bottom. A 20
    // × 100 control gives a = 1.4 and a button at x + 1.4, y + 85.5, sized 17.2 × 13.1.
    m_ButtonRect = {rect.x + a, rect.y + 0.855f * rect.height, rect.width - 2 * a, 0.145f * rect.height - a};
}

uint8_t CSliderButton::valueAt(CPointF point) const { return levelAt(buttonLadder(m_Rect), point); }

void CSliderButton::invalidate() const { invalidateGrown(m_Rect); }

void CSliderButton::draw(CGraphContext& gc) const {
    if (!CRectF::intersects(gc.getClipRect(), m_Rect)) return;
    // The body is lit only when both the control and its button are enabled; the caption's colour
    // follows m_bEnabled alone.
    const bool lit = m_bEnabled && m_bButtonEnabled;
    drawLevelBody(gc, m_Rect, m_Caption, buttonLadder(m_Rect), m_Level, m_bSelected, m_bEnabled, lit);

    const bool p = m_bButtonPressed;
    const ColorF stroke = m_bEnabled ? theme_text_color(p) : kGrey;
    gc.setLineWidth(theme_line_width(p));
    setFill(gc, theme_fill_color(p));
    setStroke(gc, stroke);
    gc.beginPath();
    gc.addRoundedRect(m_ButtonRect, 0.2f, 0.3f);
    // A disabled control's button is only outlined.
    gc.drawCurrentPath(m_bEnabled ? kDrawFillStroke : kDrawStroke);

    const CRectF& b = m_ButtonRect;
    setFill(gc, stroke);
    // The text starts at two thirds of the button height, with its baseline a quarter of the
    // height above the button's bottom.
    showCentred(gc, m_ButtonText, b.height * 0.667f, 0.9f * b.width, b.x + b.width / 2, b.y + b.height - 0.25f * b.height);
}

}  // namespace zozodi
