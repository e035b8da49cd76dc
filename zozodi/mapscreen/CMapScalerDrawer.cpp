/*
 * Draws the zoom control: a zoom-in button, a middle part with the scale label and bar, a zoom-out
 * button, and a pop-up list of preset distances, with an optional auto row, placed beside the
 * control. layout fixes the part rectangles, and draw builds five shared outline and glyph paths
 * from them while m_bPathsMissing is set. Each part is rendered into its own cached layer,
 * re-rendered when the brightness key changes, after a colour change, or on request from
 * setPressedPart and refreshMiddle, and blended onto the screen at each paint. The middle label
 * and the list labels are drawn directly over the layers at every paint.
 */
#include "zozodi/mapscreen/CMapScalerDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zozodi/framework/CBaseApp.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMapScalerDrawer, CDrawer, "zozodi.drawer.mapscaler")

namespace {

constexpr float kRoundArg = 0.15f;
constexpr float kRoundHandle = 0.3f;
// The glyph box is the button frame less 15 % on each side; the plus and
// minus arms leave 45 % of the box on either side.
constexpr float kGlyphMargin = 0.15f;
constexpr float kArmMargin = 0.45f;

ColorSettings& activeScheme() { return *ColorSettingsList::instance().getActive(); }
int currentBrightness() { return activeScheme().brightness(); }
ColorF scaleButtonColor(bool pressed) { return activeScheme().getScaleControlColor(pressed); }

// Fixed colours (the auto ring, the unpressed glyph stroke) go through adjust_color_brightness
// instead of coming from the theme.
ColorF adjusted(float r, float g, float b, float a) {
    ColorF out;
    adjust_color_brightness(out, {r, g, b, a});
    return out;
}

void showCString(CGraphContext& gc, const CString& text) {
    gc.showText(text.c_str(), std::strlen(text.c_str()));
}
float textWidth(CGraphContext& gc, const CString& text) {
    return gc.getTextWidth(text.c_str(), std::strlen(text.c_str()));
}

void closedRect(CGraphPath& path, float x, float y, float w, float h) {
    path.moveTo(x, y);
    path.lineTo(x + w, y);
    path.lineTo(x + w, y + h);
    path.lineTo(x, y + h);
    path.closePath();
}

// A whole number, a space, then the unit: 250 with "m" gives "250 m".
CString formatted(int value, const CString& unit) {
    CString text;
    text.format("%d ", value);
    text += unit;
    return text;
}

}  // namespace

// ---- helpers

float zoomStepFactor(bool zoomIn, float scale) {
    // Both directions read kScalerPresets up to index 14. Zoom in keeps the last preset, in array
    // order, that lies below v = trunc(scale / 1.3 − 1), falling back to entry 0; zoom out keeps
    // the lowest-index preset above v = trunc(scale × 1.3 + 1), falling back to entry 14. For
    // scale 1000, v is 768 in and 1301 out.
    float target = zoomIn ? kScalerPresets[0] : kScalerPresets[14];
    if (zoomIn) {
        const float v = std::trunc(scale * 0.769231f - 1.0f);
        for (float preset : kScalerPresets)
            if (preset < v) target = preset;
    } else {
        const float v = std::trunc(scale * 1.3f + 1.0f);
        for (int i = 14; i >= 0; --i)
            if (kScalerPresets[i] > v) target = kScalerPresets[i];
    }
    // The result is a factor on the current scale, not a scale: a target below scale gives a value
    // under 1.
    return target / scale;
}

// Rounds half up to a step that grows with the distance: 24.4 gives 24, 137 gives 140 (step 10),
// 1234 gives 1200 (step 100), 12345 gives 12000 (step 1000).
double roundScaleLabel(double d) {
    double step = 1000;
    if (d < 25)
        step = 1;
    else if (d < 50)
        step = 5;
    else if (d < 250)
        step = 10;
    else if (d < 1000)
        step = 50;
    else if (d < 10000)
        step = 100;
    return std::floor(d / step + 0.5) * step;
}

CString middleScaleLabel(float distance, const CString& metreText, const CString& kmText) {
    const double rounded = roundScaleLabel(distance);
    const int whole = static_cast<int>(rounded);
    // Rounding comes before the unit is chosen, so 990 rounds to 1000 and shows "1 km"; kilometres
    // are truncated, so 1450 rounds to 1500 and shows "1 km".
    if (whole < 1000) return formatted(whole, metreText);
    return formatted(static_cast<int>(rounded * 0.001), kmText);
}

