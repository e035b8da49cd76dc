/*
 * Draws the expanded traffic panel from its own copies of the service's data. statusText and
 * timeRegionText choose the two lines, drawContent fits them into the content layer left of the
 * light, and drawOverlay paints the light and its points over both layers. draw_jam_panel_light
 * does the light's painting, with its colours taken from jam_panel_light_colors.
 */
#include "zozodi/mapscreen/CJamPanelWidget.h"

#include <algorithm>
#include <cstdio>

#include "zozodi/base/CDateTime.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/WidgetText.h"
#include "zozodi/online/CMainJamTransfer.h"

namespace zozodi {

namespace {

constexpr const char* kFace = "Tahoma";

// Status 0 (applied) and 1 (no updates) are results; every other is an
// error of the last attempt.
bool isResult(int32_t status) { return status == 0 || status == 1; }

// The length passed is byteSize() - 1: callers treat a byteSize of 1 as empty text, so that last
// byte is not drawn.
void showText(CGraphContext& gc, const CString& text) { gc.showText(text.c_str(), text.byteSize() - 1); }

}  // namespace

// The view claims data and the kDataReceived state, so traffic_light_colors picks the level colour
// from light.color alone. Staleness is passed separately, and points play no part in the colours.
TrafficLightColors jam_panel_light_colors(const JamPanelLight& light) {
    TrafficLightView view;
    view.color = light.color;
    view.hasData = true;
    view.state = CMainJamTransfer::kDataReceived;
    view.animating = light.animating;
    view.phase = light.phase;
    view.angle = light.angle;
    return traffic_light_colors(view, light.stale);
}

void draw_jam_panel_light(CGraphContext& gc, const CRectF& square, const JamPanelLight& light, const ColorF& stroke) {
    const TrafficLightColors colors = jam_panel_light_colors(light);
    const float lineWidth = theme_line_width(false);
    set_stroke(gc, stroke);
    gc.setLineWidth(lineWidth);
    set_fill(gc, colors.fill);
    gc.beginPath();
    gc.addEllipse(square);
    gc.drawCurrentPath(kDrawFillStroke);
    if (!light.animating) return;
    // The sector is inset by half the line width so it stays inside the stroke: a 10 mm square
    // with a 0.4 line gives a radius of 4.8. The wedge runs along the arc to the current angle,
    // then to the centre and up to the top point.
    const float inset = lineWidth / 2;
    const CRectF inner{square.x + inset, square.y + inset, square.width - 2 * inset, square.height - 2 * inset};
    const float cx = inner.x + inner.width / 2, cy = inner.y + inner.height / 2;
    gc.beginPath();
    gc.arc(cx, cy, inner.height / 2, kTrafficLightStartAngle, light.angle, false);
    gc.lineTo(cx, cy);
    gc.lineTo(cx, inner.y);
    gc.closePath();
    set_fill(gc, colors.sector);
    gc.drawCurrentPath(kDrawFill);
}

CJamPanelWidget::CJamPanelWidget() {
    setRect(CRectF{}, kDockTop);
    make_text_id(m_TDownloading, "T_ID_DOWNLOADING");
    for (int i = 0; i <= 10; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "T_ID_TRAFFIC_STATUS_%02d", i);
        make_text_id(m_TTrafficStatus[i], id);
    }
}

CJamPanelWidget::~CJamPanelWidget() {
    release_text_id(m_TDownloading);
    for (TextId& id : m_TTrafficStatus) release_text_id(id);
}

CString CJamPanelWidget::statusText(bool& red) const {
    const CString traffic = m_Points <= 10 ? text_id_string(m_TTrafficStatus[m_Points]) : CString();
    CString text;
    if (m_State != CMainJamTransfer::kDataReceived) {
        // An error status shows the service's text when no retry has happened yet or a colour is
        // known. Otherwise the activity text shows, still red: status 5, retries 2, colour 0 gives
        // the downloading text in red.
        if (!isResult(m_Status) && (m_Retries == 0 || m_LightColor != 0))
            text = m_ServiceText;
        else if (m_State == CMainJamTransfer::kDownloading && m_LightColor != 0)
            text = traffic;
        else
            text = text_id_string(m_TDownloading);
    } else {
        text = m_LightColor != 0 ? traffic : text_id_string(m_TDownloading);
    }
    red = text.byteSize() > 1 && m_State != CMainJamTransfer::kDataReceived && !isResult(m_Status);
    return text;
}

