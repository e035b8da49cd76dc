/*
 * Paints the emerging menu's three stacked buttons, each with its own icon painter, and answers
 * which button a point hits. The machine drives it: layoutButtons splits the panel once,
 * updateLabels sets the texts, setPressedButton marks the pressed one and hitTest maps touches to
 * indexes. Each icon function has two passes, chosen by the context pointer: without a context it
 * only reports the icon's extent, and with one it draws into that extent.
 */
#include "zozodi/mapscreen/CEmergingMenuDrawer.h"

#include <cmath>

#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CEmergingMenuDrawer, CDrawer, "zozodi.drawer.panel.emergingmenu")

namespace {

using IconDrawer = void (*)(CRectF&, CGraphContext*, const CRectF&);

// The button first asks for the icon's extent, then has it drawn there.
template <IconDrawer icon>
void paintIcon(CRectF& extent, CGraphContext* gc, CButton& button) {
    // In the measuring pass the icon is sized from the whole button rectangle; in the drawing pass
    // it draws into the extent it reported.
    if (!gc)
        icon(extent, nullptr, button.getRect());
    else
        icon(extent, gc, CRectF(extent));
}

// The order matches the Button indexes, so layoutButtons can hand kPainters[i] to button i.
const CButton::ContentPainter kPainters[3] = {paintIcon<drawViewModeIcon>, paintIcon<drawSoundIcon>,
                                              paintIcon<drawStrategyIcon>};

}  // namespace

void drawViewModeIcon(CRectF& out, CGraphContext* gc, const CRectF& r) {
    const float w = r.width, h = r.height;
    if (!gc) {
        // A wide button gets a square icon as high as the button, otherwise 30% of the width:
        // 200x50 gives a 50x50 icon.
        out = {r.x, r.y, w > 1.9f * h ? h : 0.3f * w, h};
        return;
    }
    out = r;
    CGraphContext& g = *gc;
    g.setLineWidth(0.01f * w);
    setStroke(g, theme_text_color(false));
    CRectF box = r;
    CRectF::inflate(box, -h / 4, -h / 4);
    // The inset box is trimmed on its longer side to a square, so the glyph is not stretched.
    const float diff = box.width - box.height;
    if (diff > 0.001f)
        box.width -= diff;
    else if (-diff > 0.001f)
        box.height += diff;
    const float X = box.x, Y = box.y, W = box.width, H = box.height;
    g.beginPath();
    // The icon shows the mode the label names: a square in 2D, a cube in 3D.
    if (MainSettings::instance().getView3D() != 1) {
        g.addRect(box);
    } else {
        // The cube is two (W-u)x(H-u) faces offset by u, 30% of the side, with four lines joining
        // matching corners.
        const float u = 0.3f * W;
        g.addRect({X, Y + u, W - u, H - u});
        g.addRect({X + u, Y, W - u, H - u});
        const float edges[4][4] = {{X, Y + H, X + u, Y + H - u},
                                   {X + W - u, Y + H, X + W, Y + H - u},
                                   {X, Y + u, X + u, Y},
                                   {X + W - u, Y + u, X + W, Y}};
        for (const auto& e : edges) {
            g.moveTo(e[0], e[1]);
            g.lineTo(e[2], e[3]);
        }
    }
    g.drawCurrentPath(kDrawStroke);
}

void drawSoundIcon(CRectF& out, CGraphContext* gc, const CRectF& r) {
    if (!gc) {
        // Same two-pass sizing as the view-mode icon, with 70% of the height when the button is
        // wider than 2.5 heights.
        out = {r.x, r.y, r.width > 2.5f * r.height ? 0.7f * r.height : 0.3f * r.width, r.height};
        return;
    }
    out = r;
    CGraphContext& g = *gc;
    const float X = r.x, Y = r.y, W = r.width, H = r.height;
    // The speaker body starts 23% of the height in from the left and top; v is the body's height,
    // and the cone widens from v to BH.
    const float s = Y + 0.23f * H, BW = W - 0.23f * H, BH = 0.54f * H, v = 0.36f * BH, e = 0.05f * W;
    const ColorF ink = theme_text_color(false);
    setFill(g, ink);
    setStroke(g, ink);
    g.beginPath();
    g.addRect({X + 0.23f * H, s + v, v / 2, v});
    g.drawCurrentPath(kDrawFill);
    const float B = X + 0.23f * H + v / 2 + e;
    g.beginPath();
    g.moveTo(B, s + v);
    g.lineTo(B + 0.75f * v, s);
    g.lineTo(B + 0.75f * v, s + BH);
    g.lineTo(B, s + 2 * v);
    g.closePath();
    g.drawCurrentPath(kDrawFill);
    g.setLineWidth(0.05f * BW);
    // As the label says: sound waves while the sound is on, a red cross
    // while it is off.
    if (!MainSettings::instance().getSoundOff()) {
        // Three arcs are centred at the body's mid-height, with radii of 10%, 20% and 30% of BW
        // and slightly narrower angles as they grow.
        const float cx = B + 0.75f * v + e, cy = s + 1.5f * v;
        const float arcs[3][2] = {{0.1f, float(M_PI / 2)}, {0.2f, 1.49226f}, {0.3f, 1.41372f}};
        for (const auto& a : arcs) {
            g.beginPath();
            g.arc(cx, cy, a[0] * BW, -a[1], a[1], false);
            g.drawCurrentPath(kDrawStroke);
        }
    } else {
        // The cross fills a 0.75v square level with the body.
        const float K = B + 0.75f * v + e;
        g.setStrokeColor(1, 0, 0, 1);
        g.beginPath();
        g.moveTo(K, s + v);
        g.lineTo(K + 0.75f * v, s + 2 * v);
        g.moveTo(K + 0.75f * v, s + v);
        g.lineTo(K, s + 2 * v);
        g.drawCurrentPath(kDrawStroke);
    }
}