CString listScaleLabel(float distance, const CString& metreText, const CString& kmText) {
    // Rounds only to the whole unit, unlike the middle label: 999.6 stays below 1000 yet shows
    // "1000 m", and 2500 shows "2 km" after truncation.
    if (distance < 1000) return formatted(static_cast<int>(distance + 0.5f), metreText);
    return formatted(static_cast<int>((distance + 0.5f) * 0.001f), kmText);
}

// ---- the drawer

CMapScalerDrawer::CMapScalerDrawer(bool withAutoRow) : m_bWithAuto(withAutoRow), m_bAutoOn(withAutoRow) {
    make_text_id(m_MeterText, "T_ID_METER_SHORT");
    make_text_id(m_KmText, "T_ID_KM_SHORT");
    make_text_id(m_AutoText, "T_ID_AUTO_MODE");
    ColorSettingsList::instance().addListener(this);
}

CMapScalerDrawer::~CMapScalerDrawer() {
    ColorSettingsList::instance().removeListener(this);
    release_text_id(m_MeterText);
    release_text_id(m_KmText);
    release_text_id(m_AutoText);
}

void CMapScalerDrawer::layout(CRectF& rect) {
    const CRefPtr<CBaseApp> app = CBaseApp::getInstance();
    // Without an app instance the screen height is 0, which leaves the list unbounded.
    layout(rect, app ? app->rect().height : 0.0f);
}

void CMapScalerDrawer::layout(CRectF& rect, float screenHeight) {
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    // The middle part takes half a low rectangle at most, so that the
    // buttons keep a height.
    const float b = std::min(w * 2.0f / 3.0f, h / 2);
    // Buttons are square (height w) while three stacked parts fit; otherwise they share what the
    // middle part leaves. With w 10 and h 40: b 6.67, c 10, top y + 6.67; with h 20: b 6.67, c
    // 6.67, top y.
    const float c = 2 * w < h - b ? w : (h - b) / 2;
    const float top = y + ((h - 2 * c) - b) / 2;
    m_Parts[kZoomIn] = {x, top, w, c};
    m_Parts[kMiddle] = {x, top + c, w, b};
    m_Parts[kZoomOut] = {x, top + c + b, w, c};

    // Without a screen nothing bounds the list.
    const bool bounded = screenHeight > 0;
    m_bShortList = false;
    int rows = m_bWithAuto ? 7 : 6;
    float listHeight = float(rows) * b * 0.8f;
    // A seven-row list that is too tall first drops one row (m_bShortList, read by drawnRows and
    // rowDistance): b 6.67 gives 7 × 6.67 × 0.8 ≈ 37.3, dropped only on a lower screen.
    if (bounded && listHeight > screenHeight && rows == 7) {
        m_bShortList = true;
        rows = 6;
        listHeight = float(rows) * b * 0.8f;
    }
    float listTop;
    // If the list is still too tall, its rows shrink to fill the screen less a thick line at top
    // and bottom; otherwise the list is centred on the middle part's centre.
    if (bounded && listHeight > screenHeight) {
        const float thick = theme_line_width(true);
        listHeight = screenHeight - 2 * thick;
        listTop = thick;
    } else {
        listTop = (top + c + b / 2) - listHeight / 2;
    }
    const float rowHeight = listHeight / float(rows);
    // The list sits left of the control, or right of it when the left position would start below
    // 0.
    float listX = x - w;
    if (listX < 0) listX = x + w;
    // kList holds a single row; listRect and drawList multiply its height by a row count.
    m_Parts[kList] = {listX, listTop, w, rowHeight};

    // The bar origin is in the middle layer's own coordinates, centred across its width and three
    // quarters of b down.
    m_BarOrigin = {(w - m_BarLength) / 2, b * 0.75f};
    // The caller's rect becomes the list's vertical span, 2w wide from the leftmost of control and
    // list.
    rect = {std::min(x, listX), listTop, 2 * w, float(rows) * rowHeight};
}