CString CJamPanelWidget::timeRegionText() const {
    // With no data time or no colour there is no first line. A data time at 9:05 reads "09:05, "
    // followed by the region name, which may be empty.
    if (m_DataTime == 0 || m_LightColor == 0) return CString();
    const CDateTime t = CDateTime::fromUnixTime(int64_t(m_DataTime));
    CString text;
    text.format("%02d:%02d, %s", int(t.hour), int(t.minute), m_RegionName.c_str());
    return text;
}

CRectF CJamPanelWidget::lightSquare() const {
    const CRectF& r = rect();
    const float s = std::min(r.width, r.height);
    // The square has side s = min(width, height), sits at the right end and is inset by 10% of s:
    // a 60 × 12 rect gives {49.2, 1.2, 9.6, 9.6}.
    return {r.width - s + 0.1f * s, 0.1f * s, 0.8f * s, 0.8f * s};
}

void CJamPanelWidget::drawContent() {
    if (!isDirty()) return;
    CRefPtr<CGraphContext> gc = contentLayer()->getGraphContext();
    if (!gc) return;
    const CRectF L = lightSquare();
    const float h = rect().height;
    gc->clear();
    gc->setAntialias(true);
    set_stroke(*gc, textColor());
    set_fill(*gc, textColor());
    // Text starts at 10% of the light's width and may reach 93% of the light's x, so it ends
    // before the light. The font starts at half the light's height.
    const float x = 0.1f * L.width;
    const float maximum = 0.93f * L.x;
    float size = 0.5f * L.height;

    const CString first = timeRegionText();
    if (first.byteSize() > 1) {
        gc->setFontSize(kFace, size);
        fit_font_size_to_width(*gc, first, size, maximum, 1.0f);
        gc->setTextPosition(x, 0.43f * h);
        showText(*gc, first);
    }

    bool red = false;
    CString second = statusText(red);
    if (second.byteSize() <= 1) return;
    gc->setFontSize(kFace, size);
    const float width = fit_font_size_to_width(*gc, second, size, maximum, 2.0f);
    // If shrinking the font still leaves the line too wide, the text itself is cut to fit.
    if (width > maximum) second = fit_text_to_width(second, *gc, maximum);
    if (red) gc->setFillColor(1, 0, 0, 1);
    gc->setTextPosition(x, 0.87f * h);
    showText(*gc, second);
}

void CJamPanelWidget::drawOverlay(CGraphContext& gc) {
    const CRectF& r = rect();
    CRectF square = lightSquare();
    square.x += r.x;
    square.y += r.y;
    JamPanelLight light;
    light.color = m_LightColor;
    light.points = m_Points;
    light.angle = m_Angle;
    light.animating = m_Animating != 0;
    light.phase = m_LightPhase != 0;
    light.stale = m_Stale;
    draw_jam_panel_light(gc, square, light, textColor());
    // Only points 0 to 10 get a number. It is drawn in black, centred, fitted to 80% of the width,
    // with its baseline 0.33 of the height above the bottom.
    if (m_Points > 10) return;
    char text[8];
    const int length = std::snprintf(text, sizeof text, "%u", unsigned(m_Points));
    float size = 0.5f * square.height;
    gc.setFontSize(kFace, size);
    const CString points(text);
    fit_font_size_to_width(gc, points, size, 0.8f * square.width, 1.0f);
    const float width = gc.getTextWidth(text, size_t(length));
    gc.setFillColor(0, 0, 0, 1);
    gc.setTextPosition(square.x + (square.width - width) / 2, square.y + square.height - 0.33f * square.height);
    gc.showText(text, size_t(length));
}

}  // namespace zozodi