void drawStrategyIcon(CRectF& out, CGraphContext* gc, const CRectF& r) {
    const float x = r.x, y = r.y, w = r.width, h = r.height;
    if (!gc) {
        out = {x, y, w > 2.5f * h ? 0.7f * h : 0.2f * w, h};
        return;
    }
    out = r;
    CGraphContext& g = *gc;
    const ColorF ink = theme_text_color(false);
    setStroke(g, ink);
    setFill(g, ink);
    g.setLineWidth(0.05f * w);
    const float q = h / 4;
    g.beginPath();
    // A curve runs from the lower left to the upper right, with a dot 20% of the width across at
    // each end.
    g.moveTo(x + q, y + q + h / 2);
    g.curveTo(x + q, y + q + h / 4, x + w, y + q + h / 4, x + w, y + q);
    g.drawCurrentPath(kDrawStroke);
    const float d = 0.2f * w;
    g.fillEllipse({x + q - d / 2, y + q + h / 2 - d / 2, d, d});
    g.fillEllipse({x + w - d / 2, y + q - d / 2, d, d});
}

CEmergingMenuDrawer::CEmergingMenuDrawer() {
    for (auto& b : m_Buttons) b = std::make_unique<CButton>(CString(), CRefPtr<CGraphImage>());
}

CEmergingMenuDrawer::~CEmergingMenuDrawer() = default;

void CEmergingMenuDrawer::layoutButtons(const CRectF& rect) {
    m_Panel = rect;
    const float a = theme_line_width(true);
    // Three equal rows, with a gap of one theme line width around and between them: a 300 px panel
    // with a 3 px width gives 97 px rows at 3, 103 and 203.
    const float c = (rect.height - 3 * a) / 3;
    for (int i = 0; i < 3; ++i) {
        m_Rects[i] = {rect.x + a, rect.y + a + float(i) * (c + a), rect.width - 2 * a, c};
        m_Buttons[i]->layout(m_Rects[i], CButton::iconLeft, false);
        m_Buttons[i]->setContentPainter(kPainters[i]);
    }
    m_bLaidOut = true;
}

void CEmergingMenuDrawer::updateLabels(int index, const CString& text) {
    if (index >= 0 && index < 3) {
        m_Buttons[index]->setText(text, false);
        return;
    }
    // Indexes other than -1 and 0 to 2 change nothing.
    if (index != -1) return;
    MainSettings& settings = MainSettings::instance();
    m_Buttons[kViewMode]->setText(text_of_id(settings.getView3D() == 1 ? "T_ID_3D" : "T_ID_2D"), false);
    m_Buttons[kSound]->setText(text_of_id(settings.getSoundOff() ? "T_ID_SOUND_OFF" : "T_ID_SOUND_ON"), false);
}

void CEmergingMenuDrawer::setPressedButton(int index) {
    m_Pressed = index;
    // Index -1, or any out-of-range value, releases every button.
    for (int i = 0; i < 3; ++i) m_Buttons[i]->setPressed(i == index, true);
}

CRectF CEmergingMenuDrawer::pressedButtonRect() const {
    if (m_Pressed < 0 || m_Pressed > 2) return {0, 0, -0.0f, -0.0f};
    return m_Rects[m_Pressed];
}

int CEmergingMenuDrawer::hitTest(CPointF p) const {
    for (int i = 0; i < 3; ++i) {
        const CRectF& r = m_Rects[i];
        // The first row containing the point wins; the rows are separated by the gap, so they do
        // not overlap.
        if (p.x >= r.x && p.x < r.x + r.width && p.y > r.y && p.y < r.y + r.height) return i;
    }
    return -1;
}

void CEmergingMenuDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    // Layout uses the first paint's rect unless the machine already laid the buttons out.
    // m_bRefreshLabels is not cleared, so the view-mode and sound labels are reread at every
    // paint.
    if (!m_bLaidOut) layoutButtons(rect);
    if (m_bRefreshLabels) updateLabels(-1);
    for (auto& b : m_Buttons) b->draw(gc);
}

}  // namespace zozodi