int CMapScalerDrawer::hitTest(CPointF p) const {
    // Parts use a half-open x range and an open y range, so a point on the shared edge of two
    // stacked parts hits neither; the list's bounds are closed.
    for (int part : {kZoomIn, kZoomOut, kMiddle}) {
        const CRectF& r = m_Parts[part];
        if (r.x <= p.x && p.x < r.x + r.width && r.y < p.y && p.y < r.y + r.height) return part;
    }
    if (m_bListVisible) {
        const CRectF list = listRect();
        if (list.x <= p.x && p.x <= list.x + list.width && list.y <= p.y && p.y <= list.y + list.height)
            return kList;
    }
    return kNone;
}

int CMapScalerDrawer::drawnRows() const { return autoRowShown() && !m_bShortList ? 7 : 6; }

float CMapScalerDrawer::rowDistance(int row) const {
    int index = row;
    if (autoRowShown()) {
        // With the auto row shown, row 0 is auto and row r reads entry r − 1; the short list adds
        // one back, so its rows 1..5 read entries 1..5. Indices outside 0..5 give 0.
        index -= 1;
        if (m_bShortList) index += 1;  // the 50 m entry gave way
    }
    return index >= 0 && index < 6 ? kScalerListDistances[index] : 0.0f;
}

// Press then release: a press stores the row and returns −1; a release returns a value only on
// that same row, 0 for the auto row, otherwise the distance × 100 (200 gives 20000), the unit
// setDisplayedScale divides by 100. −1 means no pick.
float CMapScalerDrawer::pickListRow(CPointF p, bool press) {
    const int pressedRow = m_PressedRow;
    // The stored press is forgotten on every release, even one outside the list or while the list
    // is hidden.
    if (!press) m_PressedRow = -1;
    if (!m_bListVisible) return -1.0f;
    const CRectF& a = m_Parts[kList];
    const int rows = drawnRows();
    if (!(a.x <= p.x && p.x <= a.x + a.width && a.y <= p.y && p.y <= a.y + float(rows) * a.height)) return -1.0f;
    // Guards against a zero or NaN row height before the division; the next test drops a point
    // exactly on the bottom edge, where position equals rows.
    if (!(a.height > 0)) return -1.0f;
    const float position = (p.y - a.y) / a.height;
    if (!(position < float(rows))) return -1.0f;
    const int row = static_cast<int>(position);
    if (press) {
        m_PressedRow = row;
        request_redraw(listRect());
        return -1.0f;
    }
    if (row != pressedRow) return -1.0f;
    if (row == 0 && autoRowShown()) return 0.0f;
    return rowDistance(row) * 100.0f;
}

bool CMapScalerDrawer::setListVisible(bool on, bool redraw) {
    const bool changed = m_bListVisible != on;
    m_bListVisible = on;
    // Every call drops a pending row press, even one that leaves the visibility unchanged.
    m_PressedRow = -1;
    if (changed && redraw) {
        request_redraw(listRect());
        request_redraw(m_Parts[kMiddle]);
    }
    return changed;
}

bool CMapScalerDrawer::toggleList(bool redraw) {
    setListVisible(!m_bListVisible, redraw);
    return m_bListVisible;
}

CRectF CMapScalerDrawer::listRect() const {
    const CRectF& a = m_Parts[kList];
    return {a.x, a.y, a.width, float(6 + (m_bWithAuto ? 1 : 0)) * a.height};
}

CRectF CMapScalerDrawer::partRedrawRect(int part) const { return m_Parts[part]; }

void CMapScalerDrawer::setPressedPart(int part, bool redrawNew, bool redrawOld) {
    // The list has no pressed layer (drawList paints its pressed row directly), so only the other
    // parts are re-rendered; a part with no layer yet is rendered by draw with its pressed state.
    if (m_PressedPart != kNone) {
        if (m_PressedPart != kList) renderLayer(m_PressedPart, false);
        if (redrawOld) request_redraw(partRedrawRect(m_PressedPart));
    }
    m_PressedPart = part;
    if (part != kNone) {
        if (part != kList) renderLayer(part, true);
        if (redrawNew) request_redraw(partRedrawRect(part));
    }
}

void CMapScalerDrawer::setDisplayedScale(float scale, bool pin) {
    // Stored at a hundredth, the unit the middle label shows; a pin makes the next draw over the
    // middle part show this value once instead of the map's scale.
    m_Displayed = scale * 0.01f;
    if (pin) m_bPinned = true;
}

void CMapScalerDrawer::refreshMiddle() {
    // Skipped until the paths exist, since the layer draws them.
    if (!m_bPathsMissing) renderLayer(kMiddle, m_PressedPart == kMiddle);
}

// Only sets an atomic flag; the next draw takes it and marks every layer for re-rendering.
void CMapScalerDrawer::onColorsChanged() { m_bColorsChanged.store(true); }

// A zero id gives an empty label.
CString CMapScalerDrawer::unitText(TextId id) const { return id ? text_id_string(id) : CString(); }

void CMapScalerDrawer::buildPaths(CGraphContext& gc) {
    const float t = theme_line_width(true), n = theme_line_width(false);
    const CRectF& in = m_Parts[kZoomIn];
    const CRectF& mid = m_Parts[kMiddle];
    // Paths are in layer coordinates, inset by a thick line, with the frames sized from the
    // zoom-in part.
    const CRectF frame{t, t, in.width - 2 * t, in.height - 2 * t};
    for (CRefPtr<CGraphPath>& p : m_Paths)
        if (!p) p = gc.createPath();
    if (m_Paths[0]) m_Paths[0]->addRoundedRect(frame, kRoundArg, kRoundHandle);
    if (m_Paths[1]) {
        CRectF hair = frame;
        // The hairline outline, grown by a thin line, is stroked around unpressed buttons.
        CRectF::inflate(hair, n, n);
        m_Paths[1]->addRoundedRect(hair, kRoundArg, kRoundHandle);
    }
    const float X = frame.x + kGlyphMargin * frame.width, Y = frame.y + kGlyphMargin * frame.height;
    const float W = frame.width * (1 - 2 * kGlyphMargin), H = frame.height * (1 - 2 * kGlyphMargin);
    if (CGraphPath* plus = m_Paths[2].get()) {
        // The arms leave 45 % of the box on each side, so each arm is 10 % of the box thick: a
        // 9-wide frame gives a 6.3 box and a 0.63 arm. The plus is traced as one twelve-corner
        // polygon.
        const float aw = W - 2 * kArmMargin * W, ah = H - 2 * kArmMargin * H;
        const float x1 = X + kArmMargin * W, x2 = x1 + aw, y1 = Y + kArmMargin * H, y2 = y1 + ah;
        plus->moveTo(x1, Y);
        plus->lineTo(x2, Y);
        plus->lineTo(x2, y1);
        plus->lineTo(X + W, y1);
        plus->lineTo(X + W, y2);
        plus->lineTo(x2, y2);
        plus->lineTo(x2, Y + H);
        plus->lineTo(x1, Y + H);
        plus->lineTo(x1, y2);
        plus->lineTo(X, y2);
        plus->lineTo(X, y1);
        plus->lineTo(x1, y1);
        plus->closePath();
    }
    if (m_Paths[3]) {
        // The zoom-out part has the zoom-in part's size.
        const CRectF& out = m_Parts[kZoomOut];
        const float ox = t + kGlyphMargin * (out.width - 2 * t), oy = t + kGlyphMargin * (out.height - 2 * t);
        const float ow = (out.width - 2 * t) * (1 - 2 * kGlyphMargin), oh = (out.height - 2 * t) * (1 - 2 * kGlyphMargin);
        // The minus is the plus's horizontal arm alone, sized from the zoom-out part.
        closedRect(*m_Paths[3], ox, oy + kArmMargin * oh, ow, oh - 2 * kArmMargin * oh);
    }
    if (m_Paths[4]) m_Paths[4]->addRoundedRect({t, t, mid.width - 2 * t, mid.height - 2 * t}, kRoundArg, kRoundHandle);
    // If any path could not be created, all are dropped and the flag stays set, so the next draw
    // starts again from fresh paths and refreshMiddle stays idle.
    m_bPathsMissing = !(m_Paths[0] && m_Paths[1] && m_Paths[2] && m_Paths[3] && m_Paths[4]);
    if (m_bPathsMissing)
        for (CRefPtr<CGraphPath>& p : m_Paths) p.reset();
}

void CMapScalerDrawer::renderLayer(int part, bool pressed) {
    // A part outside 0..kList, or one whose layer does not exist yet, is ignored.
    if (part < 0 || part > kList || !m_Layers[part]) return;
    CRefPtr<CGraphContext> gc = m_Layers[part]->getGraphContext();
    if (!gc) return;
    // The parts are translucent: what was there must not shine through.
    gc->clear();
    gc->setAntialias(true);
    const float thick = theme_line_width(true), thin = theme_line_width(false);
    // A pressed part gets the thick outline.
    gc->setLineWidth(pressed ? thick : thin);
    const ColorF background = theme_widget_fill_color();
    const float w = m_Parts[kZoomIn].width;

    if (part == kZoomIn || part == kZoomOut) {
        setStroke(*gc, scaleButtonColor(pressed));
        setFill(*gc, background);
        if (m_Paths[0]) gc->drawPath(m_Paths[0], kDrawFillStroke);
        if (!pressed && m_Paths[1]) {
            gc->setLineWidth(thin);
            setStroke(*gc, theme_widget_frame_color());
            gc->drawPath(m_Paths[1], kDrawStroke);
        }
    } else if (part == kMiddle) {
        // The thick green auto ring goes on before the frame's fill, which covers its inner half
        // and leaves a green rim outside the frame.
        if (!pressed && m_bAutoOn && autoRowShown() && m_Paths[4]) {
            gc->setLineWidth(thick);
            setStroke(*gc, adjusted(0.1f, 0.8f, 0.1f, 1.0f));
            gc->drawPath(m_Paths[4], kDrawStroke);
            gc->setLineWidth(thin);
        }
        setStroke(*gc, theme_text_color(pressed));
        setFill(*gc, background);
        if (m_Paths[4]) gc->drawPath(m_Paths[4], kDrawFillStroke);
    } else {
        const CRectF& a = m_Parts[kList];
        setStroke(*gc, theme_text_color(false));
        setFill(*gc, background);
        // One row's image at the layer origin, inset by 1.4 thin lines, serves every plain row of
        // the list.
        CRectF row{0, 0, a.width, a.height};
        CRectF::inflate(row, -1.4f * thin, -1.4f * thin);
        gc->beginPath();
        gc->addRoundedRect(row, kRoundArg, kRoundHandle);
        gc->drawCurrentPath(kDrawFillStroke);
    }

    // The glyphs and the bar.
    setStroke(*gc, pressed ? theme_widget_text_color(true) : adjusted(0.9f, 0.9f, 0.9f, 1.0f));
    gc->setFillColor(0, 0, 0, 0.9f);
    // The glyph outline is 3 % of the part width.
    gc->setLineWidth(w * 0.03f);
    if (part == kZoomIn && m_Paths[2]) {
        gc->drawPath(m_Paths[2], kDrawFillStroke);
    } else if (part == kZoomOut && m_Paths[3]) {
        gc->drawPath(m_Paths[3], kDrawFillStroke);
    } else if (part == kMiddle) {
        const ColorF text = theme_widget_text_color(false);
        gc->setLineWidth(thin);
        setStroke(*gc, text);
        setFill(*gc, text);
        // The scale bar: a filled left half and an outlined right half, each half of m_BarLength
        // wide.
        const float half = m_BarLength / 2;
        gc->beginPath();
        gc->addRect({m_BarOrigin.x, m_BarOrigin.y, half, m_BarHeight});
        gc->drawCurrentPath(kDrawFillStroke);
        gc->beginPath();
        gc->addRect({m_BarOrigin.x + half, m_BarOrigin.y, half, m_BarHeight});
        gc->drawCurrentPath(kDrawStroke);
    }
}

void CMapScalerDrawer::draw(const CRectF&, CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    if (m_bPathsMissing) buildPaths(gc);
    // After a colour change every key is −1, so each wanted layer is rendered again below.
    if (m_bColorsChanged.exchange(false))
        for (int& key : m_LayerKey) key = -1;
    // The brightness is the cache key: a layer is re-rendered only when it differs from the
    // brightness of its last render.
    const int brightness = currentBrightness();

    for (int part = kZoomIn; part <= kList; ++part) {
        // The list's layer serves every row: it is wanted while the list
        // shows and meets the clip anywhere.
        const bool wanted = part == kList ? m_bListVisible && CRectF::intersects(listRect(), clip)
                                          : CRectF::intersects(m_Parts[part], clip);
        if (!wanted) continue;
        const CRectF& r = m_Parts[part];
        if (!m_Layers[part]) {
            // Each layer has its part's size; a failed creation is retried at the next paint.
            m_Layers[part] = gc.createLayer({r.width, r.height}, true);
            if (!m_Layers[part]) continue;  // tried again at the next paint
            m_LayerKey[part] = -1;
        }
        if (m_LayerKey[part] != brightness) {
            renderLayer(part, part == m_PressedPart);
            m_LayerKey[part] = brightness;
        }
        // The list's layer is not blended here; drawList places it under each plain row.
        if (part != kList) gc.blendLayer(m_Layers[part], {r.x, r.y}, {0, 0, -0.0f, -0.0f});
    }

    if (m_bListVisible) drawList(gc, clip);

    if (CRectF::intersects(m_Parts[kMiddle], clip)) {
        // A pinned value is shown once and the pin is dropped; otherwise the map's current scale
        // is read at each paint of the middle part.
        if (m_bPinned) {
            m_bPinned = false;
        } else if (CNavcoreDrawer* map = CNavcoreDrawer::instance()) {
            m_Displayed = map->getScale() * 0.01f;
        }
        drawMiddleLabel(gc);
    }
}

void CMapScalerDrawer::drawList(CGraphContext& gc, const CRectF& clip) {
    const CRectF& a = m_Parts[kList];
    const int rows = drawnRows();
    if (!CRectF::intersects({a.x, a.y, a.width, float(rows) * a.height}, clip)) return;
    const bool autoShown = autoRowShown();
    const CString metre = unitText(m_MeterText), km = unitText(m_KmText);
    gc.setAntialias(true);
    // Pressed rows and the lit auto row are painted directly; the other rows reuse the list layer.
    for (int row = 0; row < rows; ++row) {
        const CRectF r{a.x, a.y + float(row) * a.height, a.width, a.height};
        const bool pressed = row == m_PressedRow;
        const bool autoLit = row == 0 && autoShown && m_bAutoOn;
        if (pressed || autoLit) {
            const float width = theme_line_width(pressed);
            setStroke(gc, theme_text_color(pressed));
            // The lit auto row is filled with half-transparent green.
            if (autoLit)
                gc.setFillColor(0.1f, 0.8f, 0.1f, 0.5f);
            else
                setFill(gc, theme_widget_fill_color());
            gc.setLineWidth(width);
            CRectF shrunk = r;
            CRectF::inflate(shrunk, -width, -width);
            gc.beginPath();
            gc.addRoundedRect(shrunk, kRoundArg, kRoundHandle);
            gc.drawCurrentPath(kDrawFillStroke);
        } else if (m_Layers[kList]) {
            gc.blendLayer(m_Layers[kList], {r.x, r.y}, {0, 0, -0.0f, -0.0f});
        }
    }
    gc.setFontSize("Tahoma", a.height * 0.5f);
    // Labels go in a second pass so no row background covers a neighbour's text; each is centred,
    // with its baseline at 65 % of its row.
    for (int row = 0; row < rows; ++row) {
        const CString label = row == 0 && autoShown ? unitText(m_AutoText) : listScaleLabel(rowDistance(row), metre, km);
        setFill(gc, theme_text_color(row == m_PressedRow));
        gc.setTextPosition(a.x + (a.width - textWidth(gc, label)) / 2, a.y + a.height * 0.65f + float(row) * a.height);
        showCString(gc, label);
    }
}

void CMapScalerDrawer::drawMiddleLabel(CGraphContext& gc) {
    const CRectF& r = m_Parts[kMiddle];
    const CString label = middleScaleLabel(m_Displayed, unitText(m_MeterText), unitText(m_KmText));
    // The font starts at 45 % of the part's height and fit_font_size_to_width adjusts it against
    // 90 % of the width; the text is centred with its baseline at 55 % of the height.
    float size = r.height * 0.45f;
    fit_font_size_to_width(gc, label, size, r.width * 0.9f, 1.0f);
    gc.setFontSize("Tahoma", size);
    setFill(gc, theme_text_color(m_PressedPart == kMiddle));
    gc.setTextPosition(r.x + (r.width - textWidth(gc, label)) / 2, r.y + r.height * 0.55f);
    showCString(gc, label);
}

}  // namespace zozodi
